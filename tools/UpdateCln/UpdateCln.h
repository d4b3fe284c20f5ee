#pragma once

#include <QString>
#include <QStringList>

// What the launcher hands over: "<update endpoint URL> <launcher file name>".
struct TUpdaterRequest
{
    QString BaseAddress;  // the endpoint without its path
    QString LauncherName; // a bare file name in the updater's own folder
};

// Reads the command line (after the program name; "--quiet" is left out).
// Raises EUpdateError for anything else than the two arguments, a URL that is
// not an update endpoint, or a name that is not a bare file name.
TUpdaterRequest ParseUpdaterArguments(const QStringList& arguments);

// Waits until the launcher has ended (its single-instance lock is free), at
// most VELMORA_UPDATER_WAIT_MS milliseconds (default 30000); fetches the
// current launcher through the update service, checked and signed like every
// download; puts it in place of the old one all at once and starts it from
// its folder. Raises on any failure, the old launcher then being untouched.
void ReplaceLauncher(const TUpdaterRequest& request);

// The program: answers the exit code. A failure is reported on standard error
// and in a message box, unless "--quiet" is given or the environment variable
// VELMORA_UPDATER_QUIET is 1 (tests and unattended runs).
int RunUpdateCln(int& argc, char** argv);
