#include <QApplication>

#include "tools/velmora-export/ExportCommand.h"

namespace {

// Standard error carries the tool's own one-line failures; the platform's
// notes (a missing runtime folder and the like) would read as one.
void KeepQuietButCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "velmora-export: %s\n", qPrintable(message.simplified()));
}

} // namespace

int main(int argc, char* argv[])
{
    // A command-line tool: the views are built and measured on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepQuietButCritical);
    QApplication app(argc, argv);
    return RunExportCommand(QApplication::arguments());
}
