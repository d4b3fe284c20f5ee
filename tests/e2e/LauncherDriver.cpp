/*
 * The test's side of the channel. Listen opens a local server before the launcher starts, Connect
 * takes its connection, and Call writes one JSON line and blocks until one line comes back, so
 * requests and replies pair in order. Act and the action wrappers reduce a reply to its "ok".
 * WaitFor repeats state requests with "unlike" set to the last state, so each reply comes only on
 * a change or after a hold, and FLast keeps the last state for the failure text.
 */
#include "tests/e2e/LauncherDriver.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace {
// Longest hold of one state request; below Call's own time-out.
constexpr int StateHoldMs = 5000;
} // namespace

bool TLauncherDriver::Listen(const QString& socketPath)
{
    // UserAccessOption limits the socket to the current user. removeServer clears a leftover
    // socket at the same path, which would make listen fail.
    FListener.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (FListener.listen(socketPath))
        return true;
    FError = QStringLiteral("cannot listen for the launcher: ") + FListener.errorString();
    return false;
}

bool TLauncherDriver::Connect(int timeoutMs)
{
    if (FListener.waitForNewConnection(timeoutMs))
        FSocket = FListener.nextPendingConnection();
    if (FSocket)
        return true;
    FError = QStringLiteral("the launcher did not connect to the automation socket");
    return false;
}

QJsonObject TLauncherDriver::Call(const QJsonObject& command)
{
    if (!FSocket) {
        FError = QStringLiteral("not connected to the launcher");
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), FError}};
    }
    FSocket->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // Each call has a 15 s limit overall; a held state request of at most StateHoldMs fits inside
    // it.
    const QDeadlineTimer deadline(15000);
    while (!FSocket->canReadLine()) {
        // The wait is at least 1 ms, so a remaining time of 0 still blocks briefly rather than
        // returning at once.
        if (FSocket->state() != QLocalSocket::ConnectedState || deadline.hasExpired() ||
            !FSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A full line may have arrived along with the disconnect or timeout, so it is still
            // read.
            if (FSocket->canReadLine())
                break;
            FError = QStringLiteral("no answer from the launcher: ") + FSocket->errorString();
            return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), FError}};
        }
    }
    // A line that is not a JSON object gives an empty object: Act then reads false and FError
    // keeps its old text.
    const QJsonObject answer = QJsonDocument::fromJson(FSocket->readLine()).object();
    // FError changes only on a reply that has an error, so a successful call leaves the previous
    // message.
    if (answer.contains(QStringLiteral("error")))
        FError = answer.value(QStringLiteral("error")).toString();
    return answer;
}

bool TLauncherDriver::Act(const QJsonObject& command)
{
    // A reply without "ok" counts as false.
    return Call(command).value(QStringLiteral("ok")).toBool();
}

bool TLauncherDriver::Press(const QString& windowClass, const QString& caption)
{
    return Act({{QStringLiteral("cmd"), QStringLiteral("press")},
                {QStringLiteral("window"), windowClass},
                {QStringLiteral("button"), caption}});
}

bool TLauncherDriver::Picture(const QString& name)
{
    return Act({{QStringLiteral("cmd"), QStringLiteral("picture")}, {QStringLiteral("name"), name}});
}

bool TLauncherDriver::Type(const QString& windowClass, const QString& text)
{
    return Act({{QStringLiteral("cmd"), QStringLiteral("type")},
                {QStringLiteral("window"), windowClass},
                {QStringLiteral("text"), text}});
}

// The first State() is a plain request, so a condition that already holds returns at once. For
// example, with 20000 ms each held request waits at most 5000 ms, and the last one waits only the
// time left, but at least 1 ms.
bool TLauncherDriver::WaitFor(const std::function<bool(const QJsonObject&)>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    FLast = State();
    for (;;) {
        if (condition(FLast))
            return true;
        if (deadline.hasExpired() || !FSocket || FSocket->state() != QLocalSocket::ConnectedState)
            return false;
        const int hold = int(qMin<qint64>(StateHoldMs, qMax<qint64>(1, deadline.remainingTime())));
        const QJsonObject next = Call({{QStringLiteral("cmd"), QStringLiteral("state")},
                                       {QStringLiteral("unlike"), FLast},
                                       {QStringLiteral("wait"), hold}});
        // Any error reply, including Call's own on timeout or disconnect, ends the wait with FLast
        // still the last good state.
        if (next.contains(QStringLiteral("error")))
            return false;
        FLast = next;
    }
}

QString TLauncherDriver::LastStateText() const
{
    // The notices are long: their length says enough in a failure message.
    QJsonObject state = FLast;
    // Changes a copy, so FLast keeps the full notes. A state without "main" gains an empty one
    // here.
    QJsonObject main = state.value(QStringLiteral("main")).toObject();
    if (main.contains(QStringLiteral("notes")))
        main.insert(QStringLiteral("notes"), main.value(QStringLiteral("notes")).toString().size());
    state.insert(QStringLiteral("main"), main);
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// Returns the first listed window of that class. Every described window has a "class" field, so a
// shown window never yields an empty object.
QJsonObject WindowOf(const QJsonObject& state, const QString& windowClass)
{
    for (const QJsonValue window : state.value(QStringLiteral("windows")).toArray())
        if (window.toObject().value(QStringLiteral("class")).toString() == windowClass)
            return window.toObject();
    return {};
}

bool HasWindow(const QJsonObject& state, const QString& windowClass)
{
    return !WindowOf(state, windowClass).isEmpty();
}

bool ShowsText(const QJsonObject& state, const QString& windowClass, const QString& text)
{
    // The text must equal one entry exactly; a substring does not match.
    return WindowOf(state, windowClass).value(QStringLiteral("texts")).toArray().contains(text);
}

bool MainFlag(const QJsonObject& state, const QString& name)
{
    return state.value(QStringLiteral("main")).toObject().value(name).toBool();
}

// Names come in state order and include only pictures whose "shown" is true.
QStringList ShownPictures(const QJsonObject& state)
{
    QStringList shown;
    for (const QJsonValue picture :
         state.value(QStringLiteral("main")).toObject().value(QStringLiteral("pictures")).toArray())
        if (picture.toObject().value(QStringLiteral("shown")).toBool())
            shown << picture.toObject().value(QStringLiteral("name")).toString();
    return shown;
}
