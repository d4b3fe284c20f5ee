#pragma once

#include <QString>
#include <array>
#include <optional>

using TFileVersion = std::array<quint16, 4>; // major, minor, release, build

// The file version of a program or library: the file-version words of a PE
// file's fixed version info, or the version note our build stamps into ELF
// files. Empty for a missing, unreadable, unversioned or malformed file. On
// Windows the system's version API reads it, elsewhere the parser below.
std::optional<TFileVersion> ReadFileVersion(const QString& fileName);

// The same, from the bytes of a file already in memory: parsed by us, so
// Windows files can be read on any system.
std::optional<TFileVersion> ReadFileVersionFromBytes(const QByteArray& bytes);
