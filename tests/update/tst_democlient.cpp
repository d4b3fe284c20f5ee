// The demo sub-system client under each of its four names: it reports the
// session it was handed as the login service sees it.
#include "contracts/RegisterContracts.h"
#include "contracts/ServerAddress.h"
#include "contracts/StdLoginLibrary_Intf.h"
#include "platform/rpc/ROWinInetHTTPChannel.h"
#include "tests/testsupport/ServerFixture.h"
#include "util/uGuid.h"

#include <QProcess>
#include <QTest>

// Logs in once, then runs each client program as a child process and reads the one line it prints.
class TestDemoClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportsSession_data();
    void reportsSession();

private:
    // One server and one session serve every row, so initTestCase must succeed before any row
    // runs.
    TServerFixture FServer;
    QString FSession;
    const TContractsRegistration FContracts;
};

void TestDemoClient::initTestCase()
{
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
    QVERIFY(FServer.AddUser(QStringLiteral("A123456789"), QStringLiteral("王小明"), QStringLiteral("Safe=1")));
    // A login as the launcher makes it: the session identifier is the message's client id.
    TGUID session;
    // NewGuid gives 0 when it has filled the identifier, and only then is the login made under it.
    QCOMPARE(NewGuid(session), 0);
    TROBinMessage message;
    message.SetClientID(session);
    TROWinInetHTTPChannel channel;
    channel.SetTargetURL(LoginEndpoint(FServer.BaseUrl()));
    std::unique_ptr<StdUserInfo> info;
    QVERIFY(CoStdLoginService::Create(message, channel)
                ->LoginByCDC(QStringLiteral("A123456789"), QStringLiteral("王小明"), info));
    // The client ids of later rows are compared with this text form.
    FSession = GUIDToString(session);
}

void TestDemoClient::reportsSession_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("line");
    // Every name must report the same logged-in user, so the names differ only in which program is
    // started.
    for (const char* program : {"TAVOSafeCln.exe", "TAVOCAMCln.EXE", "TAVOCDMCln.EXE", "TAVOCBMCln.EXE"})
        QTest::newRow(program) << program << "login"
                               << "user 王小明";
    // A well-formed identifier that was never logged in, next to a text that is no identifier at
    // all.
    QTest::newRow("unknown session") << "TAVOCAMCln.EXE" << NewGuidText() << "not valid";
    QTest::newRow("not a session identifier") << "TAVOCAMCln.EXE"
                                              << "nonsense"
                                              << "not valid";
}

void TestDemoClient::reportsSession()
{
    QFETCH(QString, program);
    QFETCH(QString, session);
    QFETCH(QString, line);
    // Rows marked "login" take the session that initTestCase made.
    if (session == u"login")
        session = FSession;
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_SERVER_URL"), FServer.BaseUrl());
    environment.insert(QStringLiteral("VELMORA_DEMO_EXIT_MS"), QStringLiteral("0"));
    client.setProcessEnvironment(environment);
    // The session is the only argument, and the server address comes from the environment, so the
    // child reaches the fixture and not another server.
    client.start(BinPath(program), {session});
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitCode(), 0);
    // The expected line is "session", the identifier as given, then the row's text; surrounding
    // whitespace such as the newline is dropped.
    QCOMPARE(QString::fromUtf8(client.readAllStandardOutput()).trimmed(),
             QStringLiteral("session %1 %2").arg(session, line));
}

QTEST_MAIN(TestDemoClient)
#include "tst_democlient.moc"
