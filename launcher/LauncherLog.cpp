#include "launcher/LauncherLog.h"

Q_LOGGING_CATEGORY(lcLauncher, "velmora.launcher", QtCriticalMsg)
