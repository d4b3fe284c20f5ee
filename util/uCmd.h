#pragma once

#include <QString>

// Starts a program with a parameter text without waiting for it; true when it
// started. Failures are reported only through the result.
bool ShellRun(const QString& file, const QString& parameters);
