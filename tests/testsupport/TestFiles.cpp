/*
 * Reads a whole file, or gives an empty array if it won't open.
 */
#include "tests/testsupport/TestFiles.h"

#include <QFile>

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
