/*
 * Turns a program path into the title its single instance is named by.
 */
#include "util/ApplicationTitle.h"

#include <QFileInfo>

QString DefaultApplicationTitle(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // A one-character name is left as it is.
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name.left(kMaxInstanceName);
}
