#pragma once

#include <QLoggingCategory>

// The launcher's log: warnings always, the rest when enabled
// (QT_LOGGING_RULES="velmora.launcher.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcLauncher)
