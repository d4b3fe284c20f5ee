// The version watch in a program of its own, so that its first command-line
// argument is a real one. Watches the server named by VELMORA_SERVER_URL,
// checking every VELMORA_PROBE_INTERVAL ms, and writes one line per event on
// standard output: "ready" once the start checks are done, "message <text>"
// for each message (closed at once), "tick" after each check.

#include "MessageRecorder.h"
#include "contracts/ServerAddress.h"
#include "toolkit/uLayOutShared.h"
#include "update/ui/uVersionSupport.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // closing a message is not the end here
    TToolkitModule toolkit;
    TMessageRecorder messages([](const QString& text) { Say(QStringLiteral("message ") + text); });
    TVersionSupport watch(nullptr, LoginEndpoint());
    watch.VersionTimer->setInterval(qEnvironmentVariableIntValue("VELMORA_PROBE_INTERVAL"));
    // Connected after the watch's own handler, so it runs once the check is done.
    QObject::connect(watch.VersionTimer, &QTimer::timeout, [] { Say(QStringLiteral("tick")); });
    Say(QStringLiteral("ready"));
    return app.exec();
}
