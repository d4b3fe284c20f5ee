// The launcher as shipped, plus the automation channel a test drives it by.
#include "launcher/LauncherParts.h"
#include "launcher/TAVOLoginCln.h"
#include "tests/e2e/LauncherAutomation.h"

int main(int argc, char* argv[])
{
    TLauncherParts parts = DefaultLauncherParts();
    // Before the modules' own steps: the channel is up before any window.
    parts.Registrations.insert(parts.Registrations.begin(), StartLauncherAutomation);
    return RunLauncher(argc, argv, parts);
}
