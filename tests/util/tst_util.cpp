/*
 * Tests the text helpers RemoveChars and WrapText, GUID creation, and ShellRun, which starts a
 * program with a parameter line. The ShellRun tests start helper programs named by build macros.
 * One helper writes the arguments it received to a file, and another writes its pid and then waits
 * for a release file. Each run's files get a GUID name in FTemp, so the files cannot clash. After
 * each run the test waits until HasChildProcesses is false, so every started child must have ended
 * and been reaped.
 */
#include "tests/testsupport/ChildProcesses.h"
#include "tests/testsupport/TestFiles.h"
#include "util/uCmd.h"
#include "util/uGuid.h"
#include "util/uStr.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <unistd.h>

class TestUtil : public QObject
{
    Q_OBJECT
private slots:
    void removeChars_data();
    void removeChars();
    void removeCharsLeavesSharedCopies();
    void guidTextsAndNames();
    void wrapText_data();
    void wrapText();
    void shellRunRefusesWhatCannotRun_data();
    void shellRunRefusesWhatCannotRun();
    void shellRunPassesArguments_data();
    void shellRunPassesArguments();
    void shellRunFindsBareNameInCurrentFolder();
    void shellRunPassesOnlyStandardHandles();

private:
    // Runs the helper through ShellRun and answers the arguments it received.
    QStringList RunHelper(const QString& program, const QString& parameters);
    // Shared by every test in the object; GUID-named files inside it keep the runs apart.
    QTemporaryDir FTemp;
};

void TestUtil::removeChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text") << ""
                                << "-{}"
                                << "";
    QTest::newRow("only members") << "{-}--}"
                                  << "-{}"
                                  << "";
    QTest::newRow("GUID text") << "{0A1B2C3D-0000-4000-8000-00000000ABCD}"
                               << "-{}"
                               << "0A1B2C3D000040008000"
                                  "00000000ABCD";
    // Characters not in the set stay, whatever their width.
    QTest::newRow("ideographs kept") << "中-文{"
                                     << "-{"
                                     << "中文";
    // Only codes up to 255 can be members: U+012D shares its low byte with "-".
    QTest::newRow("code above 255 kept") << QStringView(u"a\u012Db-").toString() << "-"
                                         << QStringView(u"a\u012Db").toString();
    // 255 is the highest code that can still be a member.
    QTest::newRow("code 255 removable") << QStringView(u"x\u00FFy").toString() << QString(QChar(0xFF)) << "xy";
    QTest::newRow("empty set") << "a-b"
                               << ""
                               << "a-b";
}

void TestUtil::removeChars()
{
    QFETCH(QString, text);
    QFETCH(QString, set);
    QFETCH(QString, expected);
    // The set is built from the code of each character in the row's set text; RemoveChars then
    // edits the text in place.
    TCharSet chars;
    for (const QChar c : set)
        chars.Include(c.unicode());
    RemoveChars(text, chars);
    QCOMPARE(text, expected);
}

void TestUtil::removeCharsLeavesSharedCopies()
{
    QString text = QStringLiteral("a-b-c");
    // The copy shares its data with text, so the in-place edit must leave the copy untouched.
    const QString shared = text;
    RemoveChars(text, TCharSet{u'-'});
    QCOMPARE(text, QStringLiteral("abc"));
    QCOMPARE(shared, QStringLiteral("a-b-c"));
}

void TestUtil::guidTextsAndNames()
{
    const QRegularExpression textForm(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    // The name form is the same 32 hex digits without braces or dashes.
    const QRegularExpression nameForm(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString text = NewGuidText();
        QVERIFY2(textForm.match(text).hasMatch(), qPrintable(text));
        const QString name = NewGuidName();
        QVERIFY2(nameForm.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    // 200 different names out of 200 draws means no repeats.
    QCOMPARE(names.size(), 200);
    TGUID guid;
    // NewGuid is expected to return 0.
    QCOMPARE(NewGuid(guid), 0);
}

void TestUtil::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << 3 << "";
    QTest::newRow("plain wrap") << "abcdefg" << 3 << "abc\ndef\ng";
    // The line feed takes one place on the line it opens: in "ab\ncdef" at width 3, the count is
    // LF=1, c=2, d=3, then a break, then "ef".
    QTest::newRow("line feed counts as a character") << "ab\ncdef" << 3 << "ab\ncd\nef";
    QTest::newRow("CR LF as LF") << "ab\r\ncdef" << 3 << "ab\ncd\nef";
    QTest::newRow("lone CR dropped") << "a\rb" << 3 << "ab";
    // A line feed right after a full line takes the place of the wrap break rather than adding an
    // empty line.
    QTest::newRow("full line then LF: one break") << "abc\ndef" << 3 << "abc\nde\nf";
    QTest::newRow("full line then CR LF") << "abc\r\n" << 3 << "abc\n";
    QTest::newRow("empty lines kept") << "\n\n" << 3 << "\n\n";
    // Width counts characters, not display width.
    QTest::newRow("wide characters by count") << "中文字元" << 2 << "中文\n字元";
    QTest::newRow("width 1") << "ab" << 1 << "a\nb";
}

void TestUtil::wrapText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(WrapText(text, width), expected);
}

void TestUtil::shellRunRefusesWhatCannotRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing path") << QStringLiteral("/no/such/folder/TAVOSafeCln.exe");
    QTest::newRow("missing bare name") << QStringLiteral("no-such-program-velmora.exe");
    QTest::newRow("not executable") << QStringLiteral(VELMORA_TEST_DATA_DIR "/CMakeLists.txt");
    QTest::newRow("a folder") << QStringLiteral(VELMORA_TEST_DATA_DIR);
    QTest::newRow("no name") << QString();
}

void TestUtil::shellRunRefusesWhatCannotRun()
{
    QFETCH(QString, file);
    // No child may exist before the call or after it, so a refused start must not leave a process
    // behind.
    QVERIFY(!HasChildProcesses());
    QVERIFY(!ShellRun(file, QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}")));
    QVERIFY(!HasChildProcesses());
}

QStringList TestUtil::RunHelper(const QString& program, const QString& parameters)
{
    // A fresh GUID name keeps a late file from an earlier run from being read as this run's
    // answer.
    const QString out = FTemp.filePath(QStringLiteral("argv-%1").arg(NewGuidName()));
    // The output path goes first and in quotes, so a path with spaces stays one argument; the
    // helper writes only the arguments after it.
    if (!ShellRun(program, QStringLiteral("\"%1\" %2").arg(out, parameters)))
        return {QStringLiteral("<not started>")};
    // The helper writes under a temporary name and then renames the file, so once the file exists
    // it is complete.
    if (!QTest::qWaitFor([&] { return QFile::exists(out); }, 10000))
        return {QStringLiteral("<no answer>")};
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList arguments;
    // Every argument ends in a NUL, so the split leaves one empty part at the end, which the loop
    // skips: "a\0b\0" gives "a", "b" and "", so two arguments; an empty file gives no arguments.
    const QList<QByteArray> parts = file.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        arguments << QString::fromUtf8(parts.at(i));
    return arguments;
}

void TestUtil::shellRunPassesArguments_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("session GUID") << "{0A1B2C3D-0000-4000-8000-00000000ABCD}"
                                  << QStringList{"{0A1B2C3D-0000-4000-8000-00000000ABCD}"};
    QTest::newRow("none") << "" << QStringList();
    // Quotes group "a b", a backslash before a quote keeps the quote in c"d, and $HOME;ls and `x`
    // arrive unchanged.
    QTest::newRow("quoted, escaped, wide")
        << "\"a b\" c\\\"d 中文 $HOME;ls `x`" << QStringList{"a b", "c\"d", "中文", "$HOME;ls", "`x`"};
}

// The started program gets the Windows-rule arguments, no shell sees them, and
// once it has ended it is reaped.
void TestUtil::shellRunPassesArguments()
{
    QFETCH(QString, parameters);
    QFETCH(QStringList, arguments);
    QCOMPARE(RunHelper(QStringLiteral(VELMORA_ARGV_DUMP), parameters), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(!HasChildProcesses(), 10000);
}

void TestUtil::shellRunFindsBareNameInCurrentFolder()
{
    QTemporaryDir folder;
    const QString name = QStringLiteral("velmora-client-helper.exe");
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_ARGV_DUMP), folder.filePath(name)));
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QStringList received = RunHelper(name, QStringLiteral("x"));
    // Restored before comparing, so a failure does not leave the working folder changed.
    QDir::setCurrent(saved);
    QCOMPARE(received, QStringList{QStringLiteral("x")});
    QTRY_VERIFY_WITH_TIMEOUT(!HasChildProcesses(), 10000);
}

// A started client must not hold the launcher's sockets (a server would then
// see the connection live on) or any other handle it has open.
void TestUtil::shellRunPassesOnlyStandardHandles()
{
    // A socket and a pipe that a plain start would pass on: neither is closed on exec.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set to -1 so the guard has defined values to close if pipe fails.
    int pipeEnds[2] = {-1, -1};
    QVERIFY(sock >= 0 && ::pipe(pipeEnds) == 0);
    // Closes all three on every exit, including a failed QVERIFY.
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : {sock, pipeEnds[0], pipeEnds[1]})
            ::close(fd);
    });
    const QString pidFile = FTemp.filePath(QStringLiteral("pid-%1").arg(NewGuidName()));
    const QString releaseFile = pidFile + QStringLiteral(".release");
    // The helper writes its pid to the first file and then waits, at most 30 seconds, until the
    // second file exists.
    QVERIFY(ShellRun(QStringLiteral(VELMORA_HOLD_OPEN), QStringLiteral("\"%1\" \"%2\"").arg(pidFile, releaseFile)));
    const auto release = [&releaseFile] {
        QFile file(releaseFile);
        (void)file.open(QIODevice::WriteOnly);
    };
    // On an early return this still creates the release file, so the helper does not wait out its
    // full 30 seconds.
    const auto releaseOnFailure = qScopeGuard(release);
    QVERIFY(QTest::qWaitFor([&pidFile] { return QFile::exists(pidFile); }, 10000));

    // The pid is read from the helper's file to reach its descriptor folder under /proc.
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(QString::fromLatin1(ReadAll(pidFile).trimmed()));
    QStringList held;
    // System is included so that descriptor links to sockets and pipes, which are not regular
    // files, are listed too.
    for (const QFileInfo& entry : QDir(fdFolder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (entry.fileName().toInt() > STDERR_FILENO)
            held << entry.fileName() + QStringLiteral(" -> ") + entry.symLinkTarget();
    // Checked because a missing folder would also leave held empty and let the next check pass.
    QVERIFY2(QFileInfo::exists(fdFolder), qPrintable(fdFolder));
    QVERIFY2(held.isEmpty(), qPrintable(held.join(QStringLiteral(", "))));
    // Lets the helper end now, so the reaping check below can succeed.
    release();
    QTRY_VERIFY_WITH_TIMEOUT(!HasChildProcesses(), 10000);
}

QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
