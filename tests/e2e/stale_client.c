/* An outdated client left in the program folder: it must be replaced before
   a client starts, so starting this one is a failure the test sees. */
#include <stdio.h>

int main(void)
{
    puts("stale client started");
    return 0;
}
