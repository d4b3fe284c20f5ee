#pragma once

#include <QLoggingCategory>

// The data layer's log; silent unless enabled (QT_LOGGING_RULES="velmora.data.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcData)
