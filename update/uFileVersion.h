#pragma once

#include "platform/os/FileVersionInfo.h"

#include <QString>

// The file version of a program or library as "major.minor.release.build",
// each number in decimal; empty when the file is missing or has no version.
// A bare file name is looked for in the program folder first.
QString FileVersionText(const QString& fileName);
// The same text for a version already read.
QString VersionText(const TFileVersion& version);

// True when version text A is newer than B: the first four parts are compared
// as numbers; texts that differ only beyond them, or only in how a number is
// written, count as newer. A part missing where the comparison needs it raises
// EListError; a part that is not a decimal integer raises EConvertError.
bool IsNewerVersion(const QString& a, const QString& b);
