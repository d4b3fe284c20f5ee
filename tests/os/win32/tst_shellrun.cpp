#include "platform/os/Process.h"
#include "tests/testsupport/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Client start on Windows: ShellExecuteW of the program found by our own
// search, the parameter text handed over unchanged for the program to split.
class TestShellRun : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatCannotRun_data();
    void refusesWhatCannotRun();
    void passesArguments_data();
    void passesArguments();
    void findsBareNameInProgramFolderOnly();

private:
    QStringList RunHelper(const QString& program, const QString& parameters);
    QTemporaryDir FTemp;
};

QStringList TestShellRun::RunHelper(const QString& program, const QString& parameters)
{
    const QString out = QDir::toNativeSeparators(FTemp.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!ShellExecuteFile(program, QStringLiteral("\"%1\" %2").arg(out, parameters)))
        return {QStringLiteral("<not started>")};
    if (!QTest::qWaitFor([&] { return QFile::exists(out); }, 20000))
        return {QStringLiteral("<no answer>")};
    QStringList arguments;
    const QList<QByteArray> parts = ReadAll(out).split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        arguments << QString::fromUtf8(parts.at(i));
    return arguments;
}

void TestShellRun::refusesWhatCannotRun_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing path") << QStringLiteral("C:/no/such/folder/TAVOSafeCln.exe");
    QTest::newRow("missing bare name") << QStringLiteral("no-such-program-velmora.exe");
    QTest::newRow("a folder") << QStringLiteral(VELMORA_TEST_DATA_DIR);
    QTest::newRow("no name") << QString();
}

void TestShellRun::refusesWhatCannotRun()
{
    QFETCH(QString, file);
    QVERIFY(!ShellExecuteFile(file, QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}")));
}

void TestShellRun::passesArguments_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("session GUID") << "{0A1B2C3D-0000-4000-8000-00000000ABCD}"
                                  << QStringList{"{0A1B2C3D-0000-4000-8000-00000000ABCD}"};
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("quoted, escaped, wide")
        << "\"a b\" c\\\"d 中文 %PATH%;dir `x`" << QStringList{"a b", "c\"d", "中文", "%PATH%;dir", "`x`"};
}

// The program receives what the command-line rules make of the text (the same
// split our own reader makes), with no shell expanding anything.
void TestShellRun::passesArguments()
{
    QFETCH(QString, parameters);
    QFETCH(QStringList, arguments);
    QCOMPARE(SplitCommandLine(parameters), arguments);
    QCOMPARE(RunHelper(QStringLiteral(VELMORA_ARGV_DUMP), parameters), arguments);
}

// A bare name: the program folder only. A client planted in the current
// folder or in a folder along PATH would be handed the session.
void TestShellRun::findsBareNameInProgramFolderOnly()
{
    // The build's paths have no drive letter: made whole before the current
    // folder (and with it the current drive) changes.
    const QString helper = QFileInfo(QStringLiteral(VELMORA_ARGV_DUMP)).absoluteFilePath();
    const QString name = QStringLiteral("velmora-client-helper.exe");
    const QString beside = QDir(ProgramFolder()).filePath(name);
    QFile::remove(beside);
    QTemporaryDir current;
    QVERIFY(QFile::copy(helper, current.filePath(name)));
    const QString saved = QDir::currentPath();
    const QByteArray savedPath = qgetenv("PATH");
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(saved);
        qputenv("PATH", savedPath);
        QFile::remove(beside);
    });
    QVERIFY(QDir::setCurrent(current.path()));
    qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(current.path())) + ';' + savedPath);
    QCOMPARE(RunHelper(name, QStringLiteral("current")), QStringList{QStringLiteral("<not started>")});
    QVERIFY(QFile::copy(helper, beside));
    QCOMPARE(RunHelper(name, QStringLiteral("beside")), QStringList{QStringLiteral("beside")});
}

QTEST_GUILESS_MAIN(TestShellRun)
#include "tst_shellrun.moc"
