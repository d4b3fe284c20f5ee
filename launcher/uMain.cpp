#include "launcher/uMain.h"

#include "contracts/ServerAddress.h"
#include "launcher/LauncherLog.h"
#include "launcher/uLogo.h"
#include "platform/ui/Application.h"
#include "util/uCmd.h"
#include "util/uGuid.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScreen>
#include <exception>
#include <initializer_list>
#include <utility>

namespace {

TMainForm* TheMainForm = nullptr;

// How long a started client has to come up before the window minimises.
constexpr int ClientStartPauseMs = 500;

// Rights are added as the 32-bit machine adds them: an overflow wraps around
// (a large positive pair can sum to a negative and close the button).
qint32 SignedSum(std::initializer_list<qint32> rights)
{
    quint32 sum = 0;
    for (const qint32 right : rights)
        sum += quint32(right);
    return qint32(sum);
}

// An error of a screen event reaches the default error report once the event
// has unwound (the screen has put its button picture back by then), the way an
// error that nothing caught is reported from the message loop. It must not
// unwind through the event loop itself.
std::function<void()> Reported(std::function<void()> body)
{
    return [body = std::move(body)] {
        try {
            body();
        } catch (...) {
            QTimer::singleShot(0, qApp, [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
    };
}

} // namespace

QSize MainFormSize(const QSize& workArea)
{
    return {std::min(workArea.width() - 40, 1000), std::min(workArea.height() - 40, 700)};
}

TMainForm* MainForm()
{
    return TheMainForm;
}

TMainForm::TMainForm(TMainFormParts parts, QWidget* parent) : QWidget(parent), FParts(std::move(parts))
{
    // Reachable from the start: the version watch and the login reach the window.
    TheMainForm = this;
    auto forget = qScopeGuard([] { TheMainForm = nullptr; });
    setWindowTitle(QStringLiteral("Velmora"));
    QFont face(QStringLiteral("細明體"));
    face.setPixelSize(16);
    setFont(face);

    NoteTimer.setInterval(600000);
    connect(&NoteTimer, &QTimer::timeout, this, &TMainForm::NoteTimerTimer);
    NoteTimer.start();
    LoginChannel.SetTrustInvalidCA(false);

    Logo = std::make_unique<TLogo>(this);
    Logo->SetIsLogined(false);
    Logo->OnLogin = Reported([this] { DoLogin(); });
    Logo->OnLogOut = Reported([this] { DoLogOut(); });
    Logo->OnButton1Click = Reported([this] { RunClient(QStringLiteral("TAVOSafeCln.exe")); });
    Logo->OnButton2Click = Reported([this] { RunClient(QStringLiteral("TAVOCAMCln.EXE")); });
    Logo->OnButton3Click = Reported([this] { RunClient(QStringLiteral("TAVOCDMCln.EXE")); });
    Logo->OnButton4Click = Reported([this] { RunClient(QStringLiteral("TAVOCBMCln.EXE")); });

    AfterConstruction();
    forget.dismiss();
}

void TMainForm::AfterConstruction()
{
    const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    FOuterSize = MainFormSize(display->availableGeometry().size());
    // The frame is not known before the window is first shown: the outer size
    // is completed then.
    resize(FOuterSize);

    LoginChannel.SetTargetURL(LoginEndpoint());
    ls = CoStdLoginService::Create(LoginMessage, LoginChannel);
    ps = CoStdLoginPubService::Create(LoginMessage, LoginChannel);
    // The watch is a child of the window, which frees it; no reference is kept.
    if (FParts.NewVersionSupport)
        FParts.NewVersionSupport(this, LoginChannel.TargetURL());
    RefreshNotes();
}

TMainForm::~TMainForm()
{
    DoLogOut();
    UserInfo.reset();
    Logo.reset();
    // The proxies go before the message and channel they were made on.
    ls.reset();
    ps.reset();
    if (TheMainForm == this)
        TheMainForm = nullptr;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(FShownOnce, true))
        return;
    // Outer size and centring on the screen, frame included where it is known.
    resize(FOuterSize - (frameGeometry().size() - size()));
    const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = display->geometry();
    move(area.x() + (area.width() - FOuterSize.width()) / 2, area.y() + (area.height() - FOuterSize.height()) / 2);
}

void TMainForm::NoteTimerTimer()
{
    RefreshNotes();
}

void TMainForm::RefreshNotes()
{
    try {
        const QString notes = ps->GetNotes();
        if (notes != Logo->Notes())
            Logo->SetNotes(notes);
        if (Logo->IsLogined()) {
            // Only its failure counts: the record is dropped.
            std::unique_ptr<StdUserInfo> info;
            ls->IsLogIn(info);
        }
    } catch (const std::exception& e) {
        RefreshFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        RefreshFailed(QStringLiteral("an unknown error"));
    }
}

void TMainForm::RefreshFailed(const QString& cause)
{
    // Silent on the screen, but a log-out it causes is worth a trace.
    if (Logo->IsLogined()) {
        qCWarning(lcLauncher).noquote() << "notices refresh failed, logging out:" << cause;
        DoLogOut();
    } else {
        qCDebug(lcLauncher).noquote() << "notices refresh failed:" << cause;
    }
}

void TMainForm::DoLogin()
{
    // A new session identifier whatever the login's outcome.
    TGUID session;
    NewGuid(session);
    LoginMessage.SetClientID(session);
    Logo->SetIsLogined(FParts.LoginWithCard && FParts.LoginWithCard());
    if (Logo->IsLogined())
        ShowButtonsByRights();
}

void TMainForm::ShowButtonsByRights()
{
    // A login that answered true without a record opens nothing.
    const StdUserInfo none;
    const StdUserInfo& u = UserInfo ? *UserInfo : none;
    Logo->i01->setVisible(SignedSum({u.Safe, u.SafeIB, u.SafeMap, u.SafeGV, u.SafeFC}) > 0);
    Logo->i02->setVisible(u.CAM > 0);
    Logo->i03->setVisible(u.CDM > 0);
    Logo->i04->setVisible(u.CBM > 0);
}

void TMainForm::DoLogOut()
{
    if (!Logo->IsLogined())
        return;
    // A kept-alive connection the server closes for being idle (after a few
    // seconds) at the moment of the call fails the call without the server
    // having seen it, and the session would stay open there: once more, on a
    // fresh connection.
    for (int attempt = 1;; ++attempt) {
        try {
            ls->LogOut();
            break;
        } catch (const std::exception& e) {
            qCWarning(lcLauncher).noquote() << "log-out call failed (attempt" << attempt << "of 2):" << e.what();
        } catch (...) {
            qCWarning(lcLauncher) << "log-out call failed (attempt" << attempt << "of 2)";
        }
        if (attempt == 2)
            break; // the server may be gone; the screen logs out all the same
        LoginChannel.DropConnection();
    }
    Logo->SetIsLogined(false);
}

void TMainForm::RunClient(const QString& file)
{
    if (FParts.UpdateFromServer)
        FParts.UpdateFromServer(ServerBaseAddress(), file);
    // The progress window goes and the screen repaints before the client starts.
    QCoreApplication::processEvents();
    if (!ShellRun(file, GUIDToString(LoginMessage.ClientID())))
        return;
    // The client gets a moment to come up before the launcher steps aside.
    // The window keeps drawing meanwhile, but takes no presses: they would
    // act on a screen that is about to go.
    Logo->SetInputHeld(true);
    QTimer::singleShot(ClientStartPauseMs, this, [this] {
        showMinimized();
        Logo->SetInputHeld(false);
    });
}
