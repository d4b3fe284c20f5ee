// velmora-fileversion FILE...
//
// Prints "FILE<TAB>VERSION" for each file, VERSION being what the updater
// compares (empty for a file without a version); a file that cannot be read
// is named on standard error and the exit code is 1. Administrators use it to
// check the files of an update folder.
#include "update/uFileVersion.h"

#include <QCoreApplication>
#include <QFile>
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
    // A file that cannot be read is named on standard error, not listed with
    // the empty version of a file that has none.
    int rc = 0;
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        QFile probe(path);
        if (!QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly)) {
            out.flush();
            QTextStream(stderr) << "velmora-fileversion: cannot read \"" << file << "\"\n";
            rc = 1;
            continue;
        }
        out << file << '\t' << FileVersionText(path) << '\n';
    }
    return rc;
}
