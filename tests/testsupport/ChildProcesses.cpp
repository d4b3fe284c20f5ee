#include "tests/testsupport/ChildProcesses.h"

#include <cerrno>
#include <sys/wait.h>

bool HasChildProcesses()
{
    siginfo_t info{};
    // WNOWAIT leaves an ended child as it is; ECHILD means there is none at all.
    for (;;) {
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
