/*
 * Defines the card-login category; messages below critical stay off by default.
 */
#include "cardlogin/CardLoginLog.h"

Q_LOGGING_CATEGORY(lcCardLogin, "velmora.cardlogin", QtCriticalMsg)
