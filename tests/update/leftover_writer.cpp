// Test helper: starts replacing the file named on the command line, as a
// download does, says "ready" once the first bytes are written and waits to
// be killed, so that the download never ends.
#include "update/UpdateDownload.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    TUpdateTarget target(app.arguments().at(1));
    target.Write(QByteArray(100000, 'x'));
    std::printf("ready\n");
    std::fflush(stdout);
    QThread::sleep(600);
    return 1;
}
