#include "platform/os/FileVersionInfo.h"

#include <QFile>

std::optional<TFileVersion> ReadFileVersion(const QString& fileName)
{
    // Read, not mapped: a file that shrinks while mapped (an update being
    // written) would end the program with a bus error.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ReadFileVersionFromBytes(file.readAll());
}
