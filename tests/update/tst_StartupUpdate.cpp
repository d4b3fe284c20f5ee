// The start-up and card-library updates and the external updater, each run
// as a real process from a program folder of its own against a real
// velmora-server, watched through a tap that records every request.
#include "contracts/ServerAddress.h"
#include "platform/os/InstanceGuard.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/update/UpdateTap.h"
#include "update/uFileVersion.h"
#include "update/ui/uAutoUpdate.h"
#include "util/ApplicationTitle.h"
#include "util/uGuid.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>

namespace {

// The probe program is placed under this name in each program folder, so the launcher check it
// makes reaches the service as "UpdateCheck update_probe".
const QString Probe = QStringLiteral("update_probe");
// Used for the launcher placed in the program folder; cleanup kills any process still running it
// from there.
const QString Launcher = QStringLiteral("TAVOLoginCln.exe");

// A loopback port nobody listens on.
int ClosedPort()
{
    // Port 0 lets the system pick a free loopback port; the server closes when it goes out of
    // scope on return, so nothing listens on the number handed back.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The processes running a program file, by id.
QList<qint64> ProcessesRunning(const QString& path)
{
    // Reads the Linux /proc tree: each numeric entry is a process, and its exe link names the
    // program file it runs.
    QList<qint64> ids;
    // The exe link holds a resolved path, so the given path is resolved the same way before
    // comparing.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries such as "self" are not numbers and are skipped.
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == target)
            ids << id;
    }
    return ids;
}

} // namespace

// QtTest calls init before and cleanup after every test slot; initTestCase runs once, so the
// server is shared while the program folder, runtime folder and session are new for each test.
class TestStartupUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startupWithCurrentLauncher();
    void startupHandsOverWhenOutOfDate_data();
    void startupHandsOverWhenOutOfDate();
    void startupServerDownShowsMessageOnce();
    void cardLibraries_data();
    void cardLibraries();
    void bareNamesInProgramFolder_data();
    void bareNamesInProgramFolder();
    void selfUpdateRoundTrip();
    void updaterFailureKeepsOldLauncher_data();
    void updaterFailureKeepsOldLauncher();
    void killMidDownloadKeepsOldFile();

private:
    // Every program file a test places, runs or checks lives in the current test's temporary
    // folder.
    QString InFolder(const QString& name) const { return QDir(FFolder->path()).filePath(name); }
    bool Place(const QString& source, const QString& name) const;
    QProcessEnvironment Environment(const QString& baseUrl) const;
    // Runs the probe of the program folder, by default with that folder as
    // its working directory; its printed lines.
    QStringList RunProbe(const QString& baseUrl, const QStringList& arguments, const QString& workingFolder = {});

    // Started once for the whole run; its update folder is emptied in init so each test offers
    // only the files it copies there.
    TServerFixture FServer;
    // Replaced in init, which destroys the previous temporary folder and its contents.
    std::unique_ptr<QTemporaryDir> FFolder;
    // Passed to child processes as XDG_RUNTIME_DIR; the "running" row also sets it in this process
    // so its lock and the updater's meet.
    QString FRuntime;
    QString FSession;
};

void TestStartupUpdate::initTestCase()
{
    // Without a server no test can run, so the whole run fails here with the fixture's reason.
    QVERIFY2(FServer.Start(), qPrintable(FServer.LastError()));
}

void TestStartupUpdate::init()
{
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    // The built probe is copied in fresh for every test, since some tests replace program files in
    // the folder.
    QVERIFY(Place(QStringLiteral(VELMORA_UPDATE_PROBE), Probe));
    // The server's update folder starts empty for every test.
    for (const QString& name : QDir(FServer.UpdateDir()).entryList(QDir::Files))
        QVERIFY(QFile::remove(QDir(FServer.UpdateDir()).filePath(name)));
    // A private runtime folder and session, so no real launcher's lock is seen.
    FRuntime = InFolder(QStringLiteral(".runtime"));
    // A folder, not a file, so the QDir::Files listings the tests compare never include it.
    QVERIFY(QDir().mkpath(FRuntime));
    // Owner-only access, the mode a runtime folder named by XDG_RUNTIME_DIR is expected to have.
    QVERIFY(QFile::setPermissions(FRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A new session name per test keeps a lock left by an earlier test from being seen.
    FSession = NewGuidName();
}

void TestStartupUpdate::cleanup()
{
    // A launcher or updater started by a test can outlive its parent process; each one still
    // running from this test's folder is killed before the folder is replaced.
    for (const QString& program : {Launcher, ExternalUpdaterName})
        for (const qint64 id : ProcessesRunning(InFolder(program)))
            ::kill(pid_t(id), SIGKILL);
}

bool TestStartupUpdate::Place(const QString& source, const QString& name) const
{
    // QFile::copy does not overwrite an existing file, so any old copy is removed first; that
    // removal may fail when nothing is there.
    QFile::remove(InFolder(name));
    // The source's permissions plus owner execute, so the copy can be started as a program; false
    // if either the copy or the permission change fails.
    return QFile::copy(source, InFolder(name)) &&
           QFile::setPermissions(InFolder(name), QFile::permissions(source) | QFile::ExeOwner);
}

QProcessEnvironment TestStartupUpdate::Environment(const QString& baseUrl) const
{
    // Starts from this process's environment so the children still find their libraries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_SERVER_URL"), baseUrl);
    // The offscreen platform lets GUI code in the children run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime);
    environment.insert(QStringLiteral("XDG_SESSION_ID"), FSession);
    environment.insert(QStringLiteral("VELMORA_UPDATER_QUIET"), QStringLiteral("1"));
    // The update download checks signatures when this key is set, so it is removed to let the
    // unsigned files the server offers here be accepted.
    environment.remove(QStringLiteral("VELMORA_UPDATE_KEY"));
    return environment;
}

QStringList TestStartupUpdate::RunProbe(const QString& baseUrl, const QStringList& arguments,
                                        const QString& workingFolder)
{
    // Standard error stays on its own channel and is not part of the returned lines.
    QProcess probe;
    probe.setProcessEnvironment(Environment(baseUrl));
    probe.setWorkingDirectory(workingFolder.isEmpty() ? FFolder->path() : workingFolder);
    probe.start(InFolder(Probe), arguments);
    // After a minute the probe is killed and waited for, and one line naming that is returned, so
    // the caller's comparison fails with it instead of hanging.
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        return {QStringLiteral("probe did not end")};
    }
    // Each printed line is one entry; blank lines are dropped.
    return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void TestStartupUpdate::startupWithCurrentLauncher()
{
    // The server offers the probe itself, so the installed and offered versions are equal.
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_UPDATE_PROBE), Probe).isEmpty());
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_UPDATER_RECORD), ExternalUpdaterName).isEmpty());
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));

    // The probe reports the start-up update's result on one line; true means the launcher may go
    // on.
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("startup")}), QStringList{QStringLiteral("result true")});

    // Only the launcher is asked about: with the launcher current, the offered updater is never
    // checked or fetched.
    QCOMPARE(tap.Methods(), QStringList{QStringLiteral("UpdateCheck update_probe")});
    // The version the probe sent is its own stamped version.
    QCOMPARE(tap.Calls().first().Version, QStringLiteral("0.9.0.0"));
    QVERIFY(!QFile::exists(InFolder(ExternalUpdaterName)));
}

void TestStartupUpdate::startupHandsOverWhenOutOfDate_data()
{
    QTest::addColumn<bool>("updaterPresent");
    QTest::addColumn<QString>("updaterVersionSent");
    QTest::addColumn<bool>("updaterDownloaded");
    // The updater placed is the record program, so the version sent is its own and it is not
    // fetched.
    QTest::newRow("updater current") << true << "1.0.0.0" << false;
    // With no local updater an empty version is sent and the offered one is downloaded.
    QTest::newRow("updater missing") << false << "" << true;
}

void TestStartupUpdate::startupHandsOverWhenOutOfDate()
{
    QFETCH(bool, updaterPresent);
    QFETCH(QString, updaterVersionSent);
    QFETCH(bool, updaterDownloaded);
    // Any file of a higher version stands for the newer launcher.
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_UPDATER_RECORD), Probe).isEmpty());
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_UPDATER_RECORD), ExternalUpdaterName).isEmpty());
    // The same file as the offered updater, so it counts as current.
    if (updaterPresent)
        QVERIFY(Place(QStringLiteral(VELMORA_UPDATER_RECORD), ExternalUpdaterName));
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));

    // No message: the hand-over is not an error.
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("startup")}), QStringList{QStringLiteral("result false")});

    const QList<TUpdateCall> calls = tap.Calls();
    // The launcher question comes first, then the question about the updater.
    QVERIFY(calls.size() >= 2);
    QCOMPARE(tap.Methods().mid(0, 2),
             (QStringList{QStringLiteral("UpdateCheck update_probe"), QStringLiteral("UpdateCheck UpdateCln.exe")}));
    // The second call carries the local updater's version, or nothing when it is missing.
    QCOMPARE(calls.at(1).Version, updaterVersionSent);
    QCOMPARE(tap.Methods().contains(QStringLiteral("UpdateChunk UpdateCln.exe")), updaterDownloaded);
    // Either way the folder ends with the offered updater's bytes.
    QVERIFY(ReadAll(InFolder(ExternalUpdaterName)) == ReadAll(QStringLiteral(VELMORA_UPDATER_RECORD)));

    // The updater was started with the update endpoint, one blank and the launcher's file name.
    const QString record = InFolder(QStringLiteral("UpdateCln.args"));
    // The updater runs on its own after the probe ends, so its argument record may appear later;
    // up to 20 seconds are allowed.
    QVERIFY(QTest::qWaitFor([&record] { return QFile::exists(record); }, 20000));
    // The blank argument line is dropped by the split, leaving the endpoint and the launcher's
    // name.
    QCOMPARE(QString::fromUtf8(ReadAll(record)).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{UpdateEndpoint(tap.BaseUrl()), Probe}));
}

void TestStartupUpdate::startupServerDownShowsMessageOnce()
{
    // Connecting to a closed port fails at once, standing for a server that is down.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
    // The probe prints each message as one line, writing its newlines as backslash-n; the expected
    // line is built the same way.
    const QString message =
        QStringLiteral("message ") + QString(StartupUpdateErrorMessage).replace(u'\n', QLatin1String("\\n"));
    // Exactly one message line before the result shows the message is given once.
    QCOMPARE(RunProbe(base, {QStringLiteral("startup")}), (QStringList{message, QStringLiteral("result false")}));
}

void TestStartupUpdate::cardLibraries_data()
{
    QTest::addColumn<QString>("hiSecure");
    QTest::addColumn<QString>("pkcs11");
    QTest::addColumn<QStringList>("requests");
    const QString v7060 = QStringLiteral(VELMORA_FIXTURE_7_0_6_0);
    const QString v7070 = QStringLiteral(VELMORA_FIXTURE_7_0_7_0);
    const QString v9000 = QStringLiteral(VELMORA_FIXTURE_9_0_0_0);
    const QString vPkcs = QStringLiteral(VELMORA_FIXTURE_3_0_1_41495);
    const QStringList hiSecure{QStringLiteral("UpdateSize HiSecure.dll"), QStringLiteral("UpdateChunk HiSecure.dll")};
    const QStringList pkcs11{QStringLiteral("UpdateSize HiCOSPKCS11.dll"),
                             QStringLiteral("UpdateChunk HiCOSPKCS11.dll")};
    QTest::newRow("both at the required versions") << v7070 << vPkcs << QStringList();
    // Below the required version, so only HiSecure.dll is sized and fetched.
    QTest::newRow("HiSecure.dll older") << v7060 << vPkcs << hiSecure;
    QTest::newRow("HiCOSPKCS11.dll missing") << v7070 << QString() << pkcs11;
    // A version above the required one is kept, not replaced by the lower one offered.
    QTest::newRow("HiSecure.dll newer than required") << v9000 << vPkcs << QStringList();
    // Both fetched, HiSecure.dll first.
    QTest::newRow("both missing") << QString() << QString() << hiSecure + pkcs11;
}

void TestStartupUpdate::cardLibraries()
{
    QFETCH(QString, hiSecure);
    QFETCH(QString, pkcs11);
    QFETCH(QStringList, requests);
    // The returned path of the served copy gives the bytes a download must produce.
    const QString offeredSecure = FServer.CopyToUpdateDir(QStringLiteral(VELMORA_FIXTURE_7_0_7_0), "HiSecure.dll");
    const QString offeredPkcs = FServer.CopyToUpdateDir(QStringLiteral(VELMORA_FIXTURE_3_0_1_41495), "HiCOSPKCS11.dll");
    QVERIFY(!offeredSecure.isEmpty() && !offeredPkcs.isEmpty());
    // An empty fixture in a row means the library is missing from the program folder.
    if (!hiSecure.isEmpty())
        QVERIFY(Place(hiSecure, QStringLiteral("HiSecure.dll")));
    if (!pkcs11.isEmpty())
        QVERIFY(Place(pkcs11, QStringLiteral("HiCOSPKCS11.dll")));
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));

    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("cards")}), QStringList{QStringLiteral("done")});

    // Never asked whether out of date: the required version decides.
    QCOMPARE(tap.Methods(), requests);
    // A library is expected to hold the offered bytes when the row asks for its download, and its
    // local bytes otherwise.
    const auto expected = [&requests](const QString& name, const QString& offered, const QString& local) {
        return ReadAll(requests.contains(QStringLiteral("UpdateChunk ") + name) ? offered : local);
    };
    QVERIFY(ReadAll(InFolder(QStringLiteral("HiSecure.dll"))) == expected("HiSecure.dll", offeredSecure, hiSecure));
    QVERIFY(ReadAll(InFolder(QStringLiteral("HiCOSPKCS11.dll"))) == expected("HiCOSPKCS11.dll", offeredPkcs, pkcs11));
}

void TestStartupUpdate::bareNamesInProgramFolder_data()
{
    // Where the older copy of the client sits: the program folder or the folder the probe is run
    // from.
    QTest::addColumn<QString>("staleIn"); // "program" or "working"
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("stale client in the program folder") << "program" << true;
    QTest::newRow("stale client in the working folder") << "working" << false;
}

// A launcher started from another folder: the card libraries and the client
// are fetched into its program folder, and the client started is that one.
void TestStartupUpdate::bareNamesInProgramFolder()
{
    QFETCH(QString, staleIn);
    QFETCH(bool, downloaded);
    const QString client = QStringLiteral("TAVOSafeCln.exe");
    // The client offered records its command line beside itself.
    const QString offered = FServer.CopyToUpdateDir(QStringLiteral(VELMORA_UPDATER_RECORD), client);
    QVERIFY(!offered.isEmpty());
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_FIXTURE_7_0_7_0), "HiSecure.dll").isEmpty());
    QVERIFY(!FServer.CopyToUpdateDir(QStringLiteral(VELMORA_FIXTURE_3_0_1_41495), "HiCOSPKCS11.dll").isEmpty());
    QTemporaryDir working;
    const QDir work(working.path());
    // The stale copy is an older program that records nothing.
    const QString stale = QStringLiteral(VELMORA_UPDATE_PROBE);
    // The stale client in the program folder must be replaced by a download.
    if (staleIn == u"program")
        QVERIFY(Place(stale, client));
    else
        QVERIFY(Place(offered, client) && QFile::copy(stale, work.filePath(client)));
    TUpdateTap tap(TUpdateTap::PassTo(FServer.BaseUrl()));

    // Run from the working folder, so bare names that resolved against the working folder would
    // pick the stale copy.
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("client"), client}, working.path()),
             QStringList{QStringLiteral("started")});
    QCOMPARE(tap.Methods().contains(QStringLiteral("UpdateChunk ") + client), downloaded);
    QVERIFY(ReadAll(InFolder(client)) == ReadAll(offered));
    const QString record = InFolder(QStringLiteral("UpdateCln.args"));
    QVERIFY2(QTest::qWaitFor([&record] { return QFile::exists(record); }, 20000),
             "the client of the program folder did not run");
    // Only the record program writes this record, and the stale probe records nothing, so this
    // line shows the program folder's client ran and was given "from-probe".
    QCOMPARE(QString::fromUtf8(ReadAll(record)).trimmed(), QStringLiteral("from-probe"));
    // The card libraries also land in the program folder when the probe runs from elsewhere.
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("cards")}, working.path()), QStringList{QStringLiteral("done")});
    QVERIFY(ReadAll(InFolder(QStringLiteral("HiSecure.dll"))) == ReadAll(QStringLiteral(VELMORA_FIXTURE_7_0_7_0)));
    // Nothing was fetched into the working folder.
    QCOMPARE(work.entryList(QDir::Files), staleIn == u"working" ? QStringList{client} : QStringList());

    // The next login finds everything current: one question, no download.
    tap.ClearCalls();
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("client"), client}, working.path()),
             QStringList{QStringLiteral("started")});
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("cards")}, working.path()), QStringList{QStringLiteral("done")});
    // The card libraries are already at their required versions, so they cause no request at all.
    QCOMPARE(tap.Methods(), QStringList{QStringLiteral("UpdateCheck ") + client});
}

void TestStartupUpdate::selfUpdateRoundTrip()
{
    // An older launcher in its folder; the server offers the current launcher and updater.
    QVERIFY(Place(QStringLiteral(VELMORA_OLD_LAUNCHER), Launcher));
    // The old launcher fixture is stamped 0.9.0.0.
    QCOMPARE(FileVersionText(InFolder(Launcher)), QStringLiteral("0.9.0.0"));
    // The server offers the launcher and updater of this build.
    QVERIFY(!FServer.CopyToUpdateDir(BinPath(Launcher)).isEmpty());
    QVERIFY(!FServer.CopyToUpdateDir(BinPath(ExternalUpdaterName)).isEmpty());
    const QString current = FileVersionText(BinPath(Launcher));
    // The round trip only means something if the offered launcher is really newer.
    QVERIFY(IsNewerVersion(current, QStringLiteral("0.9.0.0")));

    QProcess old;
    old.setProcessEnvironment(Environment(FServer.BaseUrl()));
    old.setWorkingDirectory(FFolder->path());
    // Both output channels are merged into one, so the old launcher never blocks writing to an
    // unread error pipe.
    old.setProcessChannelMode(QProcess::MergedChannels);
    old.start(InFolder(Launcher), {});
    // The old launcher hands over and ends by itself, without a message.
    QVERIFY2(old.waitForFinished(60000), "the old launcher did not end");
    // Exit code 0: the hand-over ends the old launcher normally.
    QCOMPARE(old.exitCode(), 0);

    // The updater puts the current launcher in place and starts it from its folder.
    QVERIFY2(QTest::qWaitFor([this] { return !ProcessesRunning(InFolder(Launcher)).isEmpty(); }, 60000),
             "the new launcher does not run");
    const QList<qint64> running = ProcessesRunning(InFolder(Launcher));
    // Exactly one new launcher is running, not several.
    QCOMPARE(running.size(), 1);
    QCOMPARE(FileVersionText(InFolder(Launcher)), current);
    QVERIFY(ReadAll(InFolder(Launcher)) == ReadAll(BinPath(Launcher)));
    // The new launcher's working directory is the program folder, compared by resolved path.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(running.first())).symLinkTarget(),
             QFileInfo(FFolder->path()).canonicalFilePath());
    // The updater is expected to end by itself once the launcher is in place.
    QVERIFY(QTest::qWaitFor([this] { return ProcessesRunning(InFolder(ExternalUpdaterName)).isEmpty(); }, 30000));
    // Nothing half-written is left beside it.
    QStringList files = QDir(FFolder->path()).entryList(QDir::Files);
    // Both lists are sorted so only their contents are compared.
    files.sort();
    // The updater fetched by the old launcher stays beside the launcher and probe.
    QStringList expected{Launcher, ExternalUpdaterName, Probe};
    expected.sort();
    QCOMPARE(files, expected);
}

void TestStartupUpdate::updaterFailureKeepsOldLauncher_data()
{
    QTest::addColumn<QString>("failure");
    // A piece of text the updater's error output must contain for that failure.
    QTest::addColumn<QString>("cause");
    // With the server down the error is expected to name the loopback address.
    QTest::newRow("server down") << "server down"
                                 << "127.0.0.1";
    QTest::newRow("launcher not offered") << "not offered"
                                          << "not offered";
    QTest::newRow("launcher still running") << "running"
                                            << "still running";
    QTest::newRow("not an update endpoint") << "bad endpoint"
                                            << "not an update endpoint";
    QTest::newRow("name with a folder") << "bad name"
                                        << "not a bare file name";
    QTest::newRow("still out of date after the update") << "still newer"
                                                        << "still offers a newer";
}

void TestStartupUpdate::updaterFailureKeepsOldLauncher()
{
    QFETCH(QString, failure);
    QFETCH(QString, cause);
    // The real updater of this build, against an old launcher it should fail to replace.
    QVERIFY(Place(BinPath(ExternalUpdaterName), ExternalUpdaterName));
    QVERIFY(Place(QStringLiteral(VELMORA_OLD_LAUNCHER), Launcher));
    // The launcher's bytes before the run; every failure must leave them unchanged.
    const QByteArray old = ReadAll(InFolder(Launcher));

    QString base = FServer.BaseUrl();
    QString name = Launcher;
    std::unique_ptr<TUpdateTap> tap;
    std::unique_ptr<TInstanceGuard> holder;
    if (failure == u"server down")
        base = QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
    if (failure == u"bad name")
        name = QStringLiteral("../") + Launcher;
    if (failure == u"still newer") {
        // A service that always says newer would send the updater and the
        // launcher round for ever. It serves the old launcher again.
        const QByteArray newer = ReadAll(QStringLiteral(VELMORA_OLD_LAUNCHER));
        tap = std::make_unique<TUpdateTap>(
            TUpdateTap::Scripted({.Check = true, .Size = qint32(newer.size()), .Chunk = [newer](qint32 start) {
                                      // Pieces of 102400 bytes; a next StartPos of 0 marks the
                                      // last piece. For a 250000-byte file: 0 gives next 102400,
                                      // 102400 gives 204800, and 204800 gives the last 45200 bytes
                                      // with next 250000, which is not below the size, so 0.
                                      const QByteArray piece = newer.mid(start, 102400);
                                      const qint32 next = start + qint32(piece.size());
                                      return std::pair{piece, next >= newer.size() ? 0 : next};
                                  }}));
        base = tap->BaseUrl();
    }
    if (failure == u"running") {
        // The launcher's lock, held as a running launcher holds it.
        qputenv("XDG_RUNTIME_DIR", FRuntime.toUtf8());
        qputenv("XDG_SESSION_ID", FSession.toUtf8());
        // The lock is named after the launcher's path, the one a running launcher would hold.
        holder = std::make_unique<TInstanceGuard>(DefaultApplicationTitle(InFolder(Launcher)));
        QVERIFY(holder->TryAcquire());
    }
    // A path other than the update endpoint, for the updater to refuse.
    const QString endpoint = failure == u"bad endpoint" ? base + QStringLiteral("/other") : UpdateEndpoint(base);

    QProcess updater;
    QProcessEnvironment environment = Environment(base);
    environment.insert(QStringLiteral("VELMORA_UPDATER_WAIT_MS"), QStringLiteral("300"));
    updater.setProcessEnvironment(environment);
    // The endpoint and the launcher's name, in the order a launcher hands them over.
    updater.start(InFolder(ExternalUpdaterName), {endpoint, name});
    QVERIFY(updater.waitForFinished(60000));
    // Each row is a failure, reported with exit code 1.
    QCOMPARE(updater.exitCode(), 1);
    const QString errors = QString::fromUtf8(updater.readAllStandardError());
    QVERIFY2(errors.contains(cause), qPrintable(errors));
    QVERIFY(ReadAll(InFolder(Launcher)) == old);
    // The updater did not start the launcher after failing.
    QVERIFY(ProcessesRunning(InFolder(Launcher)).isEmpty());
}

void TestStartupUpdate::killMidDownloadKeepsOldFile()
{
    const QString name = QStringLiteral("TAVOSafeCln.exe");
    // Two million bytes, well over the five pieces let through.
    QByteArray content(2000000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 31 + i / 4093) & 0xff);
    // Served directly from these bytes, not from a fixture file.
    QVERIFY(!FServer.AddUpdateFile(name, content).isEmpty());
    QFile old(InFolder(name));
    // Ten bytes, the length of "old client".
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old client") == 10);
    old.close();
    // Only the client and the probe may be in the folder, before and after.
    const QStringList files{name, Probe};
    const auto filesInFolder = [this] {
        // Hidden files are listed too, so a leftover temporary file would show; .runtime is a
        // folder and is not listed.
        QStringList names = QDir(FFolder->path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    // Pieces from the fifth on are held until the test lets them go.
    const qint32 heldFrom = 5 * 102400;
    std::atomic<bool> hold{true};
    // The handler runs on the tap's own thread, so its blocking holds the probe's request open
    // without stopping this test.
    TUpdateTap tap([pass = TUpdateTap::PassTo(FServer.BaseUrl()), &hold, heldFrom](const TUpdateCall& call,
                                                                                   const QByteArray& request) {
        // Calls without a StartPos carry -1 and are never held; a held call is checked every 10
        // ms.
        while (hold && call.StartPos >= heldFrom)
            QThread::msleep(10);
        return pass(call, request);
    });
    // Released before the tap stops, whatever happens here.
    const auto release = qScopeGuard([&hold] { hold = false; });

    QProcess probe;
    probe.setProcessEnvironment(Environment(tap.BaseUrl()));
    probe.setWorkingDirectory(FFolder->path());
    probe.start(InFolder(Probe), {QStringLiteral("fromserver"), name});
    // True once any held piece has been asked for, while its answer is still blocked.
    const auto heldAsked = [&tap, heldFrom] {
        for (const TUpdateCall& call : tap.Calls())
            if (call.StartPos >= heldFrom)
                return true;
        return false;
    };
    // The first pieces are written, the next ones asked for: killed mid-download.
    QTRY_VERIFY_WITH_TIMEOUT(heldAsked(), 30000);
    // The kill leaves the download unfinished with the first pieces already written.
    probe.kill();
    QVERIFY(probe.waitForFinished(10000));
    // A killed process counts as a crash, not a normal exit.
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QCOMPARE(ReadAll(InFolder(name)), QByteArray("old client"));
    QCOMPARE(filesInFolder(), files);

    // The next run is not disturbed by anything the killed one left.
    hold = false;
    QCOMPARE(RunProbe(tap.BaseUrl(), {QStringLiteral("fromserver"), name}), QStringList{QStringLiteral("done")});
    // The full content arrives intact, untouched by what the killed run left behind.
    QVERIFY(ReadAll(InFolder(name)) == content);
    QCOMPARE(filesInFolder(), files);
}

QTEST_MAIN(TestStartupUpdate)
#include "tst_StartupUpdate.moc"
