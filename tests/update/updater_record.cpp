// Test helper standing in for the external updater: writes its arguments,
// each followed by a line feed, to "UpdateCln.args" beside itself.
#include "platform/os/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QSaveFile out(QDir(ProgramFolder()).filePath(QStringLiteral("UpdateCln.args")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (const QString& argument : app.arguments().mid(1))
        out.write(argument.toUtf8() + '\n');
    return out.commit() ? 0 : 1;
}
