#include "platform/os/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <unistd.h>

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
    void fallbackFolderNoOneElseClaims();
    void fallbackNamesTheMachine();

private:
    std::unique_ptr<QTemporaryDir> FRuntime;
    std::unique_ptr<QTemporaryDir> FCache;
    QByteArray FSavedRuntime;
    QByteArray FSavedSession;
    QByteArray FSavedCache;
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
    // The user's cache folder, where a folder of our own goes without a runtime folder.
    FSavedCache = qgetenv("XDG_CACHE_HOME");
    FCache = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(FCache->path()));
}

void TestInstanceGuard::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", FSavedRuntime);
    qputenv("XDG_SESSION_ID", FSavedSession);
    if (FSavedCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", FSavedCache);
    FRuntime.reset();
    FCache.reset();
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

// Without a runtime folder, a folder that another user can make first (under
// /tmp) would keep the program from ever starting; ours is one no one else
// can claim, and when even that is not private the guard says why.
void TestInstanceGuard::fallbackFolderNoOneElseClaims()
{
    const QString shared = QStringLiteral("/tmp/velmora-%1").arg(::getuid());
    const QFileInfo before(shared);
    const bool existed = before.isDir();
    const QFile::Permissions mode = before.permissions();
    QVERIFY(existed || QDir().mkdir(shared));
    const auto restore = qScopeGuard([&] {
        if (existed)
            QFile::setPermissions(shared, mode);
        else
            QDir().rmdir(shared);
    });
    QFile::setPermissions(shared, QFile::Permissions(0x7777)); // as if another user had made it
    qunsetenv("XDG_RUNTIME_DIR");
    TInstanceGuard guard(QStringLiteral("Tavologincln"));
    QVERIFY2(guard.TryAcquire(), qPrintable(guard.ErrorText()));
    QVERIFY(!TInstanceGuard::LockPath(QStringLiteral("Tavologincln")).startsWith(shared));

    QTemporaryDir otherCache;
    const QString taken = otherCache.filePath(QStringLiteral("velmora"));
    QVERIFY(QDir().mkdir(taken));
    QFile::setPermissions(taken, QFile::Permissions(0x7777));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(otherCache.path()));
    TInstanceGuard refused(QStringLiteral("Other"));
    QVERIFY(!refused.TryAcquire());
    QVERIFY2(refused.ErrorText().contains(taken), qPrintable(refused.ErrorText()));
}

// The fallback folder is in the home, which machines may share: two machines
// with the same session name (the same DISPLAY, say) must not share a lock,
// or the second launcher would end at once. The runtime folder is the
// machine's own, and its names stay as they were.
void TestInstanceGuard::fallbackNamesTheMachine()
{
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(QSysInfo::machineHostName()));
    QVERIFY(!host.isEmpty());
    QCOMPARE(QFileInfo(TInstanceGuard::LockPath(QStringLiteral("Tavologincln"))).fileName(),
             QStringLiteral("velmora-Tavologincln-test-session.lock"));
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(QFileInfo(TInstanceGuard::LockPath(QStringLiteral("Tavologincln"))).fileName(),
             QStringLiteral("velmora-Tavologincln-%1-test-session.lock").arg(host));
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
