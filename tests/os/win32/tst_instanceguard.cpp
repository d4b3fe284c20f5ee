#include "platform/os/InstanceGuard.h"

#include <QSignalSpy>
#include <QtTest>
#include <future>
#include <windows.h>

// The Windows guard within one process: the named mutex is found by name, so
// two guards here exclude each other exactly as two processes do.
class TestInstanceGuard : public QObject
{
    Q_OBJECT
private slots:
    void secondGuardAsksTheFirst();
    void theLockIsTheSessionsNamedMutex_data();
    void theLockIsTheSessionsNamedMutex();
    void namesAreSeparate();
    void releasedWhenTheHolderEnds();
    void holderWithoutChannelIsNotAnswered();
};

namespace {

bool MutexExists(const QString& name)
{
    HANDLE handle = ::OpenMutexW(SYNCHRONIZE, FALSE, name.toStdWString().c_str());
    if (!handle)
        return false;
    ::CloseHandle(handle);
    return true;
}

} // namespace

void TestInstanceGuard::secondGuardAsksTheFirst()
{
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    QSignalSpy requests(&first, &TInstanceGuard::ActivationRequested);
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    QVERIFY(second.ErrorText().isEmpty());
    // The request blocks its caller, as in a second copy; the first answers
    // from its event loop.
    auto answered = std::async(std::launch::async, [&second] { return second.RequestActivation(5000); });
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 5000);
    QVERIFY(
        QTest::qWaitFor([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
    QVERIFY(answered.get());
}

void TestInstanceGuard::theLockIsTheSessionsNamedMutex_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("mutex");
    QTest::newRow("program name") << "Tavologincln"
                                  << "Local\\Tavologincln";
    QTest::newRow("Chinese title") << "健保卡登入"
                                   << "Local\\健保卡登入";
    // A backslash would name a namespace; it and the escape sign are escaped.
    QTest::newRow("backslash") << "a\\b%"
                               << "Local\\a%5Cb%25";
}

void TestInstanceGuard::theLockIsTheSessionsNamedMutex()
{
    QFETCH(QString, instance);
    QFETCH(QString, mutex);
    QCOMPARE(TInstanceGuard::LockPath(instance), mutex);
    QVERIFY(!MutexExists(mutex));
    {
        TInstanceGuard guard(instance);
        QVERIFY(guard.TryAcquire());
        QVERIFY(MutexExists(mutex));
    }
    QVERIFY(!MutexExists(mutex));
}

void TestInstanceGuard::namesAreSeparate()
{
    TInstanceGuard first(QStringLiteral("Tavologincln"));
    QVERIFY(first.TryAcquire());
    TInstanceGuard other(QStringLiteral("Tavosafecln"));
    QVERIFY(other.TryAcquire());
    QVERIFY(TInstanceGuard::SocketName(QStringLiteral("Tavologincln")) !=
            TInstanceGuard::SocketName(QStringLiteral("Tavosafecln")));
}

void TestInstanceGuard::releasedWhenTheHolderEnds()
{
    auto first = std::make_unique<TInstanceGuard>(QStringLiteral("Tavologincln"));
    QVERIFY(first->TryAcquire());
    first.reset();
    TInstanceGuard next(QStringLiteral("Tavologincln"));
    QVERIFY(next.TryAcquire());
    // The new holder's channel answers, not a stale one.
    QSignalSpy requests(&next, &TInstanceGuard::ActivationRequested);
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    auto answered = std::async(std::launch::async, [&second] { return second.RequestActivation(5000); });
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 5000);
    QVERIFY(answered.get());
}

// A holder that listens on nothing (another program squatting the name): the
// request gives up after its time-out and reports no answer.
void TestInstanceGuard::holderWithoutChannelIsNotAnswered()
{
    HANDLE squatter = ::CreateMutexW(nullptr, FALSE, L"Local\\Tavologincln");
    QVERIFY(squatter);
    TInstanceGuard second(QStringLiteral("Tavologincln"));
    QVERIFY(!second.TryAcquire());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!second.RequestActivation(500));
    ::CloseHandle(squatter);
}

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
