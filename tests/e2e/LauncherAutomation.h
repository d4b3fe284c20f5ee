#pragma once

#include <QJsonObject>
#include <QObject>

class QLocalServer;
class QLocalSocket;

// Lets a test drive a running launcher the way an operator would: it reads
// the visible windows and presses their buttons, pictures and keys with real
// input events. Built only into the test copy of the launcher.
//
// The test connects to the local socket named by VELMORA_AUTOMATION_SOCKET
// (a full path) and sends one JSON object per line; each gets one JSON line
// back. Actions answer first and happen afterwards from the event queue, so
// an action that opens a modal window never holds up the answer.
//
//   {"cmd":"state"}
//   {"cmd":"press","window":"<class>","button":"<caption without its & mark>"}
//   {"cmd":"picture","name":"<accessible name>"}    a picture of the main window
//   {"cmd":"type","window":"<class>","text":"..."}  keys into the focused field
class TLauncherAutomation : public QObject
{
    Q_OBJECT
public:
    explicit TLauncherAutomation(QObject* parent = nullptr);
    // Starts listening when the setting names a socket; false when it names
    // none or the socket cannot be made.
    bool Listen();

private:
    void ReadCommands(QLocalSocket* peer);
    QJsonObject Run(const QJsonObject& command);

    QLocalServer* FServer = nullptr;
};

// Starts the automation as a child of the application object; a failure to
// listen ends the program, since a test would otherwise wait for nothing.
void StartLauncherAutomation();
