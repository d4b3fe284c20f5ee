#include "tools/UpdateCln/UpdateCln.h"

#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "platform/os/InstanceGuard.h"
#include "platform/os/Process.h"
#include "update/UpdateDownload.h"
#include "update/ui/uAutoUpdate.h"
#include "util/ApplicationTitle.h"
#include "util/uCmd.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

namespace {

constexpr int DefaultWaitMs = 30000;
constexpr int PollMs = 100;

int WaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VELMORA_UPDATER_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : DefaultWaitMs;
}

void WaitForLauncherExit(const QString& launcherPath)
{
    // The launcher holds this lock from its single-instance check until it ends.
    const QString instanceName = DefaultApplicationTitle(launcherPath);
    const QDeadlineTimer deadline(WaitMs());
    for (;;) {
        TInstanceGuard guard(instanceName);
        if (guard.TryAcquire())
            return;
        if (deadline.hasExpired())
            throw EUpdateError(QStringLiteral("%1 is still running").arg(QFileInfo(launcherPath).fileName()));
        QThread::msleep(PollMs);
    }
}

} // namespace

TUpdaterRequest ParseUpdaterArguments(const QStringList& arguments)
{
    TUpdaterRequest request;
    QStringList positional = arguments;
    positional.removeAll(QStringLiteral("--quiet"));
    if (positional.size() != 2)
        throw EUpdateError(QStringLiteral("Usage: UpdateCln.exe <update endpoint URL> <launcher file name> [--quiet]"));
    const QString endpoint = positional.at(0);
    const QString path = QLatin1String(UpdateEndpointPath);
    if (!endpoint.endsWith(path) || endpoint.size() == path.size())
        throw EUpdateError(QStringLiteral("\"%1\" is not an update endpoint").arg(endpoint));
    request.BaseAddress = endpoint.chopped(path.size());
    // The name comes from the command line: it may only name a file beside us.
    const QString name = positional.at(1);
    if (name.isEmpty() || ExtractFileName(name) != name || name == u"." || name == u"..")
        throw EUpdateError(QStringLiteral("\"%1\" is not a bare file name").arg(name));
    request.LauncherName = name;
    return request;
}

void ReplaceLauncher(const TUpdaterRequest& request)
{
    const QString folder = ProgramFolder();
    const QString launcher = QDir(folder).filePath(request.LauncherName);
    WaitForLauncherExit(launcher);
    RemoveUpdateLeftovers(folder);
    TAutoUpdateProgress updater(request.BaseAddress);
    // The new file replaces the old by one rename: until then the old one stays whole.
    updater.UpdateFile(launcher);
    // Starting a launcher that is still out of date would only hand back to us, for ever.
    if (updater.NeedUpdate(launcher))
        throw EUpdateError(QStringLiteral("The update service still offers a newer %1").arg(request.LauncherName));
    // The launcher names its card libraries and clients by bare names.
    if (!QDir::setCurrent(folder))
        throw EUpdateError(QStringLiteral("Cannot change to the folder %1").arg(folder));
    if (!ShellRun(launcher, QString()))
        throw EUpdateError(QStringLiteral("Cannot start %1").arg(launcher));
}

int RunUpdateCln(int& argc, char** argv)
{
    RestrictLibrarySearch();
    QApplication app(argc, argv);
    const TContractsRegistration contracts;
    const QStringList arguments = app.arguments().mid(1);
    const bool quiet =
        arguments.contains(QStringLiteral("--quiet")) || qEnvironmentVariableIntValue("VELMORA_UPDATER_QUIET") == 1;
    try {
        ReplaceLauncher(ParseUpdaterArguments(arguments));
        return 0;
    } catch (const std::exception& e) {
        const QString cause = QString::fromUtf8(e.what());
        std::fprintf(stderr, "UpdateCln: %s\n", e.what());
        if (!quiet)
            QMessageBox::critical(nullptr, QStringLiteral("UpdateCln"),
                                  QStringLiteral("系統更新失敗,原有的程式保持不變。\n%1").arg(cause));
        return 1;
    }
}
