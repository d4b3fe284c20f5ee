/*
 * Strips the file name from ProgramPath(), leaving its absolute folder.
 */
#include "platform/os/Process.h"

#include <QFileInfo>

QString ProgramFolder()
{
    return QFileInfo(ProgramPath()).absolutePath();
}
