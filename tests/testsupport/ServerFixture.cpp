/*
 * Runs the server program against a store in a temporary folder. MakeStore creates the store
 * through the program's admin command, and once that has succeeded, later calls reuse it. Start
 * launches the program in serve mode on a loopback port picked by the system and reads that port
 * back from its output. The user, notes, version and update helpers run further admin commands as
 * separate short processes on the same store file, whether or not a served instance is running.
 * Failures leave their text in FError, and Stop, also run by the destructor, kills the served
 * process and clears the port.
 */
#include "tests/testsupport/ServerFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The time limit for an admin command to start, and again to finish, and for the wait for the
// listening line.
constexpr int CommandWaitMs = 30000;
}

TServerFixture::TServerFixture() = default;

TServerFixture::~TServerFixture()
{
    Stop();
}

QString TServerFixture::StorePath() const
{
    return FDir.filePath(QStringLiteral("store.db"));
}

QString TServerFixture::UpdateDir() const
{
    return FDir.filePath(QStringLiteral("update"));
}

QString TServerFixture::BaseUrl() const
{
    // Meaningful only after a successful Start; before that, and after Stop, the port is 0.
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

QString TServerFixture::ServerLog() const
{
    QFile log(FDir.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool TServerFixture::IsRunning() const
{
    // Port 0 means Start never saw the listening line or Stop has run, whatever the process state
    // says.
    return FPort > 0 && FServer.Process().state() == QProcess::Running;
}

QString TServerFixture::Admin(const QString& command, const QStringList& arguments, bool* ok)
{
    QProcess admin;
    admin.start(BinPath(QStringLiteral("velmora-server")),
                QStringList{command, QStringLiteral("--store"), StorePath()} + arguments);
    // waitForFinished is reached only if the process started, so a program that cannot start is
    // not waited on a second time.
    const bool finished = admin.waitForStarted(CommandWaitMs) && admin.waitForFinished(CommandWaitMs);
    const bool success = finished && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
    if (!success)
        FError = QStringLiteral("velmora-server %1 failed: %2%3")
                     .arg(command, admin.errorString(), QString::fromUtf8(admin.readAllStandardError()));
    if (ok)
        *ok = success;
    // Standard output is returned even on failure; callers that care pass ok and check it.
    return QString::fromUtf8(admin.readAllStandardOutput());
}

bool TServerFixture::MakeStore()
{
    // Once the store has been made, later calls reuse it; a failed attempt is tried again on the
    // next call.
    if (FStoreMade)
        return true;
    // The update folder is made together with the store, so the update file helpers and the served
    // instance both find it.
    if (!FDir.isValid() || !QDir().mkpath(UpdateDir())) {
        FError = QStringLiteral("cannot make the temporary folder");
        return false;
    }
    bool ok = false;
    Admin(QStringLiteral("init-store"), {}, &ok);
    FStoreMade = ok;
    return ok;
}

bool TServerFixture::Start(const QStringList& serveArguments)
{
    // Any running instance is killed first, so Start also restarts the server with new arguments.
    Stop();
    if (!MakeStore())
        return false;
    FServeArguments = serveArguments;
    QProcess& p = FServer.Process();
    // Appending keeps the log of earlier runs across restarts, so ServerLog shows all of them.
    p.setStandardErrorFile(FDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // Listening on port 0 lets the system pick a free port, so servers of tests running at the
    // same time do not collide; the real port is read back below.
    const QStringList args =
        QStringList{
            QStringLiteral("serve"),       QStringLiteral("--store"),      StorePath(), QStringLiteral("--listen"),
            QStringLiteral("127.0.0.1:0"), QStringLiteral("--update-dir"), UpdateDir()} +
        serveArguments;
    if (!FServer.Start(BinPath(QStringLiteral("velmora-server")), args)) {
        FError = QStringLiteral("cannot start velmora-server: %1").arg(p.errorString());
        return false;
    }
    // The server prints the address it listens on once its socket is open.
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    QByteArray out;
    const QDeadlineTimer deadline(CommandWaitMs);
    // The loop also ends when the process exits before printing the line.
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        // Each wait lasts no longer than the time left on the deadline, with 1 ms as the floor.
        p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += p.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            FPort = match.captured(1).toInt();
            return true;
        }
    }
    // The server's standard error goes to the log file, so its content can show why no port
    // appeared.
    FError = QStringLiteral("velmora-server did not start listening: %1").arg(ServerLog());
    // Killed on failure, so no server from a failed start stays behind.
    FServer.Kill();
    return false;
}

void TServerFixture::Stop()
{
    FServer.Kill();
    FPort = 0;
}

qint64 TServerFixture::ProcessId() const
{
    return FServer.Process().processId();
}

bool TServerFixture::Restart()
{
    // Reuses the serve arguments of the last Start; the store is reused as it is and is not made
    // afresh.
    return Start(FServeArguments);
}

bool TServerFixture::AddUser(const TServerUser& user)
{
    if (!MakeStore())
        return false;
    QStringList args{QStringLiteral("--card"), user.Card, QStringLiteral("--name"), user.Name};
    // Optional text options are passed only when they are not empty.
    const auto add = [&args](const char* option, const QString& value) {
        if (!value.isEmpty())
            args << QString::fromLatin1(option) << value;
    };
    add("--rights", user.Rights);
    add("--user-id", user.UserID);
    add("--dep-id", user.DepID);
    add("--dep-name", user.DepName);
    add("--jobs", user.Jobs);
    // The three flags are always passed, as 0 or 1.
    args << QStringLiteral("--sys-admin") << QString::number(int(user.SysAdmin)) << QStringLiteral("--admin")
         << QString::number(int(user.IsAdmin)) << QStringLiteral("--dep-admin")
         << QString::number(int(user.IsDepAdmin));
    bool ok = false;
    Admin(QStringLiteral("user-add"), args, &ok);
    return ok;
}

bool TServerFixture::AddUser(const QString& card, const QString& name, const QString& rights)
{
    TServerUser user;
    user.Card = card;
    user.Name = name;
    user.Rights = rights;
    return AddUser(user);
}

bool TServerFixture::ChangeUser(const QString& card, const QStringList& options)
{
    bool ok = false;
    Admin(QStringLiteral("user-change"), QStringList{QStringLiteral("--card"), card} + options, &ok);
    return ok;
}

bool TServerFixture::RemoveUser(const QString& card)
{
    bool ok = false;
    Admin(QStringLiteral("user-remove"), {QStringLiteral("--card"), card}, &ok);
    return ok;
}

bool TServerFixture::SetNotes(const QString& text)
{
    if (!MakeStore())
        return false;
    const QString path = FDir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        FError = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Closing flushes the text before the admin process reads the file.
    file.close();
    bool ok = false;
    Admin(QStringLiteral("notes-set"), {QStringLiteral("--file"), path}, &ok);
    return ok;
}

bool TServerFixture::SetServiceVersion(double version)
{
    if (!MakeStore())
        return false;
    bool ok = false;
    // Seventeen significant digits write the double so that it reads back as the same value; 1.1
    // is passed as "1.1000000000000001".
    Admin(QStringLiteral("version-set"), {QStringLiteral("--version"), QString::number(version, 'g', 17)}, &ok);
    return ok;
}

QString TServerFixture::AddUpdateFile(const QString& name, const QByteArray& content)
{
    if (!MakeStore())
        return {};
    QFile file(QDir(UpdateDir()).filePath(name));
    // A short write counts as a failure, just as a file that will not open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        FError = QStringLiteral("cannot write %1").arg(file.fileName());
        return {};
    }
    return file.fileName();
}

QString TServerFixture::CopyToUpdateDir(const QString& sourceFile, const QString& name)
{
    if (!MakeStore())
        return {};
    // An empty name keeps the source's own file name.
    const QString target = QDir(UpdateDir()).filePath(name.isEmpty() ? QFileInfo(sourceFile).fileName() : name);
    // QFile::copy does not overwrite, so an older file of that name is removed first.
    QFile::remove(target);
    if (!QFile::copy(sourceFile, target)) {
        FError = QStringLiteral("cannot copy %1 to %2").arg(sourceFile, target);
        return {};
    }
    return target;
}
