#pragma once

#include <QByteArray>
#include <QString>

// The program's ANSI code page (a build setting; 950, Traditional Chinese, by
// default): 8-bit texts on the wire and in the card library use it.
int AnsiCodePage();

// Empty when this system converts both ways between the code page and
// Unicode, else the text that says it cannot (a converter missing at run time).
QString CodePageProblem(int codePage);
// Raises an Exception with that text for the program's code page.
void CheckAnsiCodePage();

// A character the code page cannot hold becomes "?" (one per character).
QByteArray ToAnsi(const QString& text);
// Bytes that are not valid in the code page become U+FFFD.
QString FromAnsi(const QByteArray& bytes);
// Length in bytes after conversion (a Chinese character counts 2 under 950).
qsizetype AnsiLength(const QString& text);
