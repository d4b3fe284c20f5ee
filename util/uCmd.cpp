/*
 * Passes the program and its parameter text to ShellExecuteFile.
 */
#include "util/uCmd.h"

#include "platform/os/Process.h"

bool ShellRun(const QString& file, const QString& parameters)
{
    return ShellExecuteFile(file, parameters);
}
