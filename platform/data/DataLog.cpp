/*
 * Defines the data layer's log category, with only critical messages on by default.
 */
#include "platform/data/DataLog.h"

Q_LOGGING_CATEGORY(lcData, "velmora.data", QtCriticalMsg)
