/* Test helper: writes its process id to the file named by its first argument
   (under a temporary name, then renamed) and waits until a file named by its
   second argument exists, at most 30 seconds, so that its starter can look at
   what it holds. */
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    char temporary[4096];
    if (snprintf(temporary, sizeof temporary, "%s.part", argv[1]) >= (int)sizeof temporary)
        return 2;
    FILE* out = fopen(temporary, "w");
    if (!out)
        return 1;
    fprintf(out, "%ld\n", (long)getpid());
    if (fclose(out) != 0 || rename(temporary, argv[1]) != 0)
        return 1;
    const struct timespec pause = {0, 20 * 1000 * 1000};
    for (int i = 0; i < 1500 && access(argv[2], F_OK) != 0; ++i)
        nanosleep(&pause, NULL);
    return 0;
}
