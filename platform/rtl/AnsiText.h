#pragma once

#include <QByteArray>
#include <QString>

// The program's ANSI code page (a build setting; 950, Traditional Chinese, by
// default): 8-bit texts on the wire and in the card library use it.
int AnsiCodePage();

// A character the code page cannot hold becomes "?" (one per character).
QByteArray ToAnsi(const QString& text);
// Bytes that are not valid in the code page become U+FFFD.
QString FromAnsi(const QByteArray& bytes);
// Length in bytes after conversion (a Chinese character counts 2 under 950).
qsizetype AnsiLength(const QString& text);
