// velmora-fileversion FILE...
//
// Prints "FILE<TAB>VERSION" for each file, VERSION being what the updater
// compares (empty for a file without a version). Administrators use it to
// check the files of an update folder.
#include "update/uFileVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    QTextStream out(stdout);
    if (files.isEmpty() || files.first() == u"--help" || files.first() == u"-h") {
        QTextStream(stderr) << "usage: velmora-fileversion FILE...\n";
        return files.isEmpty() ? 2 : 0;
    }
    // Each file as named here (relative to the current folder), never the
    // program folder's namesake that a bare name would find.
    for (const QString& file : files)
        out << file << '\t' << FileVersionText(QFileInfo(file).absoluteFilePath()) << '\n';
    return 0;
}
