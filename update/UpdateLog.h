#pragma once

#include <QLoggingCategory>

// The updating subsystem's log; silent unless enabled (QT_LOGGING_RULES="velmora.update.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
