#pragma once

#include "platform/rtl/Guid.h"

#include <QString>

// One line on standard error per failure, with the time and the caller's
// client id. Callers pass what failed and why, never a parameter's value.
void LogFailure(const TGUID& clientId, const QString& call, const QString& what);
void LogFailure(const QString& text);
