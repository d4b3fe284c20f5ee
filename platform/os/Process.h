#pragma once

#include <QString>
#include <QStringList>

// Start a program with a parameter text and do not wait for it. The text is
// split into arguments by the Windows command-line rules (blanks separate,
// double quotes group, backslashes before a quote escape it), so a program
// receives the same arguments on every system. No shell is involved. A bare
// name is looked for in the program folder first, then in the current
// directory, then along PATH; on Windows in the program folder only. The program gets standard input, output and
// error and no other handle of ours. True when the program started; the child
// is reaped when it ends, so none lingers.
bool ShellExecuteFile(const QString& file, const QString& parameters);

QStringList SplitCommandLine(const QString& parameters);

// The first thing a program does: from here on libraries loaded by name come
// from the program folder and the system's folders only, not the current
// folder or PATH (Windows; elsewhere the loader never looks there anyway).
void RestrictLibrarySearch();

// The running program's own file and its folder (absolute paths).
QString ProgramPath();
QString ProgramFolder();
