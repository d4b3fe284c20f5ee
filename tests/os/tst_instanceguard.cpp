#include "platform/os/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

// The guard within one process: the lock belongs to the open file, so two
// guards here exclude each other exactly as two processes do.
class TestInstanceGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondGuardAsksTheFirst();
    void namesAndSessionsAreSeparate();
    void releasedWhenTheHolderEnds();
    void holderWithoutChannelIsNotAnswered();
    void brokenChannelDoesNotStopTheFirst();
    void runtimeFolderMustBePrivate();

private:
    std::unique_ptr<QTemporaryDir> FRuntime;
    QByteArray FSavedRuntime;
    QByteArray FSavedSession;
};

void TestInstanceGuard::init()
{
    FSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
    FSavedSession = qgetenv("XDG_SESSION_ID");
    FRuntime = std::make_unique<QTemporaryDir>();
    QVERIFY(FRuntime->isValid());
    QFile::setPermissions(FRuntime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime->path()));
    qputenv("XDG_SESSION_ID", "test-session");
}

void TestInstanceGuard::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", FSavedRuntime);
    qputenv("XDG_SESSION_ID", FSavedSession);
    FRuntime.reset();
}

void TestInstanceGuard::secondGuardAsksTheFirst()
{
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    QSignalSpy requests(&first, &TInstanceGuard::ActivationRequested);
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    // The request blocks its caller, as in a second copy; the first answers
    // from this thread's event loop.
    auto answered = std::async(std::launch::async, [&second] { return second.RequestActivation(10000); });
    QTRY_COMPARE(requests.count(), 1);
    QVERIFY(answered.get());
    QVERIFY(QFileInfo(TInstanceGuard::LockPath(QStringLiteral("Tavologincln"))).path() == FRuntime->path());
}

void TestInstanceGuard::namesAndSessionsAreSeparate()
{
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    TInstanceGuard otherName(QStringLiteral("Tavosafecln"));
    QVERIFY(otherName.TryAcquire());
    // Names are compared exactly: another case is another name.
    TInstanceGuard otherCase(QStringLiteral("TavoLoginCln"));
    QVERIFY(otherCase.TryAcquire());
    // Names that would be awkward in a file name still map to their own file.
    TInstanceGuard odd(QStringLiteral("a/b %2F 中"));
    QVERIFY(odd.TryAcquire());
    TInstanceGuard oddTwin(QStringLiteral("a%2Fb %2F 中"));
    QVERIFY(oddTwin.TryAcquire());
    qputenv("XDG_SESSION_ID", "another-session");
    TInstanceGuard otherSession(QStringLiteral("Tavologincln"));
    QVERIFY(otherSession.TryAcquire());
}

void TestInstanceGuard::releasedWhenTheHolderEnds()
{
    auto first = std::make_unique<TInstanceGuard>(QStringLiteral("Tavologincln"));
    QVERIFY(first->TryAcquire());
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    first.reset();
    QVERIFY(second.TryAcquire());
    QSignalSpy requests(&second, &TInstanceGuard::ActivationRequested);
    TInstanceGuard third(QStringLiteral("Tavologincln"));
    QVERIFY(!third.TryAcquire());
    auto answered = std::async(std::launch::async, [&third] { return third.RequestActivation(10000); });
    QTRY_COMPARE(requests.count(), 1);
    QVERIFY(answered.get());
}

void TestInstanceGuard::holderWithoutChannelIsNotAnswered()
{
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    QVERIFY(QFile::remove(TInstanceGuard::SocketName(QStringLiteral("Tavologincln"))));
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    QVERIFY(!second.RequestActivation(10000));
}

void TestInstanceGuard::brokenChannelDoesNotStopTheFirst()
{
    // Something that is not a socket, and cannot be removed, sits where the
    // socket should be.
    const QString socketPath = TInstanceGuard::SocketName(QStringLiteral("Tavologincln"));
    QVERIFY(QDir().mkpath(socketPath + QStringLiteral("/occupied")));
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    QVERIFY(!second.RequestActivation(10000));
}

void TestInstanceGuard::runtimeFolderMustBePrivate()
{
    // A runtime folder others may write to is not used; a private one of our
    // own is made instead.
    QTemporaryDir open;
    QFile::setPermissions(open.path(), QFile::Permissions(0x7777));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString lockPath = TInstanceGuard::LockPath(QStringLiteral("Tavologincln"));
    QVERIFY(!lockPath.isEmpty());
    const QFileInfo folder(QFileInfo(lockPath).path());
    QVERIFY2(folder.path() != open.path(), qPrintable(lockPath));
    QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(QFileInfo(TInstanceGuard::LockPath(QStringLiteral("Tavologincln"))).path(), folder.filePath());
    TInstanceGuard guard(QStringLiteral("Tavologincln"));
    QVERIFY(guard.TryAcquire());
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
