// The update client of the Windows build against a Linux velmora-server on
// loopback: signed files fetched in pieces, checked with the build's Ed25519
// backend and put in place over the old file. scripts/wine-tests.sh starts the
// server and prepares its update folder with the Linux signer:
//   VELMORA_TEST_SERVER_URL   the server's base address
//   VELMORA_TEST_UPDATE_DIR   its update folder (the expected bytes)
//   VELMORA_TEST_UPDATE_KEY   the signer's public key
#include "update/UpdateDownload.h"
#include "update/UpdateSignature.h"
#include "update/ui/uAutoUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestRemoteUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signedUpdate_data();
    void signedUpdate();
    void wrongKeyRefusesAll();

private:
    QString FUrl;
    QDir FServed;
};

void TestRemoteUpdate::initTestCase()
{
    FUrl = qEnvironmentVariable("VELMORA_TEST_SERVER_URL");
    FServed = QDir(qEnvironmentVariable("VELMORA_TEST_UPDATE_DIR"));
    QVERIFY2(!FUrl.isEmpty() && FServed.exists() && qEnvironmentVariableIsSet("VELMORA_TEST_UPDATE_KEY"),
             "needs the server scripts/wine-tests.sh starts");
    qputenv("VELMORA_UPDATE_KEY", qgetenv("VELMORA_TEST_UPDATE_KEY"));
    QCOMPARE(TrustedUpdateKey().size(), UpdateKeyBytes);
}

void TestRemoteUpdate::signedUpdate_data()
{
    // What the served file is (see scripts/wine-tests.sh) and whether it may replace the old one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("signed, one piece") << "small.dll" << true;
    QTest::newRow("signed, many pieces in flight") << "large.dll" << true;
    QTest::newRow("changed after signing") << "changed.dll" << false;
    QTest::newRow("no signature") << "unsigned.dll" << false;
    QTest::newRow("signed under another name") << "renamed.dll" << false;
}

void TestRemoteUpdate::signedUpdate()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QByteArray served = ReadFile(FServed.filePath(name));
    QVERIFY(!served.isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    const QByteArray old("the installed copy");
    QVERIFY(WriteFile(target, old));

    TAutoUpdateProgress update(FUrl);
    if (accepted) {
        try {
            update.UpdateFile(target);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(ReadFile(target), served);
    } else {
        QVERIFY_THROWS_EXCEPTION(EUpdateError, update.UpdateFile(target));
        QCOMPARE(ReadFile(target), old);
    }
    // Nothing left beside the target: no temporary file, no second copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
}

void TestRemoteUpdate::wrongKeyRefusesAll()
{
    // A key the signer never used: even the good file is refused.
    QByteArray key = qgetenv("VELMORA_TEST_UPDATE_KEY");
    key[0] = key[0] == '0' ? '1' : '0';
    qputenv("VELMORA_UPDATE_KEY", key);
    QTemporaryDir dir;
    TAutoUpdateProgress update(FUrl);
    QVERIFY_THROWS_EXCEPTION(EUpdateError, update.UpdateFile(dir.filePath(QStringLiteral("small.dll"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("small.dll"))));
    qputenv("VELMORA_UPDATE_KEY", qgetenv("VELMORA_TEST_UPDATE_KEY"));
}

QTEST_MAIN(TestRemoteUpdate)
#include "tst_RemoteUpdate.moc"
