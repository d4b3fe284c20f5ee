#pragma once

#include "platform/rtl/Guid.h"

// A new GUID; the system's result code (0 on success), which callers may ignore.
int NewGuid(TGUID& guid);
// "{8-4-4-4-12}" of a new GUID, upper-case hexadecimal.
QString NewGuidText();
// The same without "-", "{" and "}": 32 hexadecimal digits, usable as a name.
QString NewGuidName();
