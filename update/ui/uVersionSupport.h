#pragma once

// The version watch: keeps the launcher from running against a server whose
// service changed under it, or on a workstation whose clock disagrees with
// the server's.

#include "contracts/VersionSupport_Intf.h"
#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "platform/rtl/OleDate.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

// The workstation's local date and time to the second (milliseconds dropped).
TDateTime LocalNow();

// Made once by the main window with itself as owner, which frees it. The
// constructor runs the start checks: an unreachable server or a clock more
// than half a day off keeps the main window hidden and ends the program, after
// a message. Then a timer compares the service version every three minutes; a
// changed version ends the program, after a message.
class TVersionSupport : public QObject
{
    Q_OBJECT
public:
    using TClock = std::function<TDateTime()>;

    // URL: the version support service (the login endpoint). localNow: the
    // workstation's clock the start check compares with (tests fix it).
    TVersionSupport(QObject* AOwner, const QString& URL, TClock localNow = LocalNow);
    ~TVersionSupport() override;

    // The server's current date and time.
    TDateTime SysDate();

    static constexpr int CheckInterval = 180000; // ms

    double nSupport = 0;
    // Declared so that the proxy is released before the channel and message.
    std::unique_ptr<TROWinInetHTTPChannel> VersionChannel;
    std::unique_ptr<TROBinMessage> VersionMessage;
    std::shared_ptr<IVersionSupportService> VersionService;
    QTimer* VersionTimer; // owned by the watch; its interval may be changed

private:
    void StartChecks(const TClock& localNow);
    void VersionTimerTimer();
    void QuitTimer();
};
