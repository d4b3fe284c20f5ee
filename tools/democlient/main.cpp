/*
 * Hands the arguments to RunDemoClient and returns its exit code.
 */
#include "tools/democlient/DemoClient.h"

int main(int argc, char* argv[])
{
    return RunDemoClient(argc, argv);
}
