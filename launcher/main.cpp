/*
 * Entry point: runs the launcher with this build's default parts.
 */
#include "launcher/TAVOLoginCln.h"

int main(int argc, char* argv[])
{
    return RunLauncher(argc, argv, DefaultLauncherParts());
}
