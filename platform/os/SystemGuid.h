#pragma once

#include "platform/rtl/Guid.h"

// A new random GUID from the system; 0 on success, else the system's error code.
int CreateSystemGuid(TGUID& guid);
