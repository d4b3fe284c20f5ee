/*
 * Tests three things: how dotted version texts are compared, how versions are read from files, and
 * the output of the command-line version tool. For the comparison, the exception class that
 * IsNewerVersion throws is recorded as the expected outcome. For reading, FileVersionText is tried
 * on fixture files, a text file and a missing file. Each data slot feeds rows to its test slot
 * through QFETCH, so a row name in a failure report points straight at the case.
 */
#include "platform/os/Process.h"
#include "platform/rtl/Exceptions.h"
#include "update/uFileVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString PeFixture(const QString& name)
{
    // Only joins the name onto the fixture folder fixed at build time; whether the file exists is
    // left to the caller.
    return QDir(QStringLiteral(VELMORA_PE_FIXTURE_DIR)).filePath(name);
}
} // namespace

class TestFileVersion : public QObject
{
    Q_OBJECT
private slots:
    void isNewerVersion_data();
    void isNewerVersion();
    void fileVersionText_data();
    void fileVersionText();
    void bareNameFromProgramFolder();
    void toolPrintsVersions();
};

void TestFileVersion::isNewerVersion_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // isNewerVersion turns both returns and the two caught exceptions into these same strings, so
    // one QCOMPARE checks every row.
    QTest::addColumn<QString>("outcome"); // "true", "false", or the error raised
    QTest::newRow("equal") << "7.0.7.0"
                           << "7.0.7.0"
                           << "false";
    QTest::newRow("build higher") << "7.0.7.0"
                                  << "7.0.6.9"
                                  << "true";
    // As texts "7" sorts after "10", but as numbers 7 < 10, so A is not newer.
    QTest::newRow("numbers not texts") << "7.0.7.0"
                                       << "7.0.10.0"
                                       << "false";
    QTest::newRow("five-digit build") << "3.0.1.41495"
                                      << "3.0.1.9999"
                                      << "true";
    // Together with "both empty" and "A has no first part", this pins that an empty B is older
    // than any version, while an empty A against a non-empty B throws EListError.
    QTest::newRow("against empty") << "7.0.7.0"
                                   << ""
                                   << "true";
    QTest::newRow("both empty") << ""
                                << ""
                                << "false";
    // Decided at 2 < 3 before the missing third part is reached, unlike "A has no third part",
    // where the first two parts tie and the lookup runs past the end.
    QTest::newRow("decided at the second part") << "1.2"
                                                << "1.3"
                                                << "false";
    // The first four parts tie, so the extra fifth part of A decides.
    QTest::newRow("fifth part only") << "1.0.0.0.5"
                                     << "1.0.0.0"
                                     << "true";
    // The row expects true although 01 and 1 are equal as numbers.
    QTest::newRow("written differently") << "1.0.0.01"
                                         << "1.0.0.1"
                                         << "true";
    QTest::newRow("A has no third part") << "1.2"
                                         << "1.2.0.0"
                                         << "EListError";
    QTest::newRow("A has no first part") << ""
                                         << "1.0.0.0"
                                         << "EListError";
    // A part that is not decimal, or is empty, throws EConvertError rather than EListError.
    QTest::newRow("not a decimal part") << "1.x.0.0"
                                        << "1.0.0.0"
                                        << "EConvertError";
    QTest::newRow("empty part") << "1..0.0"
                                << "1.0.0.0"
                                << "EConvertError";
    QTest::newRow("B has no fourth part") << "1.0.0.1"
                                          << "1.0.0"
                                          << "EListError";
}

void TestFileVersion::isNewerVersion()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, outcome);
    QString actual;
    try {
        // Any other exception escapes and fails the test rather than being recorded.
        actual = IsNewerVersion(a, b) ? QStringLiteral("true") : QStringLiteral("false");
    } catch (const EListError&) {
        actual = QStringLiteral("EListError");
    } catch (const EConvertError&) {
        actual = QStringLiteral("EConvertError");
    }
    QCOMPARE(actual, outcome);
}

void TestFileVersion::fileVersionText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7.0.7.0") << PeFixture(QStringLiteral("fixture.dll")) << "7.0.7.0";
    // The five-digit build part must come back whole.
    QTest::newRow("build 41495 in full") << PeFixture(QStringLiteral("fixture.exe")) << "3.0.1.41495";
    QTest::newRow("no version resource") << PeFixture(QStringLiteral("plain.exe")) << "";
    // Unreadable or missing files give empty text, not an exception.
    QTest::newRow("text file") << QStringLiteral(VELMORA_TEST_DATA_DIR "/CMakeLists.txt") << "";
    QTest::newRow("missing file") << QStringLiteral(VELMORA_TEST_DATA_DIR "/HiSecure.dll") << "";
}

void TestFileVersion::fileVersionText()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileVersionText(path), expected);
}

// A bare name is the file beside the program, as the loader would find it,
// even when the current folder holds another file of that name.
void TestFileVersion::bareNameFromProgramFolder()
{
    const QString name = QStringLiteral("velmora-bare-name-fixture.dll");
    const QString besideProgram = QDir(ProgramFolder()).filePath(name);
    // Clears a copy left by an earlier run, since QFile::copy does not overwrite.
    QFile::remove(besideProgram);
    QVERIFY(QFile::copy(PeFixture(QStringLiteral("fixture.exe")), besideProgram));
    QTemporaryDir current;
    QVERIFY(QFile::copy(PeFixture(QStringLiteral("fixture.dll")), current.filePath(name)));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(current.path());
    const QString version = FileVersionText(name);
    QFile::remove(besideProgram);
    // With the program-folder copy gone, the same bare name falls back to the copy in the current
    // folder.
    const QString withoutProgramCopy = FileVersionText(name);
    // Restored before any QCOMPARE, because a failing comparison returns at once and would leave
    // the working folder changed.
    QDir::setCurrent(saved);
    QCOMPARE(version, QStringLiteral("3.0.1.41495"));
    QCOMPARE(withoutProgramCopy, QStringLiteral("7.0.7.0"));
}

// The administrators' tool prints each file as named, with its version (empty
// for a file without one); a file it cannot read is named on standard error.
void TestFileVersion::toolPrintsVersions()
{
    QTemporaryDir folder;
    // Placed in the tool's working folder so the relative name resolves there.
    QVERIFY(QFile::copy(PeFixture(QStringLiteral("fixture.dll")), folder.filePath(QStringLiteral("HiSecure.dll"))));
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no version") > 0);
    text.close();
    QProcess tool;
    tool.setWorkingDirectory(folder.path());
    // Mixes a relative name, an absolute path, a missing file and a file without a version.
    tool.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-fileversion"),
               {QStringLiteral("HiSecure.dll"), PeFixture(QStringLiteral("fixture.exe")), QStringLiteral("missing.dll"),
                QStringLiteral("notes.txt")});
    QVERIFY(tool.waitForFinished(10000));
    // One unreadable file makes the exit code 1, yet the readable files are still printed.
    QCOMPARE(tool.exitCode(), 1);
    // One "name, tab, version" line per readable file, in argument order; the missing file has no
    // line, and notes.txt has an empty version.
    const QString expected = QStringLiteral("HiSecure.dll\t7.0.7.0\n%1\t3.0.1.41495\nnotes.txt\t\n")
                                 .arg(PeFixture(QStringLiteral("fixture.exe")));
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), expected);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()),
             QStringLiteral("velmora-fileversion: cannot read \"missing.dll\"\n"));
}

QTEST_GUILESS_MAIN(TestFileVersion)
#include "tst_ufileversion.moc"
