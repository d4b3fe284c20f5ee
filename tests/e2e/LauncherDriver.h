#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <functional>

// The test's end of the launcher's automation channel: one request, one answer.
class TLauncherDriver
{
public:
    // Listens on the socket the launcher is told to connect to; before the
    // launcher starts.
    bool Listen(const QString& socketPath);
    // Waits on the socket for the launcher to connect.
    bool Connect(int timeoutMs);
    // The answer, or an object with "ok": false and the reason.
    QJsonObject Call(const QJsonObject& command);

    // An action: true when the launcher took it (it happens just after).
    bool Act(const QJsonObject& command);
    QJsonObject State() { return Call({{QStringLiteral("cmd"), QStringLiteral("state")}}); }
    bool Press(const QString& windowClass, const QString& caption);
    bool Picture(const QString& name);
    bool Type(const QString& windowClass, const QString& text);

    // Waits until the condition holds on the state; the launcher answers each
    // request once its state differs from the last one seen. On a time-out the
    // last state is kept in LastState() for the failure message.
    bool WaitFor(const std::function<bool(const QJsonObject& state)>& condition, int timeoutMs = 20000);
    const QJsonObject& LastState() const { return FLast; }
    QString LastStateText() const;
    const QString& LastError() const { return FError; }

private:
    QLocalServer FListener;
    QLocalSocket* FSocket = nullptr; // a child of FListener
    QJsonObject FLast;
    QString FError;
};

// Waits until the launcher's state meets the condition; the failure message
// holds the last state seen.
#define QVERIFY_STATE(driver, condition) QVERIFY2((driver).WaitFor(condition), qPrintable((driver).LastStateText()))

// Reading a state.
QJsonObject WindowOf(const QJsonObject& state, const QString& windowClass); // empty when not shown
bool HasWindow(const QJsonObject& state, const QString& windowClass);
bool ShowsText(const QJsonObject& state, const QString& windowClass, const QString& text);
// A flag of the main window: "visible", "minimized" or "logined".
bool MainFlag(const QJsonObject& state, const QString& name);
// The main window's picture buttons that are shown, by accessible name.
QStringList ShownPictures(const QJsonObject& state);
