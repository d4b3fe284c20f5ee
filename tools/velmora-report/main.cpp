#include <QGuiApplication>

#include "tools/velmora-report/ReportCommand.h"

namespace {

// Standard error carries the tool's own one-line failures; the platform's
// notes (a missing runtime folder and the like) would read as one.
void KeepQuietButCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "velmora-report: %s\n", qPrintable(message.simplified()));
}

} // namespace

int main(int argc, char* argv[])
{
    // A command-line tool: fonts and the PDF writer need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepQuietButCritical);
    QGuiApplication app(argc, argv);
    return RunReportCommand(QGuiApplication::arguments());
}
