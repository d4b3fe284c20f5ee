/*
 * Watches the server's version service for the launcher. The constructor points a direct HTTP
 * channel at the URL, creates the service proxy, starts the timer and then runs StartChecks, which
 * records the supported version in nSupport and compares the two clocks. Each timer tick compares
 * the service's version with nSupport; on a change the timer is switched to QuitTimer and a queued
 * message announces the end. A failure at start ends the program; a failure on a tick is only
 * logged.
 */
#include "update/ui/uVersionSupport.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Application.h"
#include "toolkit/uDialog.h"
#include "update/UpdateLog.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

namespace {

const QString ConnectFailedMessage = QStringLiteral("連線失敗, 無法取得伺服器服務!");
const QString VersionChangedMessage = QStringLiteral("伺服器服務已更新, 程式將自動結束, 請重新執行系統");
const QString DiagnosticMessage = QStringLiteral("請通知Mirel，版本檢查會造成無回應");
// Given as the launcher's first argument, failed checks say so.
const QString DiagnosticSwitch = QStringLiteral("{9E4C1B07-D2A5-4836-B7F0-3C5A61E8D29B}");
// TDateTime counts in days, so 0.5 allows the clocks twelve hours apart.
constexpr double MaxClockDifference = 0.5; // days

QString TimeText(TDateTime value)
{
    return FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), value);
}

QString ClockMessage(TDateTime server, TDateTime local)
{
    return QStringLiteral("伺服器系統日期:") + TimeText(server) + u'\n' + QStringLiteral("  與您電腦日期:") +
           TimeText(local) + u'\n' + QStringLiteral("差異太大，請調整時間後使用本系統");
}

// The start checks end the program before its main window shows.
void EndBeforeMainForm(const QString& message)
{
    SetApplicationShowMainForm(false);
    ShowMsg(message);
    TerminateApplication();
}

} // namespace

TDateTime LocalNow()
{
    // Decoding and encoding again drops the milliseconds, leaving the local time in whole seconds.
    const TDateTimeParts now = DecodeDateTime(Now());
    return EncodeDateTime(now.Year, now.Month, now.Day, now.Hour, now.Min, now.Sec);
}

TVersionSupport::TVersionSupport(QObject* AOwner, const QString& URL, TClock localNow)
    : QObject(AOwner), VersionChannel(std::make_unique<TROWinInetHTTPChannel>()),
      VersionMessage(std::make_unique<TROBinMessage>()), VersionTimer(new QTimer(this))
{
    VersionChannel->SetAccessType(TROAccessType::Direct);
    VersionChannel->SetTargetURL(URL);
    VersionService = CoVersionSupportService::Create(*VersionMessage, *VersionChannel);
    VersionTimer->setInterval(CheckInterval);
    connect(VersionTimer, &QTimer::timeout, this, &TVersionSupport::VersionTimerTimer);
    VersionTimer->start();
    // Runs last, once the proxy and timer exist, so it may end the program from inside the
    // constructor.
    StartChecks(localNow);
}

TVersionSupport::~TVersionSupport() = default;

TDateTime TVersionSupport::SysDate()
{
    return VersionService->SysDate();
}

void TVersionSupport::StartChecks(const TClock& localNow)
{
    try {
        // nSupport is set only here; if this call throws it keeps 0 and the outer handler ends the
        // program.
        nSupport = VersionService->SupportVersion();
        try {
            const TDateTime server = VersionService->SysDate();
            const TDateTime local = localNow();
            // Example: server 08:00 and local 19:00 on the same day differ by about 0.458 days and
            // pass; a local 21:00 gives about 0.542 and ends the program.
            if (std::abs(server - local) > MaxClockDifference)
                EndBeforeMainForm(ClockMessage(server, local));
        } catch (...) {
            // Without the server's time the clocks are simply not compared.
            qCDebug(lcUpdate) << "version watch: no server time";
        }
    } catch (...) {
        qCDebug(lcUpdate) << "version watch: service unreachable at start";
        EndBeforeMainForm(ConnectFailedMessage);
    }
}

void TVersionSupport::VersionTimerTimer()
{
    try {
        // Any difference from the start value counts, higher or lower.
        if (VersionService->SupportVersion() != nSupport) {
            // The next tick ends the program even while the message is open.
            // A timer does not fire again until its handler returns, so the
            // message opens after this handler, from the event queue.
            disconnect(VersionTimer, &QTimer::timeout, this, &TVersionSupport::VersionTimerTimer);
            connect(VersionTimer, &QTimer::timeout, this, &TVersionSupport::QuitTimer);
            QMetaObject::invokeMethod(
                this,
                [] {
                    ShowMsg(VersionChangedMessage);
                    TerminateApplication();
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
        qCDebug(lcUpdate) << "version watch: check failed";
        // Only with the switch as the first argument does the user see a message; otherwise the
        // failure is logged and the next tick tries again.
        if (QCoreApplication::arguments().value(1) == DiagnosticSwitch)
            ShowMsg(DiagnosticMessage);
    }
}

void TVersionSupport::QuitTimer()
{
    // Connected only after a version change, so it fires one interval after the change was seen,
    // even if the message is still open.
    TerminateApplication();
}
