#pragma once

#include <QLoggingCategory>

// The OS layer's log; silent unless enabled (QT_LOGGING_RULES="velmora.os.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcOs)
