// The version watch against a real server: the start checks of its service
// version and clock, the periodic version check and the program's end.

#include "MessageRecorder.h"
#include "contracts/ServerAddress.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Application.h"
#include "tests/testsupport/ServerFixture.h"
#include "toolkit/uLayOutShared.h"
#include "update/ui/uVersionSupport.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QString ConnectFailed = u"連線失敗, 無法取得伺服器服務!"_qs;
const QString VersionChanged = u"伺服器服務已更新, 程式將自動結束, 請重新執行系統"_qs;
const QString Diagnostic = u"請通知Mirel，版本檢查會造成無回應"_qs;
const QString DiagnosticSwitch = u"{9E4C1B07-D2A5-4836-B7F0-3C5A61E8D29B}"_qs;

bool SetClockOffset(TServerFixture& server, double seconds)
{
    bool ok = false;
    server.Admin(u"clock-offset-set"_qs, {u"--seconds"_qs, QString::number(seconds, 'f', 3)}, &ok);
    return ok;
}

TDateTime ParseTime(const QString& text)
{
    return QDateTimeToDateTime(QDateTime::fromString(text, u"yyyy/MM/dd HH:mm:ss"_qs));
}

} // namespace

class TstVersionSupport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startChecks_data();
    void startChecks();
    void clockMessageText();
    void localNowWholeSeconds();
    void directChannel();
    void sameVersionStaysQuiet();
    void changedVersionEndsOnce();
    void failedChecks_data();
    void failedChecks();

private:
    std::unique_ptr<TToolkitModule> FToolkit;
};

void TstVersionSupport::initTestCase()
{
    FToolkit = std::make_unique<TToolkitModule>();
}

void TstVersionSupport::init()
{
    ResetApplicationRun();
}

void TstVersionSupport::cleanupTestCase()
{
    FToolkit.reset();
}

void TstVersionSupport::startChecks_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<double>("offset"); // seconds the server's clock is ahead
    QTest::addColumn<QString>("shown"); // a pattern; empty: nothing shown

    const int hour = 3600;
    const QString clock = u"^伺服器系統日期:(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d)\\n"
                          u"  與您電腦日期:(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d)\\n"
                          u"差異太大，請調整時間後使用本系統$"_qs;
    QTest::newRow("same clock") << true << 0.0 << QString();
    QTest::newRow("11:59 ahead") << true << double(11 * hour + 59 * 60) << QString();
    QTest::newRow("11:59 behind") << true << -double(11 * hour + 59 * 60) << QString();
    QTest::newRow("12:00:01 ahead") << true << double(12 * hour + 1) << clock;
    QTest::newRow("12:00:01 behind") << true << -double(12 * hour + 1) << clock;
    QTest::newRow("unreachable") << false << 0.0 << QRegularExpression::escape(ConnectFailed);
}

void TstVersionSupport::startChecks()
{
    QFETCH(bool, reachable);
    QFETCH(double, offset);
    QFETCH(QString, shown);

    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    QVERIFY(server.SetServiceVersion(2.5));
    QVERIFY(SetClockOffset(server, offset));
    if (!reachable)
        server.Stop();

    QStringList messages;
    TMessageRecorder recorder([&](const QString& text) { messages << text; });
    QObject owner;
    auto* watch = new TVersionSupport(&owner, LoginEndpoint(server.BaseUrl()));
    QCOMPARE(watch->parent(), &owner);
    QCOMPARE(watch->VersionTimer->interval(), 180000);
    QVERIFY(watch->VersionTimer->isActive());

    if (shown.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
        QVERIFY(ApplicationShowMainForm());
        QVERIFY(!ApplicationTerminated());
        QCOMPARE(watch->nSupport, 2.5);
        return;
    }
    QCOMPARE(messages.size(), 1);
    const QRegularExpressionMatch match = QRegularExpression(shown).match(messages.first());
    QVERIFY2(match.hasMatch(), qPrintable(messages.first()));
    QVERIFY(!ApplicationShowMainForm());
    QVERIFY(ApplicationTerminated());
    if (match.lastCapturedIndex() == 2) {
        // Server time first: later than the local one when the server is ahead.
        const TDateTime server = ParseTime(match.captured(1)), local = ParseTime(match.captured(2));
        QVERIFY(offset > 0 ? server > local : server < local);
    }
}

// The clock message, with the workstation's clock fixed for the test.
void TstVersionSupport::clockMessageText()
{
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    const TDateTime serverTime = EncodeDateTime(2019, 10, 22, 8, 0, 0);
    QVERIFY(SetClockOffset(server, (serverTime - Now()) * 86400.0));

    QStringList messages;
    TMessageRecorder recorder([&](const QString& text) { messages << text; });
    TVersionSupport watch(nullptr, LoginEndpoint(server.BaseUrl()),
                          [] { return EncodeDateTime(2019, 10, 22, 21, 30, 0); });
    // The server's clock moved on while the test ran: its text is one of the
    // seconds from the one set to the one it reads now.
    const TDateTime serverNow = watch.SysDate();
    QStringList serverTexts;
    for (TDateTime t = serverTime; t <= serverNow; t += 1.0 / 86400.0)
        serverTexts << FormatDateTime(u"yyyy/mm/dd hh:nn:ss"_qs, t);
    QCOMPARE(serverTexts.first(), u"2019/10/22 08:00:00"_qs);

    QCOMPARE(messages.size(), 1);
    const QStringList lines = messages.first().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(u"伺服器系統日期:"_qs) && serverTexts.contains(lines[0].mid(8)), qPrintable(lines[0]));
    QCOMPARE(lines[1], u"  與您電腦日期:2019/10/22 21:30:00"_qs);
    QCOMPARE(lines[2], u"差異太大，請調整時間後使用本系統"_qs);
    QVERIFY(ApplicationTerminated());
}

void TstVersionSupport::localNowWholeSeconds()
{
    const TDateTime before = Now();
    const TDateTimeParts local = DecodeDateTime(LocalNow());
    QCOMPARE(local.MSec, 0);
    QVERIFY(LocalNow() > before - 1.0 / 86400.0);
}

// The watch goes straight to the server whatever proxy the environment names.
void TstVersionSupport::directChannel()
{
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    QVERIFY(server.SetServiceVersion(4));
    const QByteArray oldProxy = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:1"); // nothing listens there
    auto restore = qScopeGuard([&] {
        if (oldProxy.isEmpty())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", oldProxy);
    });

    // A channel that follows the environment cannot reach the server now.
    TROWinInetHTTPChannel viaProxy;
    viaProxy.SetTargetURL(LoginEndpoint(server.BaseUrl()));
    TROBinMessage message;
    QVERIFY_THROWS_EXCEPTION(std::exception, CoVersionSupportService::Create(message, viaProxy)->SupportVersion());

    QStringList messages;
    TMessageRecorder recorder([&](const QString& text) { messages << text; });
    TVersionSupport watch(nullptr, LoginEndpoint(server.BaseUrl()));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
    QCOMPARE(watch.nSupport, 4.0);
}

void TstVersionSupport::sameVersionStaysQuiet()
{
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    QStringList messages;
    TMessageRecorder recorder([&](const QString& text) { messages << text; });
    TVersionSupport watch(nullptr, LoginEndpoint(server.BaseUrl()));
    watch.VersionTimer->setInterval(10);
    int ticks = 0;
    connect(watch.VersionTimer, &QTimer::timeout, this, [&] { ++ticks; });
    QTRY_VERIFY(ticks >= 5);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'|')));
    QVERIFY(!ApplicationTerminated());
}

// The message of a changed version is left open: the next check ends the
// program, closing it, and nothing else is shown.
void TstVersionSupport::changedVersionEndsOnce()
{
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));
    TVersionSupport watch(nullptr, LoginEndpoint(server.BaseUrl()));
    QCOMPARE(watch.nSupport, 1.0);
    QVERIFY(server.SetServiceVersion(1.0000001));

    QStringList messages;
    TMessageRecorder recorder([&](const QString& text) { messages << text; }, false);
    int ticksWhileOpen = 0;
    connect(watch.VersionTimer, &QTimer::timeout, this, [&] {
        if (!messages.isEmpty())
            ++ticksWhileOpen;
    });
    // A watch that never ends the program would leave the test waiting here:
    // after a generous while the loop is ended from outside, and the checks
    // below fail.
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, [] { QCoreApplication::quit(); });
    rescue.start(60000);
    bool rescued = false;
    connect(&rescue, &QTimer::timeout, this, [&] { rescued = true; });

    watch.VersionTimer->setInterval(10);
    QCoreApplication::exec();
    QVERIFY(!rescued);
    QCOMPARE(messages, QStringList{VersionChanged});
    QVERIFY(ApplicationTerminated());
    QVERIFY(!QApplication::activeModalWidget());
}

void TstVersionSupport::failedChecks_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("hint");
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("diagnostic switch") << QStringList{DiagnosticSwitch} << true;
    QTest::newRow("switch as second argument") << QStringList{u"x"_qs, DiagnosticSwitch} << false;
    QTest::newRow("switch in lower case") << QStringList{DiagnosticSwitch.toLower()} << false;
}

// A check that cannot reach the server shows nothing, or the hint under the
// diagnostic switch, each time; the watch keeps checking and the program goes on.
void TstVersionSupport::failedChecks()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, hint);
    TServerFixture server;
    QVERIFY2(server.Start(), qPrintable(server.LastError()));

    TTestProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VELMORA_SERVER_URL"_qs, server.BaseUrl());
    environment.insert(u"VELMORA_PROBE_INTERVAL"_qs, u"20"_qs);
    probe.Process().setProcessEnvironment(environment);
    QVERIFY(probe.Start(QStringLiteral(VELMORA_WATCH_PROBE), arguments));
    QStringList lines;
    auto read = [&] {
        while (probe.Process().canReadLine())
            lines << QString::fromUtf8(probe.Process().readLine()).chopped(1);
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(u"ready"_qs), 20000);
    server.Stop();
    const qsizetype stoppedAt = lines.size();
    // Lines read after the stop may still tell of checks made before it (the
    // probe writes faster than the test reads), and the check under way when
    // the server stopped may have reached it: those end in a bare "tick".
    // Every check after them fails, and says so only under the switch, so
    // with it the failed checks begin at the first message.
    const QString message = u"message "_qs + Diagnostic;
    auto afterStop = [&] {
        const QStringList after = read().mid(stoppedAt);
        if (!hint)
            return after;
        const qsizetype first = after.indexOf(message);
        return first < 0 ? QStringList() : after.mid(first);
    };
    QTRY_VERIFY_WITH_TIMEOUT(afterStop().count(u"tick"_qs) >= 4, 20000);
    probe.Kill();

    const QStringList after = lines.mid(stoppedAt);
    QStringList failed = afterStop();
    if (hint) {
        const qsizetype before = after.indexOf(message);
        QVERIFY2(before >= 0 && after.mid(0, before).count(u"tick"_qs) == before, qPrintable(after.join(u'|')));
    }
    failed = failed.mid(0, failed.lastIndexOf(u"tick"_qs) + 1);
    QStringList expected;
    for (qsizetype i = 0; i < failed.count(u"tick"_qs); ++i)
        expected << (hint ? QStringList{message, u"tick"_qs} : QStringList{u"tick"_qs});
    QCOMPARE(failed, expected);
    QVERIFY(!lines.join(u'\n').contains(VersionChanged));
}

QTEST_MAIN(TstVersionSupport)
#include "tst_uVersionSupport.moc"
