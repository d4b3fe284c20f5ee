#pragma once

#include "tests/testsupport/TestProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A user to put into the test server's store. Rights as "Safe=1,CAM=2" (names:
// Safe, CAM, CBM, CDM, CEM, SafeIB, SafeMap, SafeGV, SafeFC); an empty Name
// admits any card holder's name; an empty UserID takes the card identifier.
struct TServerUser
{
    QString Card;
    QString Name;
    QString Rights;
    QString UserID;
    QString DepID;
    QString DepName;
    QString Jobs;
    bool SysAdmin = false;
    bool IsAdmin = false;
    bool IsDepAdmin = false;
};

// A real velmora-server for one test: its own temporary store and update
// folder, listening on a loopback port the system chose, killed when the
// fixture ends. Everything is set through the server's admin commands, so the
// fixture works the way an operator does.
//
//     TServerFixture server;
//     QVERIFY2(server.Start(), qPrintable(server.LastError()));
//     QVERIFY(server.AddUser({.Card = "A123456789", .Name = "王小明", .Rights = "Safe=1"}));
//     QVERIFY(server.SetNotes("今日公告"));
//     server.AddUpdateFile("UpdateCln.exe", bytes);
//     channel.SetTargetURL(LoginEndpoint(server.BaseUrl()));   // contracts/ServerAddress.h
//     qputenv("VELMORA_SERVER_URL", server.BaseUrl().toUtf8()); // for code that reads the setting
//
// Users, notices and the version may be changed while the server runs. Every
// call returns false (or an empty text) on failure and leaves the reason in
// LastError(); the server's standard error goes to ServerLog().
class TServerFixture
{
public:
    TServerFixture();
    ~TServerFixture();
    TServerFixture(const TServerFixture&) = delete;
    TServerFixture& operator=(const TServerFixture&) = delete;

    // Makes the store (once) and starts serving; extra arguments go to "serve".
    bool Start(const QStringList& serveArguments = {});
    void Stop();
    // Stops and starts again on the same store (a new port: take BaseUrl() anew).
    bool Restart();
    bool IsRunning() const;

    QString BaseUrl() const; // "http://127.0.0.1:<port>", no trailing "/"
    int Port() const { return FPort; }
    qint64 ProcessId() const; // 0 when not running
    QString StorePath() const;
    QString UpdateDir() const;
    QString ServerLog() const;
    QString LastError() const { return FError; }

    bool AddUser(const TServerUser& user);
    bool AddUser(const QString& card, const QString& name, const QString& rights = {});
    bool ChangeUser(const QString& card, const QStringList& options); // e.g. {"--rights", "CAM=0"}
    bool RemoveUser(const QString& card);
    bool SetNotes(const QString& text);
    bool SetServiceVersion(double version);
    // The full path of the file made in the update folder, or empty.
    QString AddUpdateFile(const QString& name, const QByteArray& content);
    QString CopyToUpdateDir(const QString& sourceFile, const QString& name = {});

    // Runs "velmora-server <command> --store <store> <arguments>" and returns
    // its standard output; ok tells whether it ended with code 0.
    QString Admin(const QString& command, const QStringList& arguments, bool* ok = nullptr);

private:
    bool MakeStore();

    QTemporaryDir FDir;
    mutable TTestProcess FServer; // its state is read by IsRunning()
    int FPort = 0;
    bool FStoreMade = false;
    QStringList FServeArguments;
    QString FError;
};
