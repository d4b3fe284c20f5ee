#pragma once

#include <QLoggingCategory>

// Silent by default; QT_LOGGING_RULES="velmora.rpc.debug=true" shows each call.
Q_DECLARE_LOGGING_CATEGORY(lcRpc)
