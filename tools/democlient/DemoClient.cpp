/*
 * Checks a session identifier with the login service and shows the answer both as one printed line
 * and in a small window. RunDemoClient creates the application, keeps the contracts registered
 * while it runs, checks the first argument with CheckSession, prints the result, shows
 * TDemoClientForm and can close it on a timer. CheckSession never throws: every failure becomes
 * Valid false with a Reason.
 */
#include "tools/democlient/DemoClient.h"

#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "platform/os/Process.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

TSessionCheck CheckSession(const QString& baseAddress, const QString& sessionText)
{
    TSessionCheck check;
    const std::optional<TGUID> session = StringToGUID(sessionText);
    // Text that is not a GUID fails here, before any message or channel is made.
    if (!session) {
        check.Reason = QStringLiteral("not a session identifier");
        return check;
    }
    TROBinMessage message;
    message.SetClientID(*session);
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(LoginEndpoint(baseAddress));
    try {
        const std::shared_ptr<IStdLoginService> service = CoStdLoginService::Create(message, channel);
        std::unique_ptr<StdUserInfo> info;
        // A session counts as valid only if IsLogIn returns true and also fills in the user
        // information.
        check.Valid = service->IsLogIn(info) && info;
        if (check.Valid)
            check.UserName = info->UserName;
        else
            check.Reason = QStringLiteral("the service does not know the session");
    } catch (const std::exception& e) {
        check.Valid = false;
        check.Reason = QString::fromUtf8(e.what());
    }
    return check;
}

QString SessionLine(const QString& sessionText, const TSessionCheck& check)
{
    return check.Valid ? QStringLiteral("session %1 user %2").arg(sessionText, check.UserName)
                       : QStringLiteral("session %1 not valid").arg(sessionText);
}

TDemoClientForm::TDemoClientForm(const QString& programName, const QString& sessionText, const TSessionCheck& check)
{
    setWindowTitle(programName);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(programName, this);
    QFont big = name->font();
    // The program name is shown at twice the form font's point size.
    big.setPointSize(big.pointSize() * 2);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("工作階段:%1").arg(sessionText), this));
    layout->addWidget(new QLabel(check.Valid ? QStringLiteral("使用者:%1").arg(check.UserName)
                                             : QStringLiteral("工作階段無效(%1)").arg(check.Reason),
                                 this));
    resize(420, 160);
}

int RunDemoClient(int& argc, char** argv)
{
    QApplication app(argc, argv);
    const TContractsRegistration contracts;
    const QString programName = QFileInfo(ProgramPath()).fileName();
    const QStringList arguments = app.arguments();
    // With no argument, the session text is empty, which then fails as not a session identifier.
    const QString sessionText = arguments.size() > 1 ? arguments.at(1) : QString();
    const TSessionCheck check = CheckSession(ServerBaseAddress(), sessionText);
    std::printf("%s\n", qPrintable(SessionLine(sessionText, check)));
    // The line is flushed so it reaches standard output before the event loop starts.
    std::fflush(stdout);
    if (!check.Valid)
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName), qPrintable(check.Reason));

    TDemoClientForm form(programName, sessionText, check);
    form.show();
    bool ok = false;
    // ok is true only when the variable holds an integer. A negative value is clamped to 0, so the
    // window closes at once.
    const int exitMs = qEnvironmentVariableIntValue("VELMORA_DEMO_EXIT_MS", &ok);
    if (ok)
        QTimer::singleShot(std::max(0, exitMs), &form, &QWidget::close);
    return app.exec();
}
