#pragma once

// True while this process has a child, running or ended but not yet reaped
// (a zombie); nothing is reaped by asking.
bool HasChildProcesses();
