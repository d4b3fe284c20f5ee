#pragma once

#include "launcher/LauncherParts.h"

// The program's main block: the fixed start-up order, then the message loop.
// Answers the process's exit code.
int RunLauncher(int& argc, char** argv, const TLauncherParts& parts);
