// The grid, pivot grid and tree list printed through the one table printer,
// their PDFs read by poppler: every cell's full text once, a text wider than
// the page and a row taller than one continued, the pivot's row labels on
// every page across, its figures those of its xls.

#include "GridFixture.h"
#include "platform/data/MemDataSet.h"
#include "platform/dataviews/ViewExport.h"
#include "tests/testsupport/PdfTools.h"
#include "toolkit/uLayOutShared.h"
#include "toolkit/uLayOutViews.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList Tokens(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QHash<QString, int> Counts(const QStringList& tokens)
{
    QHash<QString, int> counts;
    for (const QString& token : tokens)
        ++counts[token];
    return counts;
}

// The numbers of the first sheet as xlrd reads them, rounded to thousandths.
QList<qint64> XlsNumbers(const QString& path)
{
    const QString script = QStringLiteral("import sys, xlrd\n"
                                          "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                          "for r in range(s.nrows):\n"
                                          "    for c in range(s.ncols):\n"
                                          "        x = s.cell(r, c)\n"
                                          "        if x.ctype == xlrd.XL_CELL_NUMBER: print(repr(x.value))\n");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    process.waitForFinished(60000);
    QList<qint64> numbers;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        numbers << qRound64(line.toDouble() * 1000);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

class TestViewPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ToolkitStartup(); }
    void cleanupTestCase() { ToolkitShutdown(); }
    void gridLongTextAndTallRow_data();
    void gridLongTextAndTallRow();
    void pivotWithoutFitGoesOnAcross();
    void treeListPrintsEveryNode();

private:
    QTemporaryDir FDir;
};

void TestViewPrint::gridLongTextAndTallRow_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("3000 words, a row taller than a page") << 3000 << false;
    QTest::newRow("400 words, grouped") << 400 << true;
}

// A note column of thousands of words on A4 portrait: the column is as wide
// as the page allows, its text wraps and goes on over the pages; every word
// and every code once, the column headers on every page.
void TestViewPrint::gridLongTextAndTallRow()
{
    QFETCH(int, words);
    QFETCH(bool, grouped);

    const QString sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "SELECT p.id, p.code, p.id %% 2 AS kind, "
                                       "(SELECT group_concat('n' || p.id || 'w' || i, ' ') FROM n) AS note "
                                       "FROM people p ORDER BY p.id")
                            .arg(words)
                            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    TGridFixture fx(4, sql);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    if (grouped) {
        view->BeginUpdate();
        view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("kind")))->SetGroupIndex(0);
        view->EndUpdate();
    }
    const QString path = fx.Path(QStringLiteral("long.pdf"));
    auto link = view->NewReportLink(*view->NewPrintAction(9, {}));
    const int pages = link->PrintToPdf(path);
    QVERIFY(link->Cuts.isEmpty());
    QCOMPARE(PdfPageCount(path), pages);
    QStringList seen;
    for (int page = 1; page <= pages; ++page) {
        const QStringList tokens = Tokens(PdfText(path, page));
        // The headers of the page's columns (the note may be on pages of its own across).
        QVERIFY2(tokens.contains(QStringLiteral("code")) || tokens.contains(QStringLiteral("note")),
                 qPrintable(QString::number(page)));
        seen << tokens;
    }
    for (int person = 1; person <= 4; ++person) {
        QCOMPARE(seen.count(TGridFixture::Code(person)), 1);
        QStringList expected, printed;
        const QString prefix = QStringLiteral("n%1w").arg(person);
        for (int word = 1; word <= words; ++word)
            expected << prefix + QString::number(word);
        for (const QString& token : seen)
            if (token.startsWith(prefix))
                printed << token;
        QCOMPARE(Counts(printed), Counts(expected));
    }
}

// Two row fields and 40 columns, no fit, A4 portrait: the columns go on over
// pages across with both row labels on each; every figure once, and the
// figures are the xls export's numbers.
void TestViewPrint::pivotWithoutFitGoesOnAcross()
{
    TMemDataSet ds;
    ds.AddField<TStringField>("outer", 10);
    ds.AddField<TStringField>("inner", 10);
    ds.AddField<TIntegerField>("col");
    ds.AddField<TFloatField>("v");
    ds.Open();
    for (int outer = 0; outer < 3; ++outer)
        for (int inner = 0; inner < 4; ++inner)
            for (int col = 0; col < 40; ++col)
                ds.AppendRecord({QStringLiteral("OUT%1").arg(outer), QStringLiteral("IN%1x%2").arg(outer).arg(inner),
                                 1000 + col, outer * 1000003.0 + inner * 10007.0 + col * 101.0 + 0.731});
    TDataSource source;
    source.SetDataSet(&ds);
    TevDBPivotGrid grid;
    grid.SetDataSource(&source);
    grid.AddField(ds.FieldByName("outer"), faRow, stSum);
    grid.AddField(ds.FieldByName("inner"), faRow, stSum);
    grid.AddField(ds.FieldByName("col"), faColumn, stSum);
    grid.AddField(ds.FieldByName("v"), faData, stSum);
    grid.ExpandAll();
    grid.show();

    const QString pdf = FDir.filePath(QStringLiteral("pivot.pdf"));
    const TPrintResult result = grid.PrintJob(9, TevPrintStyles{}).PrintToPdf(pdf);
    QVERIFY(result.Cuts.isEmpty());
    const int pages = PdfPageCount(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QList<qint64> printed;
    const QRegularExpression figure(QStringLiteral("^-?[\\d,]+\\.\\d+$"));
    for (int page = 1; page <= pages; ++page) {
        const QStringList tokens = Tokens(PdfText(pdf, page));
        bool anyInner = false;
        for (const QString& token : tokens) {
            if (token.startsWith(QStringLiteral("IN"))) {
                anyInner = true;
                const QString outer = QStringLiteral("OUT") + token.mid(2, token.indexOf(u'x') - 2);
                QVERIFY2(tokens.contains(outer),
                         qPrintable(QStringLiteral("page %1: %2 without %3").arg(page).arg(token, outer)));
            }
            if (figure.match(token).hasMatch())
                printed << qRound64(QString(token).remove(u',').toDouble() * 1000);
        }
        QVERIFY2(anyInner, qPrintable(QStringLiteral("page %1 has no row labels").arg(page)));
    }
    std::sort(printed.begin(), printed.end());
    const QString xls = FDir.filePath(QStringLiteral("pivot.xls"));
    SavePivotXls(grid, xls);
    const QList<qint64> saved = XlsNumbers(xls);
    QVERIFY2(saved.size() > 12 * 40, qPrintable(QString::number(saved.size()))); // the cells and the totals
    QCOMPARE(printed, saved);
}

// A tree of 300 nodes, every node's name once over the pages.
void TestViewPrint::treeListPrintsEveryNode()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>("Id");
    ds.AddField<TIntegerField>("ParentId");
    ds.AddField<TStringField>("Name", 20);
    ds.Open();
    for (int id = 1; id <= 300; ++id)
        ds.AppendRecord({id, id <= 10 ? QVariant() : QVariant((id - 1) / 10), QStringLiteral("node%1").arg(id)});
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    window.resize(800, 600);
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds.FieldByName("Id"), ds.FieldByName("ParentId"));
    window.show();
    list->FullExpand();
    const QString pdf = FDir.filePath(QStringLiteral("tree.pdf"));
    const TPrintResult result = list->PrintJob(9, TevPrintStyles{}).PrintToPdf(pdf);
    QVERIFY(result.Cuts.isEmpty());
    QCOMPARE(PdfPageCount(pdf), result.Pages);
    const QHash<QString, int> counts = Counts(Tokens(PdfText(pdf)));
    for (int id = 1; id <= 300; ++id)
        QVERIFY2(counts.value(QStringLiteral("node%1").arg(id)) == 1, qPrintable(QString::number(id)));
}

QTEST_MAIN(TestViewPrint)
#include "tst_ViewPrint.moc"
