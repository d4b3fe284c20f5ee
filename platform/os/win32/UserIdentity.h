#pragma once

// Who a process runs as, for the channels between copies of a program: the
// activation pipe is this user's alone, and a request goes only to a copy
// that runs as this user in this login session.

#include <string>
#include <windows.h>

// The running user's security identifier in its text form ("S-1-5-..."),
// empty when it cannot be read.
std::wstring CurrentUserSid();

// True when the process runs as the running user in the running login
// session; false when it does not or cannot be told.
bool RunsAsUsInOurSession(DWORD processId);
