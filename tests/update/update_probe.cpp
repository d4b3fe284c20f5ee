// Test helper: runs one of the start-up or driver updates from the folder it
// was copied into, as the launcher would, and prints what happened:
//     update_probe startup            -> "result true" / "result false"
//     update_probe cards              -> "done" / "error <text>"
//     update_probe fromserver <file>  -> "done" / "error <text>"
//     update_probe client <file>      -> as the launcher starts a client: the
//                                        update, then "started" / "not started"
// Every modal message shown is printed as "message <text>" (line feeds as
// "\n") and closed, so the probe never waits for a person.
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "update/ui/uAutoUpdate.h"
#include "util/uCmd.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const TContractsRegistration contracts;
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        const auto* text = modal->findChild<QPlainTextEdit*>();
        Print(QStringLiteral("message ") +
              (text ? text->toPlainText() : QString()).replace(u'\n', QLatin1String("\\n")));
        modal->close();
    });
    dialogs.start(20);

    const QStringList args = app.arguments();
    const QString command = args.value(1);
    const QString base = ServerBaseAddress();
    try {
        if (command == u"startup") {
            Print(StartupUpdate(base) ? QStringLiteral("result true") : QStringLiteral("result false"));
        } else if (command == u"cards") {
            UpdateCardLibraries(base);
            Print(QStringLiteral("done"));
        } else if (command == u"fromserver") {
            UpdateFromServer(base, args.value(2));
            Print(QStringLiteral("done"));
        } else if (command == u"client") {
            UpdateFromServer(base, args.value(2));
            Print(ShellRun(args.value(2), QStringLiteral("from-probe")) ? QStringLiteral("started")
                                                                        : QStringLiteral("not started"));
        } else {
            Print(QStringLiteral("error unknown command"));
            return 2;
        }
    } catch (const std::exception& e) {
        Print(QStringLiteral("error ") + QString::fromUtf8(e.what()));
    }
    return 0;
}
