#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "platform/print/CutMark.h"
#include "platform/print/PdfFile.h"
#include "platform/print/PrintTypes.h"
#include "platform/print/TablePrinter.h"
#include "tests/testsupport/PdfTools.h"

namespace {

QStringList Tokens(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// How often each token occurs.
QHash<QString, int> Counts(const QStringList& tokens)
{
    QHash<QString, int> counts;
    for (const QString& token : tokens)
        ++counts[token];
    return counts;
}

} // namespace

class TestTablePrinter : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(FDir.isValid()); }
    void longTextColumnAndTallRow_data();
    void longTextColumnAndTallRow();
    void wideTableGoesOnAcross();
    void figuresMeasuredInThePrintFont();
    void wordWiderThanThePageIsMarked();
    void cellAcrossRowsGetsRoomForItsLines();
    void pdfFollowsTheUmask();

private:
    TPrintResult Print(const QString& pdf, const TPrintTable& table, bool landscape, bool fit = false)
    {
        TPrintResult result;
        PrintPdfFile(pdf, [&](QPrinter& printer) {
            SetPrinterPaper(printer, 9, landscape);
            result = PrintTable(printer, table, TPrintOptions{fit, DefaultPrintFont()});
            return result.Pages;
        });
        return result;
    }
    QString Pdf(const QString& name) const { return FDir.filePath(name + QStringLiteral(".pdf")); }
    QTemporaryDir FDir;
};

void TestTablePrinter::longTextColumnAndTallRow_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("3000 words, portrait") << 3000 << 1 << false;
    QTest::newRow("3000 words in each of 3 rows, landscape") << 3000 << 3 << true;
    QTest::newRow("short texts, 200 rows") << 3 << 200 << false;
}

// A text column wider than the page wraps inside the page; a row taller
// than the rest of a page continues on the next: every word once, in order,
// and the header on every page.
void TestTablePrinter::longTextColumnAndTallRow()
{
    QFETCH(int, words);
    QFETCH(int, rows);
    QFETCH(bool, landscape);

    TPrintTable table;
    table.ColumnWidths = {60, 400, 80};
    table.HeaderRows = 1;
    table.RowCount = rows + 1;
    table.Cells << TPrintCell{0, 0, 1, 1, QStringLiteral("HID"), true}
                << TPrintCell{0, 1, 1, 1, QStringLiteral("HTEXT"), true}
                << TPrintCell{0, 2, 1, 1, QStringLiteral("HAMOUNT"), true};
    QStringList expected;
    for (int row = 1; row <= rows; ++row) {
        QStringList text;
        for (int word = 1; word <= words; ++word)
            text << QStringLiteral("r%1w%2").arg(row).arg(word);
        const QString id = QStringLiteral("r%1id").arg(row);
        const QString amount = QStringLiteral("r%1amt").arg(row);
        table.Cells << TPrintCell{row, 0, 1, 1, id} << TPrintCell{row, 1, 1, 1, text.join(u' ')}
                    << TPrintCell{row, 2, 1, 1, amount, false, true};
        expected << id << text << amount;
    }
    const QString pdf = Pdf(QStringLiteral("long"));
    const TPrintResult result = Print(pdf, table, landscape);
    QVERIFY2(result.Cuts.isEmpty(), qPrintable(result.Cuts.join(u'\n')));
    const int pages = PdfPageCount(pdf);
    QCOMPARE(result.Pages, pages);
    QStringList seen;
    for (int page = 1; page <= pages; ++page) {
        const QStringList tokens = Tokens(PdfText(pdf, page));
        QCOMPARE(tokens.count(QStringLiteral("HTEXT")), 1);
        QVERIFY(!tokens.contains(CutMarkText()));
        for (const QString& token : tokens)
            if (token.startsWith(u'r'))
                seen << token;
    }
    // Reading order within a page may put the short cells beside the text's
    // first line anywhere on it; the words of the text keep their order.
    QCOMPARE(Counts(seen), Counts(expected));
    QStringList textWords = seen, expectedWords = expected;
    auto notWord = [](const QString& token) { return !token.contains(u'w'); };
    textWords.removeIf(notWord);
    expectedWords.removeIf(notWord);
    QCOMPARE(textWords, expectedWords);
}

// A 40-column table with two columns of row labels (the outer one spanning
// rows) and no fit: the columns go on across pages with the row labels on
// every page, the outer label on every page its rows are on, every figure
// once.
void TestTablePrinter::wideTableGoesOnAcross()
{
    constexpr int Columns = 40, Outer = 6, Inner = 12;
    TPrintTable table;
    table.HeaderRows = 1;
    table.HeaderColumns = 2;
    table.RowCount = 1 + Outer * Inner;
    table.ColumnWidths = QList<int>(2 + Columns, 50);
    table.Cells << TPrintCell{0, 0, 1, 2, QStringLiteral("LABELS"), true};
    for (int column = 0; column < Columns; ++column)
        table.Cells << TPrintCell{0, 2 + column, 1, 1, QStringLiteral("C%1").arg(column), true};
    QStringList figures;
    for (int outer = 0; outer < Outer; ++outer) {
        table.Cells << TPrintCell{1 + outer * Inner, 0, Inner, 1, QStringLiteral("OUT%1").arg(outer), true};
        for (int inner = 0; inner < Inner; ++inner) {
            const int row = 1 + outer * Inner + inner;
            table.Cells << TPrintCell{row, 1, 1, 1, QStringLiteral("IN%1x%2").arg(outer).arg(inner), true};
            for (int column = 0; column < Columns; ++column) {
                const QString figure = QStringLiteral("%1.%2").arg(100000 + row * 100 + column).arg(731);
                table.Cells << TPrintCell{row, 2 + column, 1, 1, figure, false, true};
                figures << figure;
            }
        }
    }
    const QString pdf = Pdf(QStringLiteral("wide"));
    const TPrintResult result = Print(pdf, table, false);
    QVERIFY(result.Cuts.isEmpty());
    const int pages = PdfPageCount(pdf);
    QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
    QStringList seen;
    for (int page = 1; page <= pages; ++page) {
        const QStringList tokens = Tokens(PdfText(pdf, page));
        QCOMPARE(tokens.count(QStringLiteral("LABELS")), 1);
        // Each inner label on a page has its outer label there too, and the
        // row's figures beside it.
        for (const QString& token : tokens) {
            if (token.startsWith(QStringLiteral("IN"))) {
                const QString outer = token.mid(2, token.indexOf(u'x') - 2);
                QVERIFY2(tokens.contains(QStringLiteral("OUT") + outer), qPrintable(token));
            }
            if (token.endsWith(QStringLiteral(".731")))
                seen << token;
        }
        QVERIFY(std::any_of(tokens.begin(), tokens.end(),
                            [](const QString& token) { return token.startsWith(QStringLiteral("IN")); }));
    }
    QCOMPARE(Counts(seen), Counts(figures));
    QCOMPARE(seen.size(), Outer * Inner * Columns);
}

// Bold totals are measured in the bold print font: the whole figure prints.
void TestTablePrinter::figuresMeasuredInThePrintFont()
{
    TPrintTable table;
    table.RowCount = 2;
    table.ColumnWidths = {10, 10};
    table.Cells << TPrintCell{0, 0, 1, 1, QStringLiteral("103140.731"), true, true}
                << TPrintCell{0, 1, 1, 1, QStringLiteral("99999999.125"), true, true}
                << TPrintCell{1, 0, 1, 1, QStringLiteral("1.5"), false, true}
                << TPrintCell{1, 1, 1, 1, QStringLiteral("-42"), false, true};
    const QString pdf = Pdf(QStringLiteral("totals"));
    Print(pdf, table, false);
    QCOMPARE(Tokens(PdfText(pdf)), (QStringList{"103140.731", "99999999.125", "1.5", "-42"}));
}

// A word wider than the page is the one thing still cut: marked on the page
// and listed.
void TestTablePrinter::wordWiderThanThePageIsMarked()
{
    TPrintTable table;
    table.RowCount = 2;
    table.ColumnWidths = {80, 80};
    table.Cells << TPrintCell{0, 0, 1, 1, QStringLiteral("before")}
                << TPrintCell{0, 1, 1, 1, QStringLiteral("head ") + QString(400, u'x') + QStringLiteral(" tail")}
                << TPrintCell{1, 0, 1, 1, QStringLiteral("after")};
    const QString pdf = Pdf(QStringLiteral("cut"));
    const TPrintResult result = Print(pdf, table, false);
    QCOMPARE(result.Cuts.size(), 1);
    QVERIFY2(result.Cuts.first().contains(QStringLiteral("row 1, column 2")), qPrintable(result.Cuts.first()));
    const QStringList tokens = Tokens(PdfText(pdf));
    QCOMPARE(tokens.count(CutMarkText()), 1);
    for (const char* word : {"before", "head", "tail", "after"})
        QVERIFY2(tokens.contains(QLatin1String(word)), word);
}

// A label across rows whose text wraps to more lines than its rows hold
// makes its rows taller instead of losing its last lines under the next row.
void TestTablePrinter::cellAcrossRowsGetsRoomForItsLines()
{
    TPrintTable table;
    table.ColumnWidths = {40, 80};
    table.HeaderColumns = 1;
    table.RowCount = 3;
    QStringList words;
    for (int word = 1; word <= 60; ++word) // wider than the third of the page a leading column gets
        words << QStringLiteral("s%1").arg(word);
    table.Cells << TPrintCell{0, 0, 2, 1, words.join(u' ')} << TPrintCell{0, 1, 1, 1, QStringLiteral("a1")}
                << TPrintCell{1, 1, 1, 1, QStringLiteral("a2")} << TPrintCell{2, 0, 1, 1, QStringLiteral("below")}
                << TPrintCell{2, 1, 1, 1, QStringLiteral("a3")};
    const QString pdf = Pdf(QStringLiteral("span"));
    const TPrintResult result = Print(pdf, table, false);
    QVERIFY2(result.Cuts.isEmpty(), qPrintable(result.Cuts.join(u'\n')));
    QCOMPARE(result.Pages, 1);
    const QList<TPdfWord> seen = PdfWords(pdf, 1);
    double belowTop = -1;
    for (const TPdfWord& word : seen)
        if (word.Text == QLatin1String("below"))
            belowTop = word.Box.top();
    QVERIFY(belowTop > 0);
    for (const QString& expected : words) {
        int count = 0;
        for (const TPdfWord& word : seen)
            if (word.Text == expected) {
                ++count;
                QVERIFY2(word.Box.bottom() <= belowTop, qPrintable(expected));
            }
        QCOMPARE(count, 1);
    }
}

// The printout gets the permissions a new file gets (the umask's), not a
// temporary file's owner-only ones.
void TestTablePrinter::pdfFollowsTheUmask()
{
    TPrintTable table;
    table.RowCount = 1;
    table.ColumnWidths = {80};
    table.Cells << TPrintCell{0, 0, 1, 1, QStringLiteral("x")};
    const mode_t previous = ::umask(027);
    const QString pdf = Pdf(QStringLiteral("mode"));
    Print(pdf, table, false);
    ::umask(previous);
    QCOMPARE(QFileInfo(pdf).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

QTEST_MAIN(TestTablePrinter)
#include "tst_TablePrinter.moc"
