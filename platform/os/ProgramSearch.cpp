/*
 * Resolves a program name to a runnable file: a name with a folder part is checked as given, a
 * bare name is tried beside the program, then, only where OsBackend allows it, in the current
 * folder and along PATH.
 */
#include "platform/os/OsBackend.h"
#include "platform/os/Process.h"

#include <QDir>
#include <QFileInfo>

QString ResolveProgram(const QString& file)
{
    if (file.isEmpty())
        return QString();
    if (QFileInfo(file).fileName() != file)
        return OsBackend::IsExecutableFile(file) ? file : QString();
    const QString beside = QDir(ProgramFolder()).filePath(file);
    if (OsBackend::IsExecutableFile(beside))
        return beside;
    if (!OsBackend::SearchesBeyondProgramFolder())
        return QString();
    const QString local = QDir::current().filePath(file);
    if (OsBackend::IsExecutableFile(local))
        return local;
    const QString path = qEnvironmentVariable("PATH");
    // The separator is the platform's (";" on Windows, ":" elsewhere), and empty PATH entries are
    // skipped.
    for (const QString& folder : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString candidate = QDir(folder).filePath(file);
        if (OsBackend::IsExecutableFile(candidate))
            return candidate;
    }
    return QString();
}
