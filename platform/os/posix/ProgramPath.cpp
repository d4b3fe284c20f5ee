#include "platform/os/Process.h"

#include <QFileInfo>

QString ProgramPath()
{
    // The link the kernel keeps to the running image: right even before (or
    // without) a QCoreApplication, and for any argv[0].
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
