/*
 * Tests the launcher's one-instance rule: the title derived from a program's file name, bringing a
 * window forward, and how real launcher processes behave when started side by side. TLauncherRun
 * starts a launcher offscreen, gathers its merged output and waits for start-up log lines such as
 * kShown or kActivated. init gives each test a fresh session id and a private runtime folder, so
 * only copies started within that test can meet. The server is started once in initTestCase and
 * serves every copy.
 */
#include "launcher/OneInst.h"
#include "tests/testsupport/ServerFixture.h"
#include "util/ApplicationTitle.h"
#include "util/uGuid.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A copy of the launcher started offscreen, with its start-up log on.
class TLauncherRun
{
public:
    // The readyRead handler is connected before start so that no early output is lost. Merged
    // channels let log lines on either stream reach FOutput.
    TLauncherRun(const QString& program, const QProcessEnvironment& environment)
    {
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&FProcess, &QProcess::readyRead, [this] { FOutput += FProcess.readAll(); });
        FProcess.start(program, {});
    }
    // Kills a copy that is still running, so a failed test leaves no launcher holding the session
    // for later tests.
    ~TLauncherRun()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    QProcess& Process() { return FProcess; }
    QString Output() const { return QString::fromUtf8(FOutput); }
    bool Running() const { return FProcess.state() == QProcess::Running; }
    // qWaitFor keeps the event loop running, and that loop is what delivers readyRead and grows
    // FOutput. Without it the output would never change while waiting.
    bool WaitFor(const QString& text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return Output().contains(text); }, timeoutMs);
    }
    // Ends by itself, successfully, without a window of its own.
    bool EndsQuietly()
    {
        // Succeeds only on exit code 0 within 20 seconds with the kShown line never logged.
        return FProcess.waitForFinished(20000) && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == 0 && !Output().contains(kShown);
    }

    static inline const QString kShown = QStringLiteral("main window shown");
    static inline const QString kActivated = QStringLiteral("activation requested");

private:
    QProcess FProcess;
    QByteArray FOutput;
};

} // namespace

class TestOneInst : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultTitle_data();
    void defaultTitle();
    void restoresMinimisedWindow();
    void secondStartAsksFirstAndEnds();
    void otherNameRunsBeside();
    void sameNameBeforeFirstDotExcludes_data();
    void sameNameBeforeFirstDotExcludes();
    void killedCopyDoesNotBlock();

private:
    QString CopyOfLauncher(const QString& fileName);
    QTemporaryDir FFolder;
    QProcessEnvironment FEnvironment;
    // The copies come up against a real server: it finds them current (its
    // update folder is empty) and serves the main window's notices.
    TServerFixture FServer;
};

void TestOneInst::initTestCase()
{
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
}

void TestOneInst::init()
{
    // A session of its own per test, in a private runtime folder: copies of
    // earlier tests (or a real launcher) cannot interfere.
    QVERIFY(FFolder.isValid());
    // XDG_RUNTIME_DIR is expected to be owner-only, so the folder gets owner-only permissions.
    // FFolder lasts for the whole test case, so the fresh session id is what keeps each test
    // apart.
    QDir().mkpath(FFolder.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(FFolder.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FEnvironment = QProcessEnvironment::systemEnvironment();
    FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FFolder.filePath(QStringLiteral("runtime")));
    FEnvironment.insert(QStringLiteral("XDG_SESSION_ID"), NewGuidName());
    FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on the launcher's debug category, which prints the log lines that WaitFor looks for.
    FEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.launcher.debug=true"));
    FEnvironment.insert(QStringLiteral("VELMORA_SERVER_URL"), FServer.BaseUrl());
}

QString TestOneInst::CopyOfLauncher(const QString& fileName)
{
    // Each copy goes into its own GUID folder, so rows that reuse a file name never clash. An
    // empty result means the copy failed.
    const QString path = FFolder.filePath(NewGuidName() + u'/' + fileName);
    QDir().mkpath(QFileInfo(path).path());
    return QFile::copy(QStringLiteral(VELMORA_LAUNCHER), path) ? path : QString();
}

void TestOneInst::defaultTitle_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    // The title is the part before the first dot, with its first character kept and the rest
    // lower-cased. For example, "TAVOLoginCln.old.exe" gives "TAVOLoginCln" and then
    // "Tavologincln".
    QTest::newRow("program") << "/opt/velmora/TAVOLoginCln.exe"
                             << "Tavologincln";
    QTest::newRow("several dots") << "TAVOLoginCln.old.exe"
                                  << "Tavologincln";
    QTest::newRow("first character kept") << "tAVOSafeCln.exe"
                                          << "tavosafecln";
    QTest::newRow("no extension") << "UPDATECLN"
                                  << "Updatecln";
    QTest::newRow("wide characters") << "消防Ab.exe"
                                     << "消防ab";
    // Nothing comes before the first dot, so the title is empty.
    QTest::newRow("dot first") << ".hidden"
                               << "";
    // 300 characters are cut to 260: one 'A' followed by 259 lower-cased 'a'.
    QTest::newRow("cut to 260") << QString(300, u'A') << QString(u'A') + QString(259, u'a');
}

void TestOneInst::defaultTitle()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(DefaultApplicationTitle(file), title);
}

// Restoring a minimised window gives back the state it had, maximised here.
void TestOneInst::restoresMinimisedWindow()
{
    QMainWindow window;
    // The window is maximised before it is minimised, so the test proves that it returns to
    // maximised rather than to normal.
    window.showMaximized();
    window.showMinimized();
    QVERIFY(window.isMinimized());
    BringWindowForward(&window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isMaximized());
    QVERIFY(window.isVisible());

    // A window that was never shown must be shown and activated. Activation arrives later, so QTRY
    // polls for it.
    QMainWindow hidden;
    BringWindowForward(&hidden);
    QVERIFY(hidden.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &hidden);
}

void TestOneInst::secondStartAsksFirstAndEnds()
{
    TLauncherRun first(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(first.WaitFor(TLauncherRun::kShown), qPrintable(first.Output()));
    TLauncherRun second(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    // The second copy must have ended before the first copy's output is checked for the activation
    // request.
    QVERIFY2(second.EndsQuietly(), qPrintable(second.Output()));
    QVERIFY2(first.WaitFor(TLauncherRun::kActivated), qPrintable(first.Output()));
    QVERIFY2(second.Output().contains(QStringLiteral("asked to come forward")), qPrintable(second.Output()));
    QVERIFY(first.Running());
}

void TestOneInst::otherNameRunsBeside()
{
    // This name gives the title "Tavosafecln", which differs from the launcher's own, so both
    // copies show windows.
    const QString other = CopyOfLauncher(QStringLiteral("TAVOSafeCln.exe"));
    QVERIFY(!other.isEmpty());
    TLauncherRun first(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(first.WaitFor(TLauncherRun::kShown), qPrintable(first.Output()));
    TLauncherRun second(other, FEnvironment);
    QVERIFY2(second.WaitFor(TLauncherRun::kShown), qPrintable(second.Output()));
    QVERIFY(first.Running());
    QVERIFY(!first.Output().contains(TLauncherRun::kActivated));
}

void TestOneInst::sameNameBeforeFirstDotExcludes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("other ending") << "TAVOLoginCln.old.exe";
    QTest::newRow("no ending") << "TAVOLoginCln";
    // "TAVOLOGINCLN.EXE" still gives "Tavologincln", the same title as the shipped file name.
    QTest::newRow("other case after the first character") << "TAVOLOGINCLN.EXE";
}

void TestOneInst::sameNameBeforeFirstDotExcludes()
{
    QFETCH(QString, fileName);
    const QString copy = CopyOfLauncher(fileName);
    QVERIFY(!copy.isEmpty());
    TLauncherRun first(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(first.WaitFor(TLauncherRun::kShown), qPrintable(first.Output()));
    TLauncherRun second(copy, FEnvironment);
    QVERIFY2(second.EndsQuietly(), qPrintable(second.Output()));
    QVERIFY2(first.WaitFor(TLauncherRun::kActivated), qPrintable(first.Output()));
}

void TestOneInst::killedCopyDoesNotBlock()
{
    auto first = std::make_unique<TLauncherRun>(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(first->WaitFor(TLauncherRun::kShown), qPrintable(first->Output()));
    first->Process().kill(); // SIGKILL: no clean-up of its own runs
    QVERIFY(first->Process().waitForFinished(10000));
    // The process has already finished, so the destructor has nothing left to kill.
    first.reset();
    // The next copy must start normally even though the killed copy left things behind in the same
    // session.
    TLauncherRun next(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(next.WaitFor(TLauncherRun::kShown), qPrintable(next.Output()));
    // And it owns the activation channel the killed copy left behind.
    TLauncherRun third(QStringLiteral(VELMORA_LAUNCHER), FEnvironment);
    QVERIFY2(third.EndsQuietly(), qPrintable(third.Output()));
    QVERIFY2(next.WaitFor(TLauncherRun::kActivated), qPrintable(next.Output()));
}

QTEST_MAIN(TestOneInst)
#include "tst_oneinst.moc"
