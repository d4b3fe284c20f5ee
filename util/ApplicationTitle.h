#pragma once

#include <QString>

// The Windows path limit: the instance name was held in a buffer of that size.
constexpr qsizetype kMaxInstanceName = 260;

// The platform's default application title for a program file: the file name
// without its folder, cut at its first ".", the first character unchanged and
// the rest in lower case ("TAVOLoginCln.exe" gives "Tavologincln"); at most
// 260 characters. The launcher names its single instance by it, and the
// updater waits for that instance to end.
QString DefaultApplicationTitle(const QString& programFile);
