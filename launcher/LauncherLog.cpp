#include "launcher/LauncherLog.h"

// Warnings are on: a failed log-out or a log-out forced by a failed refresh
// leaves a trace; the rest only when enabled.
Q_LOGGING_CATEGORY(lcLauncher, "velmora.launcher", QtWarningMsg)
