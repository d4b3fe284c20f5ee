#pragma once

#include "contracts/StdLoginLibrary_Intf.h"
#include "platform/rpc/ROBinMessage.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class TLogo;
class TMainForm;

// What the main window reaches in other modules: the card login, the client
// update and the server version watch. A table, so the real modules plug in
// (and tests put in a login without a card) without the window changing.
struct TMainFormParts
{
    // Runs the whole login; true when logged in, the record then being in the
    // main window's UserInfo. Shows its own messages; card library errors leave
    // it as exceptions.
    std::function<bool()> LoginWithCard;
    // Brings the bare-named file in the working directory up to the server's
    // version; an error leaves it as an exception.
    std::function<void(const QString& baseAddress, const QString& file)> UpdateFromServer;
    // Makes the version watch as a child of the owner, watching the given URL.
    std::function<void(TMainForm* owner, const QString& url)> NewVersionSupport;
};

// The outer size of the main window on a screen's work area.
QSize MainFormSize(const QSize& workArea);

// The launcher's one long-lived window: the login server connection, the login
// state and session identifier, the notices refresh and the client start.
// Everything on it is drawn by the launcher screen. Closing it ends the program.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(TMainFormParts parts, QWidget* parent = nullptr);
    ~TMainForm() override;

    void NoteTimerTimer();
    // Fetches the notices and, while logged in, checks the login (which keeps
    // the session from ending on the server for being idle); any failure logs
    // out without a word on the screen (a warning in the log).
    void RefreshNotes();
    // A new session identifier, the login, then the buttons by rights. Errors
    // of the login are passed on.
    void DoLogin();
    // Logs out at the server (once more on a fresh connection when the call
    // fails, with a warning in the log) and on the screen, whatever the server said.
    void DoLogOut();
    // Updates the client, starts it with the session identifier and, half a
    // second later, minimises the window; the screen takes no presses in
    // between. An update error is passed on and nothing starts.
    void RunClient(const QString& file);

    // The launcher screen, for reading its state.
    const TLogo& Screen() const { return *Logo; }

    // The window's components. The message's client id is the session identifier.
    QTimer NoteTimer;
    TROBinMessage LoginMessage;
    TROWinInetHTTPChannel LoginChannel;

    // The login service, on the window's message (the login flow logs in through it).
    std::shared_ptr<IStdLoginService> ls;
    // The logged-in user's record; empty before the first login.
    std::unique_ptr<StdUserInfo> UserInfo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AfterConstruction();
    void ShowButtonsByRights();
    void RefreshFailed(const QString& cause);

    std::shared_ptr<IStdLoginPubService> ps;
    std::unique_ptr<TLogo> Logo;
    TMainFormParts FParts;
    QSize FOuterSize;
    bool FShownOnce = false;
};

// The program's main window while it exists, else null.
TMainForm* MainForm();
