#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of its own for one test run, its clock on UTC: initdb and pg_ctl from
// Debian's postgresql package in a temporary folder, reachable only through a
// Unix socket in that folder, stopped and removed when the fixture ends. The
// server refuses to run as root, so a root run starts it as "postgres".
//
//     TPostgresFixture pg;
//     QVERIFY2(pg.Start(), qPrintable(pg.LastError()));
//     QVERIFY2(pg.AddConnection("pg"), qPrintable(pg.LastError())); // a QPSQL connection
class TPostgresFixture
{
public:
    TPostgresFixture() = default;
    ~TPostgresFixture();
    TPostgresFixture(const TPostgresFixture&) = delete;
    TPostgresFixture& operator=(const TPostgresFixture&) = delete;

    bool Start();
    void Stop();
    bool IsRunning() const { return FRunning; }
    // Adds (or replaces) a Qt SQL connection to the cluster's database.
    bool AddConnection(const QString& connectionName);

    QString SocketDir() const { return FDir.path(); }
    int Port() const { return 5432; }
    QString UserName() const { return QStringLiteral("velmora"); }
    QString DatabaseName() const { return QStringLiteral("postgres"); }
    QString LastError() const { return FError; }

private:
    bool Run(const QString& tool, const QStringList& arguments, int timeoutMs);

    QTemporaryDir FDir;
    QString FBinDir;
    bool FRunning = false;
    QString FError;
};
