#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>

class QLocalSocket;
class QTimer;

// Lets a test drive a running launcher the way an operator would: it reads
// the visible windows and presses their buttons, pictures and keys with real
// input events. Built only into the test copy of the launcher.
//
// The test listens on the local socket named by VELMORA_AUTOMATION_SOCKET (a
// full path) before it starts the launcher; the launcher connects to it at
// start-up, so the test waits on its socket rather than polling for ours. The
// test sends one JSON object per line; each gets one JSON line back. Actions
// answer first and happen afterwards from the event queue, so an action that
// opens a modal window never holds up the answer.
//
//   {"cmd":"state"}
//   {"cmd":"state","unlike":<state>,"wait":<ms>}    answers once the state differs, or after wait ms
//   {"cmd":"press","window":"<class>","button":"<caption without its & mark>"}
//   {"cmd":"picture","name":"<accessible name>"}    a picture of the main window
//   {"cmd":"type","window":"<class>","text":"..."}  keys into the focused field
class TLauncherAutomation : public QObject
{
    Q_OBJECT
public:
    explicit TLauncherAutomation(QObject* parent = nullptr);
    // Connects to the test's socket the setting names; false when it names
    // none or no one listens there.
    bool Attach();

private:
    void ReadCommands();
    void Answer(const QJsonObject& answer);
    QJsonObject Run(const QJsonObject& command);
    // A state request with "unlike": answered by the watch timer.
    void CheckPendingState();

    QLocalSocket* FPeer = nullptr;
    QTimer* FWatch = nullptr;
    bool FPending = false;
    QJsonObject FUnlike;
    QDeadlineTimer FPendingDeadline;
};

// Starts the automation as a child of the application object; a failure to
// connect ends the program, since a test would otherwise wait for nothing.
void StartLauncherAutomation();
