/*
 * Builds a PostgreSQL cluster for one test run. Start finds the newest installed server, hands the
 * temporary folder to the postgres user when run as root, runs initdb and then pg_ctl start with a
 * Unix socket in that folder. Stop shuts the server down in immediate mode, and AddConnection
 * points a QPSQL connection at the socket. Every external step goes through Run, which leaves its
 * failure text in FError for LastError. Start must succeed before AddConnection can connect. The
 * destructor stops the server before the temporary folder member is destroyed.
 */
#include "tests/testsupport/PostgresFixture.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>

#include <pwd.h>
#include <unistd.h>

namespace {

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin.
QString FindBinDir()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation puts "9" before "16", so the last entry is the highest version rather than
    // the last one in text order.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    // Walks from the newest version down and skips any folder whose initdb is missing or not
    // executable.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    return {};
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TPostgresFixture::~TPostgresFixture()
{
    Stop();
}

bool TPostgresFixture::Run(const QString& tool, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    // Merged channels let the failure text quote whatever the tool printed on either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = FBinDir + u'/' + tool;
    // The server tools refuse to run as root, so runuser starts them as postgres.
    if (IsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                          arguments);
    else
        process.start(program, arguments);
    // On a timeout the tool is killed and waited for a short while, so the process does not
    // outlive the call.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        FError = QStringLiteral("%1 did not finish: %2").arg(tool, process.errorString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        FError = QStringLiteral("%1 failed (%2): %3")
                     .arg(tool)
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool TPostgresFixture::Start()
{
    // A second Start while the server runs does nothing.
    if (FRunning)
        return true;
    FBinDir = FindBinDir();
    if (FBinDir.isEmpty()) {
        FError = QStringLiteral("No PostgreSQL server under /usr/lib/postgresql (package postgresql)");
        return false;
    }
    if (!FDir.isValid()) {
        FError = QStringLiteral("No temporary folder: %1").arg(FDir.errorString());
        return false;
    }
    if (IsRoot()) {
        const passwd* user = ::getpwnam("postgres");
        // initdb running as postgres has to write inside the temporary folder, so the folder's
        // owner changes to that user.
        if (!user || ::chown(QFile::encodeName(FDir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            FError = QStringLiteral("Cannot hand %1 to the user postgres").arg(FDir.path());
            return false;
        }
    }
    const QString data = FDir.filePath(QStringLiteral("data"));
    // Trust authentication with a fixed superuser lets connections open without a password.
    // --no-sync, and fsync off below, give up crash safety for speed.
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), UserName(), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
              QStringLiteral("--no-sync")},
             120000))
        return false;
    // An empty listen_addresses turns TCP off, so the only way in is the socket file in the
    // temporary folder. Its name carries port 5432, and each fixture's socket sits in its own
    // folder, so the fixed port does not clash.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off -c full_page_writes=off "
                                           "-c timezone=UTC")
                                .arg(FDir.path())
                                .arg(Port());
    // -w makes pg_ctl wait up to 60 seconds for the server to accept connections; the 90 second
    // limit bounds pg_ctl itself.
    if (!Run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
              FDir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
              QStringLiteral("60"), QStringLiteral("start")},
             90000)) {
        // The server's log is appended to the error so the reason the server gave for failing
        // shows up in LastError.
        FError += QStringLiteral("\n") + QString::fromLocal8Bit([&] {
                      QFile log(FDir.filePath(QStringLiteral("server.log")));
                      return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
                  }());
        return false;
    }
    FRunning = true;
    return true;
}

void TPostgresFixture::Stop()
{
    if (!FRunning)
        return;
    // Cleared before stopping, so the destructor does not try a second stop after a failed one.
    FRunning = false;
    // Immediate mode skips the shutdown checkpoint; none of this data has to survive.
    Run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), FDir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("immediate"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        60000);
}

bool TPostgresFixture::AddConnection(const QString& connectionName)
{
    // Qt keeps one connection per name, so an existing one is removed before it is added again.
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // A host name that is a folder path makes the client connect through the Unix socket in that
    // folder.
    db.setHostName(SocketDir());
    db.setPort(Port());
    db.setUserName(UserName());
    db.setDatabaseName(DatabaseName());
    if (!db.open()) {
        FError = QStringLiteral("Cannot connect to the test cluster: %1").arg(db.lastError().text());
        return false;
    }
    return true;
}
