/*
 * Hands the command line to RunUpdateCln and returns its exit code.
 */
#include "tools/UpdateCln/UpdateCln.h"

int main(int argc, char* argv[])
{
    return RunUpdateCln(argc, argv);
}
