/*
 * Defines the OS layer's log category; only critical messages show by default.
 */
#include "platform/os/OsLog.h"

Q_LOGGING_CATEGORY(lcOs, "velmora.os", QtCriticalMsg)
