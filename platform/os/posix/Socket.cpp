#include "platform/os/Socket.h"

#include <sys/socket.h>

bool WidenListenQueue(qintptr socket)
{
    // Listening again on a listening socket only changes its queue's length.
    return ::listen(int(socket), SOMAXCONN) == 0;
}
