// The launcher as an operator meets it: a real server on loopback, a software
// citizen card, and the launcher started from its own program folder as a
// separate program, driven through its automation channel with real input
// events. From the notices at start to the client started with the session
// and the session gone at the server after logging out.
#include "launcher/LogoCaptions.h"
#include "tests/e2e/LauncherDriver.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/testsupport/TestProcess.h"
#include "tests/testsupport/TokenFixture.h"
#include "tools/signer/UpdateSigning.h"
#include "util/uGuid.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Card = QStringLiteral("1234");
const QString Holder = QStringLiteral("王大明");
const QString WrongPin = QStringLiteral("97531864");
const QString SafeClient = QStringLiteral("TAVOSafeCln.exe");
const QString InsertCardDialog = QStringLiteral("TInsertCardDlg");
const QString PinDialog = QStringLiteral("TLoginDlg");
const QString MessageBox = QStringLiteral("QMessageBox");

// Fourteen lines: more than the screen shows at once, so they scroll.
QString Notices()
{
    QStringList lines;
    for (int i = 1; i <= 14; ++i)
        lines << QStringLiteral("第%1條公告:防火宣導與設備檢查請依排定時程辦理。").arg(i);
    return lines.join(u'\n');
}

bool Copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestLauncherEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void operatorSession();
    void cleanup();

private:
    bool PrepareServer();
    bool PrepareProgramFolder();
    QString WaitForOutputLine(const QRegularExpression& pattern, int timeoutMs);
    QStringList ServerSessions();
    QString LogPath() const { return FDir.filePath(QStringLiteral("launcher.log")); }

    QTemporaryDir FDir;
    TServerFixture FServer;
    TTokenFixture FToken{{.Subject = QStringLiteral("/C=TW/CN=王大明/serialNumber=0000001234"),
                          .SubjectType = QStringLiteral("2.16.886.1.100.3.1.1"),
                          .CitizenTail = Card}};
    QString FProgramFolder;
    QString FUpdateKey;
    TTestProcess FLauncher;
    QByteArray FOutput;
};

void TestLauncherEndToEnd::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << "launcher log:\n" << QString::fromUtf8(ReadAll(LogPath()));
}

void TestLauncherEndToEnd::initTestCase()
{
    QVERIFY(FDir.isValid());
    QVERIFY2(FToken.Make(), qPrintable(FToken.ErrorText()));
    QVERIFY2(PrepareServer(), qPrintable(FServer.LastError()));
    QVERIFY(PrepareProgramFolder());
}

bool TestLauncherEndToEnd::PrepareServer()
{
    if (!FServer.Start() || !FServer.AddUser(Card, Holder, QStringLiteral("Safe=1,CDM=1")) ||
        !FServer.SetNotes(Notices()))
        return false;
    // Everything a workstation may fetch, signed with a key of this test.
    for (const QString& name : {QStringLiteral("TAVOLoginCln.exe"), QStringLiteral("UpdateCln.exe"),
                                QStringLiteral("HiSecure.dll"), QStringLiteral("HiCOSPKCS11.dll"), SafeClient})
        if (FServer.CopyToUpdateDir(BinPath(name)).isEmpty())
            return false;
    const TUpdateSigningKey key = TUpdateSigningKey::Generate();
    SignUpdateFolder(key, FServer.UpdateDir());
    FUpdateKey = key.PublicKeyHex();
    return true;
}

bool TestLauncherEndToEnd::PrepareProgramFolder()
{
    FProgramFolder = FDir.filePath(QStringLiteral("program"));
    QDir().mkpath(FProgramFolder);
    const QDir program(FProgramFolder);
    bool ok = Copy(QStringLiteral(VELMORA_AUTOMATED_LAUNCHER), program.filePath(QStringLiteral("TAVOLoginCln.exe"))) &&
              Copy(QStringLiteral(VELMORA_STALE_CLIENT), program.filePath(SafeClient));
    for (const QString& name :
         {QStringLiteral("UpdateCln.exe"), QStringLiteral("HiSecure.dll"), QStringLiteral("HiCOSPKCS11.dll")})
        ok = ok && Copy(BinPath(name), program.filePath(name));
    return ok;
}

QString TestLauncherEndToEnd::WaitForOutputLine(const QRegularExpression& pattern, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const QString& line : QString::fromUtf8(FOutput).split(u'\n'))
            if (pattern.match(line).hasMatch())
                return line;
        if (deadline.hasExpired())
            return {};
        FLauncher.Process().waitForReadyRead(200);
        FOutput += FLauncher.Process().readAllStandardOutput();
    }
}

QStringList TestLauncherEndToEnd::ServerSessions()
{
    QStringList ids;
    for (const QString& line : FServer.Admin(QStringLiteral("sessions"), {}).split(u'\n', Qt::SkipEmptyParts))
        ids << line.section(u'\t', 0, 0).toUpper();
    return ids;
}

void TestLauncherEndToEnd::operatorSession()
{
    // The card is out of the reader when the launcher starts.
    FToken.RemoveCard();
    const QString runtime = FDir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = FDir.filePath(QStringLiteral("automation"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_SESSION_ID"), NewGuidName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELMORA_SERVER_URL"), FServer.BaseUrl());
    environment.insert(QStringLiteral("VELMORA_UPDATE_KEY"), FUpdateKey);
    environment.insert(QStringLiteral("VELMORA_AUTOMATION_SOCKET"), socket);
    environment.insert(QStringLiteral("VELMORA_DEMO_EXIT_MS"), QStringLiteral("2000"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.*.debug=true"));
    QProcess& launcher = FLauncher.Process();
    launcher.setProcessEnvironment(environment);
    launcher.setWorkingDirectory(FProgramFolder);
    // The launcher's own log goes to a file: read only when something fails.
    launcher.setStandardErrorFile(LogPath());
    TLauncherDriver driver;
    QVERIFY2(driver.Listen(socket), qPrintable(driver.LastError()));
    QVERIFY(FLauncher.Start(QDir(FProgramFolder).filePath(QStringLiteral("TAVOLoginCln.exe")), {}));
    QVERIFY2(driver.Connect(20000), qPrintable(driver.LastError()));

    // Start: the main window with the server's notices, only the log-in picture.
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return MainFlag(s, u"visible"_qs); });
    const QJsonObject atStart = driver.LastState().value(QStringLiteral("main")).toObject();
    QCOMPARE(atStart.value(QStringLiteral("notes")).toString(), Notices());
    QVERIFY(!MainFlag(driver.LastState(), u"logined"_qs));
    QCOMPARE(ShownPictures(driver.LastState()), QStringList{LogoCaptions::Login()});

    // No card: the insert-card prompt.
    QVERIFY2(driver.Picture(LogoCaptions::Login()), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return HasWindow(s, InsertCardDialog); });
    QVERIFY(!HasWindow(driver.LastState(), PinDialog));

    // Cancelled: still logged out, no session at the server.
    QVERIFY2(driver.Press(InsertCardDialog, QStringLiteral("取消")), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return !HasWindow(s, InsertCardDialog); });
    QCOMPARE(ShownPictures(driver.LastState()), QStringList{LogoCaptions::Login()});
    QVERIFY(ServerSessions().isEmpty());

    // The card goes in and the operator logs in again: the PIN dialog names the holder.
    QVERIFY(FToken.InsertCard());
    QVERIFY2(driver.Picture(LogoCaptions::Login()), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return ShowsText(s, PinDialog, Holder); });
    QVERIFY(!HasWindow(driver.LastState(), InsertCardDialog));
    QCOMPARE(WindowOf(driver.LastState(), PinDialog).value(QStringLiteral("focus")).toString(),
             QStringLiteral("TcxTextEdit"));

    // A wrong PIN: its message, then the dialog again with an empty field.
    QVERIFY2(driver.Type(PinDialog, WrongPin), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) {
        return WindowOf(s, PinDialog).value(QStringLiteral("edits")).toArray() == QJsonArray{8};
    });
    QVERIFY2(driver.Press(PinDialog, QStringLiteral("確認")), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return ShowsText(s, MessageBox, u"密碼錯誤，剩餘兩次機會"_qs); });
    QVERIFY(ServerSessions().isEmpty());
    QVERIFY2(driver.Press(MessageBox, QStringLiteral("OK")), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) {
        return !HasWindow(s, MessageBox) &&
               WindowOf(s, PinDialog).value(QStringLiteral("edits")).toArray() == QJsonArray{0};
    });

    // The right PIN: logged in, the buttons of the holder's rights.
    QVERIFY2(driver.Type(PinDialog, QString::fromLatin1(TTokenFixture::Pin())), qPrintable(driver.LastError()));
    QVERIFY2(driver.Press(PinDialog, QStringLiteral("確認")), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return MainFlag(s, u"logined"_qs); });
    QCOMPARE(driver.LastState().value(QStringLiteral("windows")).toArray().size(), 1);
    QCOMPARE(Sorted(ShownPictures(driver.LastState())),
             Sorted({LogoCaptions::LogOut(), LogoCaptions::SubSystem(0), LogoCaptions::SubSystem(2)}));
    const QStringList sessions = ServerSessions();
    QCOMPARE(sessions.size(), 1);

    // Button 1: the outdated client is replaced by the server's signed one,
    // which starts with the session and finds its user at the server.
    QVERIFY2(driver.Picture(LogoCaptions::SubSystem(0)), qPrintable(driver.LastError()));
    const QString line = WaitForOutputLine(QRegularExpression(QStringLiteral("^session |^stale client")), 30000);
    QCOMPARE(line, QStringLiteral("session %1 user %2").arg(sessions.first(), Holder));
    QCOMPARE(ReadAll(QDir(FProgramFolder).filePath(SafeClient)),
             ReadAll(QDir(FServer.UpdateDir()).filePath(SafeClient)));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return MainFlag(s, u"minimized"_qs); });

    // Log out: the screen is back to the log-in picture and the session is gone.
    QVERIFY2(driver.Picture(LogoCaptions::LogOut()), qPrintable(driver.LastError()));
    QVERIFY_STATE(driver, [](const QJsonObject& s) { return !MainFlag(s, u"logined"_qs); });
    QCOMPARE(ShownPictures(driver.LastState()), QStringList{LogoCaptions::Login()});
    QVERIFY(ServerSessions().isEmpty());
    QVERIFY2(launcher.state() == QProcess::Running, ReadAll(LogPath()).constData());
}

QTEST_GUILESS_MAIN(TestLauncherEndToEnd)
#include "tst_launcher_e2e.moc"
