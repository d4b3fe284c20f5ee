#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What the login service says about a session identifier.
struct TSessionCheck
{
    bool Valid = false;
    QString UserName; // when valid
    QString Reason;   // when not: the service's or the channel's error
};

// Asks IsLogIn at the login endpoint of the base address, with the session
// identifier (GUID text) as the message's client id.
TSessionCheck CheckSession(const QString& baseAddress, const QString& sessionText);

// A small window: the program's name, the session identifier it was given and
// the login service's answer.
class TDemoClientForm : public QWidget
{
    Q_OBJECT
public:
    TDemoClientForm(const QString& programName, const QString& sessionText, const TSessionCheck& check);
};

// The one line the program prints for the session: "session <text> user <name>"
// or "session <text> not valid".
QString SessionLine(const QString& sessionText, const TSessionCheck& check);

// The program: argv[1] is the session identifier. With the environment
// variable VELMORA_DEMO_EXIT_MS set, the window closes by itself after that
// many milliseconds (unattended runs and tests).
int RunDemoClient(int& argc, char** argv);
