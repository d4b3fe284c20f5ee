/*
 * Table-driven Qt test of SplitCommandLine: split_data lists parameter texts with the argument
 * lists they must yield, and split runs once for each row, comparing the function's result with
 * the expected list.
 */
#include "platform/os/Process.h"

#include <QtTest>

// Parameter texts split as the Windows C run-time splits a program's
// parameters, so clients get the same arguments on either system.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
};

void TestCommandLine::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only blanks") << " \t  " << QStringList();
    QTest::newRow("blanks separate") << "\ta  b\tc " << QStringList{"a", "b", "c"};
    QTest::newRow("session GUID") << "{0A1B2C3D-0000-4000-8000-00000000ABCD}"
                                  << QStringList{"{0A1B2C3D-0000-4000-8000-00000000ABCD}"};
    QTest::newRow("quotes group") << "\"a b\" c" << QStringList{"a b", "c"};
    QTest::newRow("empty quoted") << "\"\" x" << QStringList{"", "x"};
    QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList{"ab cd"};
    // Inside quotes, two quote marks give one literal quote and the quoted part goes on.
    QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("unterminated quote") << "\"a b" << QStringList{"a b"};
    // Backslashes that are not followed by a quote stay as they are.
    QTest::newRow("backslashes are literal") << "C:\\Program Files\\x" << QStringList{"C:\\Program", "Files\\x"};
    QTest::newRow("two backslashes literal") << "a\\\\b" << QStringList{"a\\\\b"};
    QTest::newRow("escaped quote") << "a\\\"b" << QStringList{"a\"b"};
    // Two backslashes before a quote give one backslash, and the quote then opens a quoted part,
    // so a\\"b c" yields a\b c.
    QTest::newRow("even backslashes then quote") << "a\\\\\"b c\"" << QStringList{"a\\b c"};
    // Three backslashes before a quote give one backslash and a literal quote.
    QTest::newRow("odd backslashes then quote") << "a\\\\\\\"b" << QStringList{"a\\\"b"};
    QTest::newRow("quoted folder with final backslash")
        << "\"C:\\Program Files\\\\\" y" << QStringList{"C:\\Program Files\\", "y"};
    QTest::newRow("wide characters") << "中文 \"參 數\"" << QStringList{"中文", "參 數"};
}

void TestCommandLine::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(SplitCommandLine(text), arguments);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
