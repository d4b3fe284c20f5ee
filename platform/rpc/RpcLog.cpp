/*
 * Defines the rpc logging category, which shows warnings and worse by default.
 */
#include "platform/rpc/RpcLog.h"

Q_LOGGING_CATEGORY(lcRpc, "velmora.rpc", QtWarningMsg)
