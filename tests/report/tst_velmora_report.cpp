// velmora-report as a program, on a real SQLite file, its PDFs read with
// poppler: pages, sizes, fonts, page numbers, every row once in order, the
// groups and the summary; and the failures, each one line and exit status 1
// with nothing written at the output.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/testsupport/PdfTools.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/testsupport/TestProcess.h"

namespace {

struct TRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Units in the order the rows list them: the first comes back after the
// third, so its group starts twice.
const QStringList Units{QStringLiteral("第一大隊"), QStringLiteral("第二大隊"), QStringLiteral("第三大隊"),
                        QStringLiteral("第一大隊")};
constexpr int RowsPerUnit = 40;
constexpr int RowCount = 4 * RowsPerUnit;

QString LongBody()
{
    QStringList words;
    for (int word = 1; word <= 6000; ++word)
        words << QStringLiteral("b1w%1").arg(word);
    return words.join(u' ');
}

QString Code(int row)
{
    return QStringLiteral("R%1").arg(row, 4, 10, QLatin1Char('0'));
}

} // namespace

class TestVelmoraReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listing_data();
    void listing();
    void failures_data();
    void failures();
    void longTextsPrintWhole();

private:
    TRun Run(const QStringList& arguments) const;
    QString Path(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
};

void TestVelmoraReport::initTestCase()
{
    QVERIFY(FDir.isValid());
    QVERIFY2(QFile::exists(BinPath(QStringLiteral("velmora-report"))), "build velmora-report first");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(Path(QStringLiteral("gear.db")));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE gear (id INTEGER, unit TEXT, code TEXT, "
                                          "name TEXT, qty INTEGER)")));
        QVERIFY(db.transaction());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO gear VALUES (?, ?, ?, ?, ?)")));
        for (int row = 1; row <= RowCount; ++row) {
            // Inserted from the last row up, so only ORDER BY id gives the listing's order.
            const int id = RowCount + 1 - row;
            query.addBindValue(id + 1000);
            query.addBindValue(Units[(id - 1) / RowsPerUnit]);
            query.addBindValue(Code(id));
            query.addBindValue(QStringLiteral("消防器材%1號").arg(id));
            query.addBindValue(id * 7 % 100);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        QVERIFY(db.commit());
        // A 6 000-word body, a short row after it, and a word wider than a column.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO notes VALUES (?, ?)")));
        const QList<std::pair<int, QString>> notes{
            {1, LongBody()}, {2, QStringLiteral("b2 short")}, {3, QStringLiteral("b3 ") + QString(300, u'x')}};
        for (const auto& [id, body] : notes) {
            query.addBindValue(id);
            query.addBindValue(body);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

TRun TestVelmoraReport::Run(const QStringList& arguments) const
{
    TTestProcess process;
    TRun run;
    if (!process.Start(BinPath(QStringLiteral("velmora-report")), arguments))
        return run;
    if (!process.Process().waitForFinished(180000) || process.Process().exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.Process().exitCode();
    run.Out = QString::fromUtf8(process.Process().readAllStandardOutput());
    run.Err = QString::fromUtf8(process.Process().readAllStandardError());
    return run;
}

void TestVelmoraReport::listing_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("grouped by unit") << "unit";
    QTest::newRow("no groups") << "";
}

void TestVelmoraReport::listing()
{
    QFETCH(QString, group);

    const QString pdf = Path(QStringLiteral("listing.pdf"));
    QStringList arguments{
        QStringLiteral("--db"),    Path(QStringLiteral("gear.db")),
        QStringLiteral("--sql"),   QStringLiteral("SELECT unit, code, name, qty FROM gear ORDER BY id"),
        QStringLiteral("--title"), QStringLiteral("器材清冊"),
        QStringLiteral("--pdf"),   pdf};
    if (!group.isEmpty())
        arguments << QStringLiteral("--group") << group;
    const TRun run = Run(arguments);
    QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));

    const int pages = PdfPageCount(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    for (const TPdfFont& font : PdfFonts(pdf))
        QVERIFY2(font.Embedded, qPrintable(font.Name));
    QVERIFY(!PdfFonts(pdf).isEmpty());
    QString all;
    for (int number = 1; number <= pages; ++number) {
        const QSizeF size = PdfPageSize(pdf, number);
        QVERIFY2(qAbs(size.width() - 297 * PointsPerMm) < 1 && qAbs(size.height() - 210 * PointsPerMm) < 1,
                 qPrintable(QStringLiteral("page %1: %2 x %3 pt").arg(number).arg(size.width()).arg(size.height())));
        const QString text = PdfText(pdf, number, true);
        QVERIFY2(text.contains(QStringLiteral("------ %1 / %2 ------").arg(number).arg(pages)), qPrintable(text));
        // The column names head every page; the title only the first.
        QVERIFY(text.contains(QStringLiteral("code")) && text.contains(QStringLiteral("qty")));
        QCOMPARE(text.contains(QStringLiteral("器材清冊")), number == 1);
        all += text;
    }

    // Every row once, in the query's order, its Chinese text intact; a group
    // header before the first row of each run of one unit, its footer after
    // the run's last row.
    const QString header = QStringLiteral("unit：");
    const QString footer = QStringLiteral("以上 unit：");
    int last = -1;
    for (int row = 1; row <= RowCount; ++row) {
        const int at = int(all.indexOf(Code(row)));
        QVERIFY2(at > last && all.count(Code(row)) == 1, qPrintable(Code(row)));
        QVERIFY2(all.indexOf(QStringLiteral("消防器材%1號").arg(row), last + 1) > last, qPrintable(Code(row)));
        if (!group.isEmpty() && (row - 1) % RowsPerUnit == 0) {
            const QString unit = Units[(row - 1) / RowsPerUnit];
            const int opened = int(all.lastIndexOf(header + unit, at));
            QVERIFY2(opened > last && !all.mid(opened, at - opened).contains(footer), qPrintable(Code(row)));
            if (row > 1) {
                const QString previous = Units[(row - 2) / RowsPerUnit];
                const int closed = int(all.indexOf(footer + previous, last + 1));
                QVERIFY2(closed > last && closed < opened, qPrintable(Code(row)));
            }
        }
        last = at;
    }
    const int summary = int(all.indexOf(QStringLiteral("共 %1 筆").arg(RowCount)));
    QVERIFY2(summary > last, qPrintable(all.right(300)));
    if (group.isEmpty()) {
        QVERIFY(!all.contains(header));
    } else {
        QCOMPARE(all.count(footer), Units.size());
        QCOMPARE(all.count(header), 2 * Units.size()); // each footer repeats the header's words
        const int closed = int(all.indexOf(footer + Units.last(), last + 1));
        QVERIFY(closed > last && closed < summary);
    }
}

void TestVelmoraReport::failures_data()
{
    QTest::addColumn<QStringList>("arguments"); // {DB} and {OUT} stand for the files
    QTest::addColumn<QString>("message");

    const QString rows = QStringLiteral("SELECT unit, code FROM gear ORDER BY id");
    QTest::newRow("no such file") << QStringList{"--db", "{DIR}/missing.db", "--sql", rows, "--pdf", "{OUT}"}
                                  << "no such database file: ";
    QTest::newRow("bad sql") << QStringList{"--db", "{DB}", "--sql", "SELEC unit FROM gear", "--pdf", "{OUT}"}
                             << "SQL cannot be prepared: ";
    QTest::newRow("no such table") << QStringList{"--db", "{DB}", "--sql", "SELECT * FROM stations", "--pdf", "{OUT}"}
                                   << "no such table: stations";
    QTest::newRow("writing refused") << QStringList{"--db", "{DB}", "--sql", "DELETE FROM gear", "--pdf", "{OUT}"}
                                     << "readonly";
    QTest::newRow("missing group field") << QStringList{"--db",    "{DB}",    "--sql", rows,
                                                        "--group", "station", "--pdf", "{OUT}"}
                                         << "--group: the query's result has no column \"station\" (it has unit, code)";
    QTest::newRow("group field pasted as SQL")
        << QStringList{"--db", "{DB}", "--sql", rows, "--group", "unit FROM gear; --", "--pdf", "{OUT}"}
        << "has no column \"unit FROM gear; --\"";
    QTest::newRow("unwritable output") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{DIR}/no/such/x.pdf"}
                                       << "Cannot write ";
    QTest::newRow("output is a folder") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{DIR}"}
                                        << "Cannot write ";
    QTest::newRow("no --pdf") << QStringList{"--db", "{DB}", "--sql", rows} << "--pdf is required";
    QTest::newRow("unknown option") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{OUT}", "--landscape"}
                                    << "Unknown option 'landscape'";
}

// A failure is one line on standard error and exit status 1; the output file
// keeps what it held, and the database file is neither changed nor made.
void TestVelmoraReport::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const QString db = Path(QStringLiteral("gear.db"));
    const QString out = Path(QStringLiteral("kept.pdf"));
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("OLD");
    }
    const QByteArray dbBefore = ReadAll(db);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{DB}"), db)
            .replace(QStringLiteral("{OUT}"), out)
            .replace(QStringLiteral("{DIR}"), FDir.path());

    const TRun run = Run(arguments);
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.startsWith(QStringLiteral("velmora-report: ")) && run.Err.contains(message), qPrintable(run.Err));
    QCOMPARE(run.Err.count(u'\n'), 1);
    QVERIFY(run.Err.endsWith(u'\n'));
    QCOMPARE(ReadAll(out), QByteArray("OLD"));
    QCOMPARE(ReadAll(db), dbBefore);
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing.db"))));
    QVERIFY(!QFile::exists(Path(QStringLiteral("no"))));
}

// A body taller than a page goes on over the pages, every word once and in
// order; a word wider than its column is cut, marked on the page, and the
// program warns of it on standard error (the PDF is written all the same).
void TestVelmoraReport::longTextsPrintWhole()
{
    const QString pdf = Path(QStringLiteral("notes.pdf"));
    const TRun run = Run({QStringLiteral("--db"), Path(QStringLiteral("gear.db")), QStringLiteral("--sql"),
                          QStringLiteral("SELECT id, body FROM notes ORDER BY id"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(run.ExitCode, 0);
    const QStringList warnings = run.Err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("velmora-report: warning: ")) &&
                 warnings.first().contains(QStringLiteral("b3 xxx")),
             qPrintable(run.Err));
    const QStringList tokens = PdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList body;
    for (const QString& token : tokens)
        if (token.startsWith(QStringLiteral("b1w")))
            body << token;
    QCOMPARE(body, LongBody().split(u' '));
    QCOMPARE(tokens.count(QStringLiteral("b2")), 1);
    QCOMPARE(tokens.count(QStringLiteral("(截斷)")), 1);
    QVERIFY(tokens.indexOf(QStringLiteral("b2")) > tokens.indexOf(QStringLiteral("b1w6000")));
}

QTEST_MAIN(TestVelmoraReport)
#include "tst_velmora_report.moc"
