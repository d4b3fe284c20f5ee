#pragma once

#include <QtGlobal>

// Lets a listening socket queue as many connections as the system allows,
// so a burst of clients is not turned away before the server accepts them.
// False when the system refuses.
bool WidenListenQueue(qintptr socket);
