// The temporary files of downloads that never ended: which names count as
// ours, and a download killed while it writes (under wine: its named
// temporary file stays behind until the next start removes it).
#include "update/UpdateDownload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateLeftovers : public QObject
{
    Q_OBJECT
private slots:
    void onlyOurPatternRemoved();
    void killedDownloadCleanedAtNextStart();
};

namespace {

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool Touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

void TestUpdateLeftovers::onlyOurPatternRemoved()
{
    QTemporaryDir folder;
    // The temporary file's name adds six letters (never a digit) to the target's.
    const QStringList ours{QStringLiteral("HiSecure.DLL.ZzqYyx"), QStringLiteral("TAVOSafeCln.exe.aHBkcL"),
                           QStringLiteral("健保卡.exe.abcdef")};
    QStringList others{QStringLiteral("TAVOSafeCln.exe"), QStringLiteral("TAVOSafeCln.exe.sig"),
                       QStringLiteral("notes.txt.aHBkcL"), QStringLiteral("TAVOSafeCln.exe.aHBkc"),
                       QStringLiteral("TAVOSafeCln.exe.aHBkcLd"), QStringLiteral("TAVOSafeCln.exe.a-Bkc3"),
                       QStringLiteral(".exe.aHBkcL"), QStringLiteral("HiSecure.dllx.aHBkcL"),
                       // An administrator's copies, not a download's.
                       QStringLiteral("TAVOSafeCln.exe.bak001"), QStringLiteral("HiSecure.dll.000000")};
#ifndef Q_OS_WIN
    // A name the pattern's end would take but for the line break after it.
    others << QStringLiteral("TAVOSafeCln.exe.aHBkcL\n");
#endif
    for (const QString& name : ours + others)
        QVERIFY2(Touch(QDir(folder.path()).filePath(name)), qPrintable(name));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.exe.aHBkcL")));

    QStringList removed = RemoveUpdateLeftovers(folder.path());
    removed.sort();
    QStringList expected = ours;
    expected.sort();
    QCOMPARE(removed, expected);
    QStringList kept = others;
    kept.sort();
    QCOMPARE(Listing(folder.path()), kept);
    QVERIFY(QFileInfo(QDir(folder.path()).filePath(QStringLiteral("folder.exe.aHBkcL"))).isDir());
}

void TestUpdateLeftovers::killedDownloadCleanedAtNextStart()
{
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(QStringLiteral("TAVOSafeCln.exe"));
    QVERIFY(Touch(target));
    QProcess writer;
    writer.start(QStringLiteral(VELMORA_LEFTOVER_WRITER), {target});
    QVERIFY(writer.waitForStarted(20000));
    QVERIFY(QTest::qWaitFor([&] { return writer.canReadLine() || writer.waitForReadyRead(100); }, 20000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("ready")); // "\r\n" on Windows
    // A download under way keeps its temporary file, in use.
    const QStringList whileRunning = Listing(folder.path());
    QCOMPARE(RemoveUpdateLeftovers(folder.path()), QStringList());
    writer.kill();
    QVERIFY(writer.waitForFinished(20000));

    const QStringList afterKill = Listing(folder.path());
#ifdef Q_OS_WIN
    // A named temporary file beside the target: what the next start removes.
    QCOMPARE(afterKill.size(), 2);
    QCOMPARE(whileRunning, afterKill);
    const QString leftover = afterKill.at(0) == u"TAVOSafeCln.exe" ? afterKill.at(1) : afterKill.at(0);
    QVERIFY2(leftover.startsWith(u"TAVOSafeCln.exe."), qPrintable(leftover));
    QCOMPARE(RemoveUpdateLeftovers(folder.path()), QStringList{leftover});
#else
    // Unnamed: nothing was ever there to leave.
    QCOMPARE(afterKill, QStringList{u"TAVOSafeCln.exe"_qs});
    QCOMPARE(RemoveUpdateLeftovers(folder.path()), QStringList());
#endif
    QCOMPARE(Listing(folder.path()), QStringList{u"TAVOSafeCln.exe"_qs});
    QCOMPARE(QFileInfo(target).size(), 1);
}

QTEST_GUILESS_MAIN(TestUpdateLeftovers)
#include "tst_UpdateLeftovers.moc"
