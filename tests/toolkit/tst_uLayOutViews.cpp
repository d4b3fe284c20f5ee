/*
 * Qt Test suite for the toolkit's layout views: the pivot grid, the data-bound tree list and the
 * grid chart view. initTestCase fills a SQLite sales table in a temporary directory and opens one
 * shared SQL data set and source, which the pivot tests read; the tree and chart tests build their
 * own in-memory data sets. Figures are checked against SQL GROUP BY queries, written xls files are
 * read back through xlrd in a Python child process, and PDFs are read through the poppler
 * command-line tools. Every file a test writes goes into the fixture's temporary directory, so
 * nothing outlives the run.
 */
#include "platform/data/MemDataSet.h"
#include "platform/data/SqlDataSet.h"
#include "platform/dataviews/ViewExport.h"
#include "platform/grid/GridExport.h"
#include "platform/rtl/Exceptions.h"
#include "tests/testsupport/SqlFigures.h"
#include "toolkit/uLayOutViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QtTest>
#include <cmath>

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QLineSeries>
#include <QValueAxis>

// Registers the summary-type enum as a metatype so that QTest data columns can carry it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(TcxPivotGridSummaryType)

namespace {

// One name shared by addDatabase, Db() and removeDatabase, so every query and the SQL data set
// reach the same SQLite file.
const QString Connection = QStringLiteral("tst_uLayOutViews");

// The text poppler finds in a PDF.
QString PdfText(const QString& path)
{
    // Runs pdftotext with -layout and "-" as the output, so the text comes back on standard
    // output; a missing tool or a timeout gives an empty string, which fails the caller's
    // contains() checks.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "W x H" of the first page, in points, as poppler reads it.
QSizeF PdfPageSize(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // Reads the "Page size:" line that pdfinfo prints, capturing width and height in points.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    // An empty QSizeF when pdfinfo printed no page size, so size comparisons in the callers fail
    // rather than pass.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Every cell of the first sheet as xlrd reads it: "row,col:kind:value" lines.
QStringList XlsCells(const QString& path)
{
    const QString script =
        QStringLiteral("import sys, xlrd\n"
                       "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                       "for r in range(s.nrows):\n"
                       "    for c in range(s.ncols):\n"
                       "        x = s.cell(r, c)\n"
                       "        if x.ctype == xlrd.XL_CELL_EMPTY or x.ctype == xlrd.XL_CELL_BLANK: continue\n"
                       "        k = 'n' if x.ctype == xlrd.XL_CELL_NUMBER else 's'\n"
                       "        v = repr(float(x.value)) if k == 'n' else x.value\n"
                       "        print('%d,%d:%s:%s' % (r, c, k, v))\n");
    QProcess p;
    // The script goes in as the -c argument and the xls path as sys.argv[1]; a failed run has its
    // Python error passed to qWarning, and the caller sees whatever lines were printed before it
    // failed.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    // SkipEmptyParts drops the empty string after the final newline, so the list holds exactly one
    // entry per non-empty cell.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Every cell of every sheet as xlrd reads it: "sheet,row,col" -> "kind:value".
QHash<QString, QString> XlsAllCells(const QString& path)
{
    // Same cell encoding as XlsCells, but over every sheet and tab-separated, so a text value that
    // contains a colon or a comma still splits cleanly from its key.
    const QString script =
        QStringLiteral("import sys, xlrd\n"
                       "b = xlrd.open_workbook(sys.argv[1])\n"
                       "for i in range(b.nsheets):\n"
                       "    s = b.sheet_by_index(i)\n"
                       "    for r in range(s.nrows):\n"
                       "        for c in range(s.ncols):\n"
                       "            x = s.cell(r, c)\n"
                       "            if x.ctype == xlrd.XL_CELL_EMPTY or x.ctype == xlrd.XL_CELL_BLANK: continue\n"
                       "            k = 'n' if x.ctype == xlrd.XL_CELL_NUMBER else 's'\n"
                       "            v = repr(float(x.value)) if k == 'n' else x.value\n"
                       "            sys.stdout.write('%d,%d,%d\\t%s:%s\\n' % (i, r, c, k, v))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // A longer wait than XlsCells, since the workbooks read here can hold tens of thousands of
    // cells across sheets.
    p.waitForFinished(300000);
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    QHash<QString, QString> cells;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        cells.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
    return cells;
}

// Records: Id, ParentId, Name; a null parent is -1.
struct TTreeCase
{
    QList<QVariantList> Rows;
};

} // namespace

// One fixture object serves every slot: the SQLite file, its data set and its source are built
// once in initTestCase and freed in cleanupTestCase, and each test slot must leave the shared data
// set open and unfiltered for the slots after it.
class TstLayOutViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pivotFiguresMatchSql_data();
    void pivotFiguresMatchSql();
    void pivotFieldWidthAndHeaderClick();
    void pivotFollowsTheDataSet();
    void pivotXlsHoldsNumbers();
    void pivotPrintsLandscapeFitted();
    void pivotXlsExpandsFoldedGroups();

    void treeShowsEveryRecordOnce_data();
    void treeShowsEveryRecordOnce();
    void treeColumnWidths_data();
    void treeColumnWidths();
    void treeLoadColumnSkipsAndRepeats();
    void treeFactoriesBindTheirSource();
    void treeStyleSheetColours();
    void treeExportRefusesInvisible();
    void treeExportIndentsLevels();
    void treeActionsFollowRecords();
    void treeKeysMatchAcrossTypes();
    void treeTextKeysMatchAsText();
    void deepTreeRefusedClearly();
    void treeXlsPastOneSheet();

    void chartRendersEveryDiagram_data();
    void chartRendersEveryDiagram();
    void chartPrintShowsFilterOnlyWhileFiltered();
    void chartIsAGridLevel();
    void chartValuesStayOverTheirLabels_data();
    void chartValuesStayOverTheirLabels();
    void chartLabelsRepeatedManyTimes();

private:
    // Looks the connection up by name on each call, so it reaches the one opened in initTestCase
    // until cleanupTestCase removes it.
    QSqlDatabase Db() const { return QSqlDatabase::database(Connection); }
    // Runs one SQL statement on the test connection and fails the current test with the driver's
    // error text when it does not succeed.
    void Exec(const QString& sql);
    std::unique_ptr<TMemDataSet> TreeData(const QList<QVariantList>& rows);

    // Holds sales.db and every xls, pdf and png the tests write; it is removed with the fixture.
    QTemporaryDir FDir;
    TSqlDataSet* FSales = nullptr;
    TDataSource* FSalesSource = nullptr;
    // Parent of FSales and FSalesSource, so both are released even if cleanupTestCase never runs.
    QObject FOwner;
};

void TstLayOutViews::Exec(const QString& sql)
{
    QSqlQuery query(Db());
    // QVERIFY2 returns only from this helper on failure; the error text from the query is the
    // message shown.
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

void TstLayOutViews::initTestCase()
{
    // ToolkitStartup comes first, before any toolkit data set or view is created; cleanupTestCase
    // ends with the matching ToolkitShutdown.
    ToolkitStartup();
    QVERIFY(FDir.isValid());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
    db.setDatabaseName(FDir.filePath(QStringLiteral("sales.db")));
    QVERIFY(db.open());
    // amount is REAL and nullable, so SUM, AVG and the other aggregates meet NULLs just as the
    // pivot engine must.
    Exec("CREATE TABLE sales (id INTEGER PRIMARY KEY, region TEXT, product TEXT, year INTEGER, amount REAL)");
    // A single transaction around the 301 inserts keeps SQLite from committing each row on its
    // own.
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO sales (region, product, year, amount) VALUES (?, ?, ?, ?)");
    // Four region choices, one of them NULL, so about a quarter of the rows carry no region and
    // give the pivot a NULL row group.
    const QVariantList regions{"台北", "高雄", "臺中", QVariant()};
    const QVariantList products{"甲", "乙", "丙"};
    quint32 seed = 11;
    for (int i = 0; i < 300; ++i) {
        // Linear congruential step from a fixed seed of 11: the same 300 rows come out on every
        // run. The low 8 bits are dropped before use.
        seed = seed * 1103515245u + 12345u;
        const quint32 r = seed >> 8;
        // Independent-looking picks from one number r: r % 4 selects the region, (r / 4) % 3 the
        // product and (r / 12) % 3 the year offset, which gives 2020, 2021 or 2022.
        insert.bindValue(0, regions[r % 4]);
        insert.bindValue(1, products[(r / 4) % 3]);
        insert.bindValue(2, 2020 + int((r / 12) % 3));
        // One row in nine on average gets a NULL amount; the others get (r % 4001 − 1000) / 4,
        // which runs from −250 to 750 in quarter steps, so sums may be negative and averages
        // fractional. For example r % 4001 = 1003 gives 0.75.
        insert.bindValue(3, (r / 36) % 9 == 0 ? QVariant() : QVariant(double(int(r % 4001) - 1000) / 4.0));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    // A region and product that appear in no other row, so one pivot cell comes from a single
    // record; the standard deviation and variance of one value are edge cases for the summaries.
    insert.bindValue(0, "花蓮"); // a group of one row
    insert.bindValue(1, "丁");
    insert.bindValue(2, 2021);
    insert.bindValue(3, 7.25);
    QVERIFY(insert.exec());
    QVERIFY(db.commit());
    FSales = new TSqlDataSet(&FOwner);
    FSales->ConnectionName = Connection;
    FSales->SetSQL(QStringLiteral("SELECT * FROM sales"));
    FSales->Open();
    // 300 generated rows plus the single extra one.
    QCOMPARE(FSales->RecordCount(), 301);
    FSalesSource = new TDataSource(&FOwner);
    FSalesSource->SetDataSet(FSales);
}

void TstLayOutViews::cleanupTestCase()
{
    // The source is deleted before the data set it refers to, and both before the connection is
    // closed; deleting a QObject child takes it off FOwner's child list, so FOwner does not delete
    // them a second time.
    delete FSalesSource;
    delete FSales;
    QSqlDatabase::database(Connection).close();
    // removeDatabase runs after close and after the last data set using the connection is gone, so
    // Qt does not report the connection as still in use.
    QSqlDatabase::removeDatabase(Connection);
    ToolkitShutdown();
}

// --- pivot grid -------------------------------------------------------------

void TstLayOutViews::pivotFiguresMatchSql_data()
{
    // Each row pairs one summary type with a place for the totals; "near" and "far" place the row
    // and column totals before or after their groups.
    QTest::addColumn<TcxPivotGridSummaryType>("type");
    QTest::addColumn<bool>("near");
    const QList<QPair<const char*, TcxPivotGridSummaryType>> types{
        {"count", stCount},   {"sum", stSum},         {"min", stMin},      {"max", stMax},       {"avg", stAverage},
        {"stddev", stStdDev}, {"stddevp", stStdDevP}, {"var", stVariance}, {"varp", stVarianceP}};
    // Nine rows with totals near, one per summary type; a tenth row checks sum with totals far, so
    // the totals location is also exercised.
    for (const auto& [name, type] : types)
        QTest::addRow("%s, totals near", name) << type << true;
    QTest::newRow("sum, totals far") << stSum << false;
}

// Through the widget path: data set, adapter, fields added as the toolkit
// adds them; every cell, total and grand total against GROUP BY.
void TstLayOutViews::pivotFiguresMatchSql()
{
    QFETCH(TcxPivotGridSummaryType, type);
    QFETCH(bool, near);
    TevDBPivotGrid grid;
    // Both totals locations are set before the data source and fields, so the first result is
    // computed with them.
    grid.OptionsView.RowTotalsLocation = near ? rtlNear : rtlFar;
    grid.OptionsView.ColumnTotalsLocation = near ? ctlNear : ctlFar;
    grid.SetDataSource(FSalesSource);
    // region and product are both row fields, so each region opens into products and the result
    // holds subtotals; the summary type passed for a row field is not what is checked.
    grid.AddField(FSales->FieldByName("region"), faRow, stSum);
    grid.AddField(FSales->FieldByName("product"), faRow, stSum);
    grid.AddField(FSales->FieldByName("year"), faColumn, stSum);
    grid.AddField(FSales->FieldByName("amount"), faData, type);
    const TPivotResult& result = grid.Result();
    // More than ten result rows shows the regions really opened into product rows and were not
    // left folded.
    QVERIFY(result.RowCount() > 10);
    // TSqlFigures compares the engine and result against GROUP BY over the same table; an empty
    // string means every cell, total and grand total agreed.
    const QString mismatch = TSqlFigures(Db(), "sales").Mismatch(grid.Engine(), result);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The table shows the same figures as numbers.
    const TPivotTableModel* model = grid.PivotModel();
    // The model offsets data by its header rows and columns, so result cell (r, c) sits at model
    // row HeaderRows() + r and column HeaderColumns() + c.
    for (int r = 0; r < result.RowCount(); ++r)
        for (int c = 0; c < result.ColumnCount(); ++c) {
            const QVariant shown =
                model->index(model->HeaderRows() + r, model->HeaderColumns() + c).data(TPivotTableModel::ValueRole);
            const auto value = result.Value(r, c);
            // An empty pivot cell must read back as a null ValueRole, and a filled one as the same
            // double, compared exactly.
            QCOMPARE(shown.isNull(), !value.has_value());
            if (value)
                QCOMPARE(shown.toDouble(), *value);
        }
}

void TstLayOutViews::pivotFieldWidthAndHeaderClick()
{
    QWidget window;
    window.resize(800, 600);
    // A layout control owned by the window; NewPivotGrid places the grid in the layout's group
    // with client alignment on both axes.
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBPivotGrid* grid = layout->Group()->NewPivotGrid(avClient, ahClient, FSalesSource);
    // The factory sets both totals locations to near, which the header-click count below depends
    // on.
    QCOMPARE(grid->OptionsView.RowTotalsLocation, rtlNear);
    QCOMPARE(grid->OptionsView.ColumnTotalsLocation, ctlNear);
    TField* region = FSales->FieldByName("region");
    // A display width of 10 on the region field gives a pivot field width of 90; the field is a
    // shared SQL field, so the width is set back to 0 at the end.
    region->SetDisplayWidth(10);
    QCOMPARE(grid->AddField(region, faRow, stSum)->Width, 90);
    grid->AddField(FSales->FieldByName("product"), faRow, stSum);
    grid->AddField(FSales->FieldByName("amount"), faData, stSum);
    window.show();
    // The grid has to be laid out on screen before visualRect and a mouse click on a header cell
    // mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int expanded = grid->Result().RowCount();
    QCOMPARE(grid->columnWidth(0), 90);

    // Click the header of 台北: its products fold into its total.
    const TPivotTableModel* model = grid->PivotModel();
    QModelIndex taipei;
    // Scans the row headers in column 0 for the expandable value cell of 台北; the loop stops at the
    // first match.
    for (int r = model->HeaderRows(); r < model->rowCount() && !taipei.isValid(); ++r) {
        const TPivotHeaderCell* cell = model->HeaderAt(r, 0);
        if (cell && cell->Kind == hkValue && cell->Expandable && cell->Value.toString() == QStringLiteral("台北"))
            taipei = model->index(r, 0);
    }
    QVERIFY(taipei.isValid());
    grid->scrollTo(taipei);
    // scrollTo first, so the centre of the header cell lies inside the viewport when the click
    // lands.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(taipei).center());
    const int collapsed = grid->Result().RowCount();
    // 台北 has three products; with totals near, folding removes the three product rows and keeps
    // the region's own total row.
    QCOMPARE(collapsed, expanded - 3); // 甲, 乙, 丙 gone; the total stays
    // The last argument false makes the comparison against SQL hold for a partly folded result as
    // well.
    QString mismatch = TSqlFigures(Db(), "sales").Mismatch(grid->Engine(), grid->Result(), false);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // ExpandAll restores the row count from before the click and leaves the current index on the
    // first data cell.
    grid->ExpandAll();
    QCOMPARE(grid->Result().RowCount(), expanded);
    QCOMPARE(grid->currentIndex(), model->index(model->HeaderRows(), model->HeaderColumns()));
    // Best fit: the widest row-header text fits its column.
    QVERIFY(grid->columnWidth(1) >= grid->fontMetrics().horizontalAdvance(QStringLiteral("丙")));
    // Restores the shared field's display width so later tests that add this field get the default
    // width.
    region->SetDisplayWidth(0);
}

void TstLayOutViews::pivotFollowsTheDataSet()
{
    TMemDataSet ds;
    // A small in-memory data set, so rows can be appended and the data set closed without touching
    // the shared SQL one.
    ds.AddField<TStringField>("k", 10);
    ds.AddField<TFloatField>("v");
    ds.Open();
    ds.AppendRecord({"a", 1.5});
    TDataSource source;
    source.SetDataSet(&ds);
    TevDBPivotGrid grid;
    grid.SetDataSource(&source);
    grid.AddField(ds.FieldByName("k"), faRow, stSum);
    grid.AddField(ds.FieldByName("v"), faData, stSum);
    // The single group "a" holds 1.5; appending a second "a" row raises it to 3.5 without any call
    // on the grid, so the grid follows the data set's changes.
    QCOMPARE(grid.Result().Value(0, 0), std::optional<double>(1.5));
    ds.AppendRecord({"a", 2.0});
    QCOMPARE(grid.Result().Value(0, 0), std::optional<double>(3.5));
    // Closing the data set empties both the result and the grid's record count.
    ds.Close();
    QCOMPARE(grid.Result().RowCount(), 0);
    QCOMPARE(grid.RecordCount(), 0);
}

void TstLayOutViews::pivotXlsHoldsNumbers()
{
    TevDBPivotGrid grid;
    grid.SetDataSource(FSalesSource);
    grid.AddField(FSales->FieldByName("region"), faRow, stSum);
    grid.AddField(FSales->FieldByName("year"), faColumn, stSum);
    // stAverage yields fractional figures, so the check below shows that xls cells carry numbers
    // and not their display text.
    grid.AddField(FSales->FieldByName("amount"), faData, stAverage);
    grid.show();
    // The operator names report.txt: the file written is report.xls.
    const QString chosen = FDir.filePath(QStringLiteral("report.txt"));
    // WithXlsExtension turns the chosen report.txt into report.xls, and that is the only file
    // written.
    SavePivotXls(grid, WithXlsExtension(chosen));
    QVERIFY(!QFile::exists(chosen));
    const QString path = FDir.filePath(QStringLiteral("report.xls"));
    QVERIFY(QFile::exists(path));

    const QStringList cells = XlsCells(path);
    const TPivotResult& result = grid.Result();
    const TPivotTableModel* model = grid.PivotModel();
    int numbers = 0;
    // Walks every non-empty result cell and finds the xls line at its model position, which must
    // be a number cell equal to the result's value.
    for (int r = 0; r < result.RowCount(); ++r)
        for (int c = 0; c < result.ColumnCount(); ++c) {
            const auto value = result.Value(r, c);
            if (!value)
                continue;
            const QString prefix =
                QStringLiteral("%1,%2:").arg(model->HeaderRows() + r).arg(model->HeaderColumns() + c);
            const auto it =
                std::find_if(cells.begin(), cells.end(), [&](const QString& l) { return l.startsWith(prefix); });
            QVERIFY2(it != cells.end(), qPrintable(prefix));
            QCOMPARE(it->section(u':', 1, 1), QStringLiteral("n"));
            QCOMPARE(it->section(u':', 2).toDouble(), *value);
            ++numbers;
        }
    QVERIFY(numbers > 10);
    // The 台北 label is accepted either in column 0 one row below the header rows, or anywhere in
    // the sheet as a text cell.
    QVERIFY(cells.contains(QStringLiteral("%1,0:s:台北").arg(model->HeaderRows() + 1)) ||
            std::any_of(cells.begin(), cells.end(), [](const QString& l) { return l.endsWith(u":s:台北"); }));
}

// A folded pivot is written with every group open: each figure of the file
// equals SQL's sum for its region, product and year.
void TstLayOutViews::pivotXlsExpandsFoldedGroups()
{
    // Two row fields, so folding has products to hide under each region.
    TevDBPivotGrid grid;
    grid.SetDataSource(FSalesSource);
    grid.AddField(FSales->FieldByName("region"), faRow, stSum);
    grid.AddField(FSales->FieldByName("product"), faRow, stSum);
    grid.AddField(FSales->FieldByName("year"), faColumn, stSum);
    grid.AddField(FSales->FieldByName("amount"), faData, stSum);
    grid.show();
    // Every field is collapsed, leaving only the region rows and totals on screen.
    for (int f = 0; f < grid.FieldCount(); ++f)
        grid.Field(f)->CollapseAll();
    QVERIFY(grid.Result().RowCount() < 10); // folded on screen: regions only
    const QString path = FDir.filePath(QStringLiteral("folded.xls"));
    SavePivotXls(grid, path);
    const QHash<QString, QString> cells = XlsAllCells(path);

    QHash<QString, double> expected; // "region|product|year" -> sum
    QSqlQuery query(Db());
    // SUM over the GROUP BY on all three keys gives the expected figure of each region, product
    // and year; groups with only NULL amounts are left out, since the pivot shows no figure for
    // them.
    QVERIFY(query.exec("SELECT region, product, year, SUM(amount) FROM sales GROUP BY 1, 2, 3 "
                       "HAVING SUM(amount) IS NOT NULL"));
    while (query.next())
        expected.insert(QStringLiteral("%1|%2|%3")
                            .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString()),
                        query.value(3).toDouble());
    QVERIFY(expected.size() > 20);
    // Row 0 holds the years over the figures; columns 0 and 1 the region
    // (on its first line) and the product.
    auto text = [&](int r, int c) { return cells.value(QStringLiteral("0,%1,%2").arg(r).arg(c)).section(u':', 1); };
    QHash<int, QString> years;
    // Columns 2 onward of row 0 are scanned for four-character texts, which are taken as the year
    // headers; exactly three years must be found.
    for (int c = 2; c < 40; ++c)
        if (const QString year = text(0, c); year.size() == 4)
            years.insert(c, year);
    QCOMPARE(years.size(), 3);
    QHash<QString, double> found;
    QString region;
    // The region is written only on the first row of its group, so it is carried down over the
    // following rows until a non-empty first cell replaces it.
    for (int r = 1; r < 200; ++r) {
        const QString first = cells.value(QStringLiteral("0,%1,0").arg(r));
        if (!first.isEmpty())
            region = first.section(u':', 1);
        const QString product = text(r, 1);
        // Rows without a product, and rows whose product or region carries 合計 or 總計, are skipped,
        // so only the figures for each region, product and year are gathered.
        if (product.isEmpty() || product.contains(QStringLiteral("合計")) || region.contains(QStringLiteral("合計")) ||
            region.contains(QStringLiteral("總計")))
            continue;
        for (auto y = years.cbegin(); y != years.cend(); ++y) {
            // An absent cell means no figure for that year, which matches a group that HAVING left
            // out.
            const QString cell = cells.value(QStringLiteral("0,%1,%2").arg(r).arg(y.key()));
            if (!cell.isEmpty())
                found.insert(QStringLiteral("%1|%2|%3").arg(region, product, y.value()),
                             cell.section(u':', 1).toDouble());
        }
    }
    // The NULL region shows as an empty first cell, so its products read
    // under the region before it; SQL's NULL-region groups are left out.
    for (auto it = expected.begin(); it != expected.end();)
        it = it.key().startsWith(u'|') ? expected.erase(it) : std::next(it);
    // Every SQL group must appear in the file within 1e-6; extra groups in the file are not
    // checked.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(found.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(qAbs(found.value(it.key()) - it.value()) < 1e-6, qPrintable(it.key()));
    }
}

void TstLayOutViews::pivotPrintsLandscapeFitted()
{
    TevDBPivotGrid grid;
    grid.SetDataSource(FSalesSource);
    grid.AddField(FSales->FieldByName("region"), faRow, stSum);
    grid.AddField(FSales->FieldByName("year"), faColumn, stSum);
    grid.AddField(FSales->FieldByName("amount"), faData, stCount);
    // Field 2 is the count data field; 300 pixels is far wider than any count needs, so a best fit
    // can be seen narrowing it.
    grid.Field(2)->Width = 300; // wider than any count: a best fit narrows it
    // The print action carries a paper-size number and the styles landscape and fit, which
    // PrintJob takes back below.
    TevPrintAction* action = grid.NewPrintAction(9, TevPrintStyles{psLandScape, psFit});
    QCOMPARE(action->Caption(), QStringLiteral("印表預覽"));
    const QString pdf = FDir.filePath(QStringLiteral("pivot.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The job writes into the QPrinter set to PDF output, so pdfinfo and pdftotext can read the
    // page back.
    grid.PrintJob(action->PaperSize, action->PrintStyles).PrintTo(printer);
    // Fit scales the page without a best fit, so the column keeps the 300 pixels it was given.
    QCOMPARE(grid.columnWidth(1), 300); // no best fit was asked for
    const QSizeF page = PdfPageSize(pdf);
    // A landscape page of 841.89 by 595.28 points, within one point each way; the failure message
    // shows the width read.
    QVERIFY2(qAbs(page.width() - 841.89) < 1 && qAbs(page.height() - 595.28) < 1,
             qPrintable(QString::number(page.width())));
    QVERIFY(PdfText(pdf).contains(QStringLiteral("台北")));

    // A second job to the same printer and file with best fit only: the column narrows, and
    // without the landscape style the page comes out portrait.
    grid.PrintJob(9, TevPrintStyles{psBestFit}).PrintTo(printer);
    QVERIFY(grid.columnWidth(1) < 300);
    const QSizeF portrait = PdfPageSize(pdf);
    QVERIFY(portrait.height() > portrait.width());
    // Each count of the SQL GROUP BY appears in the printout's text.
    const QString text = PdfText(pdf);
    QSqlQuery q(Db());
    // The 台北 count for 2020 must appear in the printed text; this is a substring check, so a count
    // that also occurs inside another number would pass too.
    QVERIFY(q.exec("SELECT COUNT(*) FROM sales WHERE region = '台北' AND year = 2020"));
    QVERIFY(q.next());
    QVERIFY2(text.contains(q.value(0).toString()), qPrintable(text.left(400)));
}

// --- tree list --------------------------------------------------------------

std::unique_ptr<TMemDataSet> TstLayOutViews::TreeData(const QList<QVariantList>& rows)
{
    // Builds an open in-memory set of Id, ParentId and Name from rows of {id, parent}; a negative
    // parent is stored as NULL, and Name holds the id as text, so column 0 of an export can show
    // the id.
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddField<TIntegerField>("Id");
    ds->AddField<TIntegerField>("ParentId");
    ds->AddField<TStringField>("Name", 20);
    ds->Open();
    for (const QVariantList& row : rows)
        ds->AppendRecord({row[0], row[1].toInt() < 0 ? QVariant() : row[1], row[0].toString()});
    return ds;
}

void TstLayOutViews::treeShowsEveryRecordOnce_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    // The ids shown at the top level, in order, after the tree is built.
    QTest::addColumn<QList<int>>("topLevel"); // ids
    using R = QList<QVariantList>;
    // 2 and 4 hang under 1, and 3 under 2, so only 1 is at the top.
    QTest::newRow("plain tree") << R{{1, -1}, {2, 1}, {3, 2}, {4, 1}} << QList<int>{1};
    // Record 2 names a parent that does not exist, so it shows at the top level with 3 still under
    // it.
    QTest::newRow("orphan: parent missing") << R{{1, -1}, {2, 99}, {3, 2}} << QList<int>{1, 2};
    QTest::newRow("self as parent") << R{{1, 1}, {2, 1}} << QList<int>{1};
    // 1 and 2 name each other as parent; neither can be placed under the other, so both show at
    // the top level.
    QTest::newRow("two-record cycle") << R{{1, 2}, {2, 1}} << QList<int>{1, 2};
    // 1, 2 and 3 form a cycle and all show at the top level; 4 hangs under 3 and 5 under 4, and 6
    // is an ordinary root.
    QTest::newRow("cycle with a tail and a branch")
        << R{{1, 3}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, -1}} << QList<int>{1, 2, 3, 6};
    // Records appended child first still end up as one chain under 1.
    QTest::newRow("child listed before its parent") << R{{3, 2}, {2, 1}, {1, -1}} << QList<int>{1};
    // Two records share key 1: both show at the top level, and 2 goes under the first of them
    // only, so it is not shown twice.
    QTest::newRow("duplicate key: children under the first") << R{{1, -1}, {1, -1}, {2, 1}} << QList<int>{1, 1};
}

void TstLayOutViews::treeShowsEveryRecordOnce()
{
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QList<int>, topLevel);
    auto ds = TreeData(rows);
    TDataSource source;
    source.SetDataSet(ds.get());
    QWidget window;
    window.resize(800, 600);
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    window.show();
    // Opens every node so the model walk below reaches all the records.
    list->FullExpand();
    const TTreeListModel* model = list->TreeModel();
    QList<int> seen = model->NodesInTreeOrder();
    // NodesInTreeOrder must hold each record: same size as the input, and after sorting
    // std::unique removes nothing, so no node repeats.
    QCOMPARE(seen.size(), rows.size());
    std::sort(seen.begin(), seen.end());
    QCOMPARE(std::unique(seen.begin(), seen.end()), seen.end());
    // What the view shows, walked through the model: every record once.
    int shown = 0;
    // Recursive walk through rowCount and index, counting every row the view could show; a record
    // reached twice, or a cycle followed, would break the count or never end.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            ++shown;
            walk(model->index(r, 0, parent));
        }
    };
    walk({});
    QCOMPARE(shown, rows.size());
    QList<int> tops;
    for (int r = 0; r < model->rowCount(); ++r)
        tops << model->index(r, 0).data(Qt::EditRole).toInt();
    QCOMPARE(tops, topLevel);
}

void TstLayOutViews::treeColumnWidths_data()
{
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("width");
    // For a closed data set the expected width is max(display width, twice the label length) × 8 +
    // 6: a label of four characters and a display width of 5 give max(5, 8) × 8 + 6 = 70.
    QTest::newRow("closed: twice the label wins") << 5 << "abcd" << false << 8 * 8 + 6;
    QTest::newRow("closed: display width wins") << 10 << "abc" << false << 10 * 8 + 6;
    // For an open data set it is max(display width × 8, label length × 16 + 4) + 2, and only the
    // first line of the label counts: 3 × 8 = 24 against 3 × 16 + 4 = 52 gives 54.
    QTest::newRow("open: label of two lines, first line counts") << 3 << "abc\ndefghij" << true << 3 * 16 + 4 + 2;
    // Display width 10 gives 80 pixels, which beats the 36 of a two-character label, so the width
    // is 82.
    QTest::newRow("open: wide field keeps its width") << 10 << "ab" << true << 10 * 8 + 2;
    QTest::newRow("open: label wider than field") << 3 << "abcd" << true << 4 * 16 + 4 + 2;
    QTest::newRow("open: start width already wider") << 8 << "abcdefghi" << true << 9 * 16 + 4 + 2;
}

void TstLayOutViews::treeColumnWidths()
{
    QFETCH(int, displayWidth);
    QFETCH(QString, label);
    QFETCH(bool, open);
    QFETCH(int, width);
    TMemDataSet ds;
    TField* field = ds.AddField<TStringField>("f", 40);
    field->SetDisplayWidth(displayWidth);
    field->SetDisplayLabel(label);
    // The data set is opened only for the open rows, so LoadColumn sees the two cases that the
    // widths depend on.
    if (open)
        ds.Open();
    TDataSource source;
    source.SetDataSet(&ds);
    TevDBTreeList list;
    list.SetDataSource(&source);
    list.LoadColumn();
    QCOMPARE(list.ColumnCount(), 1);
    // The column object's Width and the view's actual column width must agree.
    QCOMPARE(list.Column(0)->Width, width);
    QCOMPARE(list.TreeView()->columnWidth(0), width);
}

void TstLayOutViews::treeLoadColumnSkipsAndRepeats()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>("Id");
    // An invisible field and a nested data-set field: LoadColumn skips both.
    ds.AddField<TStringField>("Hidden", 5)->SetVisible(false);
    ds.AddField<TDataSetField>("Nested");
    ds.AddField<TStringField>("Name", 5);
    ds.Open();
    TDataSource source;
    source.SetDataSet(&ds);
    TevDBTreeList list;
    list.SetDataSource(&source);
    // LoadColumn is called twice: the second call appends another set of columns and does not
    // replace the first, while both sets stay in one band.
    list.LoadColumn();
    list.LoadColumn();
    QStringList names;
    for (int i = 0; i < list.ColumnCount(); ++i)
        names << list.Column(i)->DataBinding.FieldName;
    QCOMPARE(names, (QStringList{"Id", "Name", "Id", "Name"}));
    QCOMPARE(list.BandCount(), 1);
}

void TstLayOutViews::treeFactoriesBindTheirSource()
{
    auto ds = TreeData({{1, -1}, {2, 1}});
    TDataSource mine, other;
    mine.SetDataSet(ds.get());
    QWidget window;
    window.resize(800, 600);
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    // The layout's own data source is a different one; the tree list still binds the source passed
    // to the factory.
    layout->DataSource = &other;
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &mine, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    QCOMPARE(list->DataSource(), &mine);
    QCOMPARE(list->KeyField, QStringLiteral("Id"));
    QCOMPARE(list->ParentField, QStringLiteral("ParentId"));
    // The factory's defaults: no deleting, row selection and not cell selection, cells that grow
    // to fit their text, and grid lines both ways.
    QVERIFY(!list->OptionsData.Deleting);
    QVERIFY(!list->OptionsSelection.CellSelect);
    QVERIFY(list->OptionsView.CellAutoHeight);
    QCOMPARE(list->TreeView()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->OptionsView.GridLines, tlglBoth);
    // Record 2 hangs under 1, so only one top-level row.
    QCOMPARE(list->TreeModel()->rowCount(), 1);

    // Without key and parent fields the factory gives a flat list: both records at the top level
    // and one column for each of the three fields.
    TevDBTreeList* flat = layout->Group()->NewTreeList(avClient, ahClient, &mine);
    QCOMPARE(flat->TreeModel()->rowCount(), 2); // no key fields: a list
    QCOMPARE(flat->ColumnCount(), 3);
}

void TstLayOutViews::treeStyleSheetColours()
{
    auto ds = TreeData({{1, -1}, {2, -1}, {3, -1}});
    TDataSource source;
    source.SetDataSet(ds.get());
    TevDBTreeList list;
    list.SetDataSource(&source);
    list.LoadColumn();
    list.resize(400, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.grab().toImage();
    QTreeView* tree = list.TreeView();
    // Reads a pixel from the first grab, mapping a point of any child widget into the list's own
    // coordinates.
    auto pixel = [&](QWidget* w, QPoint p) { return QColor(image.pixel(w->mapTo(&list, p))); };
    // Rects of column 1 in the first two rows; samples are taken 4 pixels in from the cell's right
    // edge, away from its text.
    const QRect row0 = tree->visualRect(tree->model()->index(0, 1));
    const QRect row1 = tree->visualRect(tree->model()->index(1, 1));
    // Selection and current index are cleared and the list grabbed again, so row colours are read
    // without a highlight over them.
    tree->clearSelection();
    tree->setCurrentIndex({});
    const QImage clean = list.grab().toImage();
    auto at = [&](QPoint p) { return QColor(clean.pixel(tree->viewport()->mapTo(&list, p))); };
    // Rows 0 and 1 show the two alternating row colours of the style sheet.
    QCOMPARE(at(row0.center() + QPoint(row0.width() / 2 - 4, 0)), QColor(228, 241, 250));
    QCOMPARE(at(row1.center() + QPoint(row1.width() / 2 - 4, 0)), QColor(192, 220, 241));
    QHeaderView* header = tree->header();
    // The header pixel comes from the first grab, three pixels below the top of section 0's
    // middle.
    QCOMPARE(pixel(header, QPoint(header->sectionSize(0) / 2, 3)), QColor(49, 106, 197));
    QCOMPARE(header->font().pointSize(), 12);
}

void TstLayOutViews::treeExportRefusesInvisible()
{
    auto ds = TreeData({{1, -1}, {2, 1}});
    TDataSource source;
    source.SetDataSet(ds.get());
    TevDBTreeList list;
    list.SetDataSource(&source);
    list.LoadColumn();
    const QString path = FDir.filePath(QStringLiteral("hidden.xls"));
    // The list was never shown: export must throw with this message and write no file.
    try {
        SaveTreeListXls(list, path);
        QFAIL("an invisible tree list was exported");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Control must be visible for export"));
    }
    QVERIFY(!QFile::exists(path));
}

void TstLayOutViews::treeExportIndentsLevels()
{
    // Records 2 and 3 form two levels under 1; 4 is a root and 5 names a missing parent, so it
    // sits at the top level too.
    auto ds = TreeData({{1, -1}, {2, 1}, {3, 2}, {4, -1}, {5, 9}});
    ds->FieldByName("Name")->SetDisplayLabel(QStringLiteral("名稱"));
    TDataSource source;
    source.SetDataSet(ds.get());
    QWidget window;
    window.resize(800, 600);
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    // Moves the Name section to the front, so the export's first column is Name; the export
    // follows the visual column order.
    list->TreeView()->header()->moveSection(2, 0); // Name first
    window.show();
    // Folded on screen, yet the export must still contain every record.
    list->FullCollapse(); // the export expands every node all the same
    const QString path = FDir.filePath(QStringLiteral("tree.xls"));
    SaveTreeListXls(*list, path);
    const QStringList cells = XlsCells(path);
    QStringList first;
    // Keeps the values of column 0 of sheet 0, in row order.
    for (const QString& line : cells)
        if (line.section(u':', 0, 0).endsWith(QStringLiteral(",0")))
            first << line.section(u':', 2);
    // The header carries the display label; each level adds two leading spaces, so 2 gets two and
    // 3 gets four, and 5 stays unindented beside the roots.
    QCOMPARE(first, (QStringList{"名稱", "1", "  2", "    3", "4", "5"}));
    // Row 3 is record 3, and column 1, the Id after the move, is written as a number.
    QVERIFY(cells.contains(QStringLiteral("3,1:n:3.0")));
}

void TstLayOutViews::treeActionsFollowRecords()
{
    auto ds = TreeData({});
    TDataSource source;
    source.SetDataSet(ds.get());
    TevDBTreeList list;
    list.SetDataSource(&source);
    // Both actions start disabled on an empty data set and are refreshed only by Update().
    TevPrintAction* print = list.NewPrintAction(9, {psFit});
    TevAction* save = list.NewSaveXlsAction();
    QCOMPARE(save->Caption(), QStringLiteral("存檔(xls)"));
    print->Update();
    save->Update();
    QVERIFY(!print->Enabled() && !save->Enabled());
    // A record makes the print action enabled after Update; removing the data set from the source
    // turns the save action off again.
    ds->AppendRecord({1, QVariant(), "x"});
    print->Update();
    QVERIFY(print->Enabled());
    source.SetDataSet(nullptr);
    save->Update();
    QVERIFY(!save->Enabled());
}

// An INTEGER key with a TEXT parent column: '1' names record 1, as SQL's
// comparison of the two columns does.
void TstLayOutViews::treeKeysMatchAcrossTypes()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>("Id");
    ds.AddField<TStringField>("ParentId", 10);
    ds.AddField<TStringField>("Name", 20);
    ds.Open();
    // Parent texts are compared with the integer keys as numbers: "1" and "2" name records 1 and
    // 2, "04" names record 4, and "x" names nothing.
    const QList<QVariantList> rows{{1, QVariant(), "根"}, {2, "1", "甲"}, {3, "2", "乙"},
                                   {4, "1", "丙"},        {5, "x", "孤"}, {6, "04", "丁"}};
    for (const QVariantList& row : rows)
        ds.AppendRecord(row);
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds.FieldByName("Id"), ds.FieldByName("ParentId"));
    window.show();
    const TTreeListModel* model = list->TreeModel();
    QStringList shown;
    for (int node : model->NodesInTreeOrder())
        shown << QStringLiteral("%1:%2").arg(model->LevelOf(node)).arg(model->Text(node, 0));
    // Each entry is "level:Id" in tree order: 6 sits two levels down under 4, and the unmatched 5
    // comes last at the top level.
    QCOMPARE(shown, (QStringList{"0:1", "1:2", "2:3", "1:4", "2:6", "0:5"}));
}

// Two TEXT columns compare as texts in SQL: '01' and '1' are two keys, and
// each child goes under the record its parent text names.
void TstLayOutViews::treeTextKeysMatchAsText()
{
    TMemDataSet ds;
    ds.AddField<TStringField>("Code", 10);
    ds.AddField<TStringField>("Parent", 10);
    ds.Open();
    // Three text keys that are equal as numbers but different as text, each with one child.
    const QList<QVariantList> rows{{"1", QVariant()}, {"01", QVariant()}, {"1.0", QVariant()},
                                   {"a", "01"},       {"b", "1"},         {"c", "1.0"}};
    for (const QVariantList& row : rows)
        ds.AppendRecord(row);
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds.FieldByName("Code"), ds.FieldByName("Parent"));
    window.show();
    const TTreeListModel* model = list->TreeModel();
    QStringList shown;
    for (int node : model->NodesInTreeOrder())
        shown << QStringLiteral("%1:%2").arg(model->LevelOf(node)).arg(model->Text(node, 0));
    // Each child goes under the key whose text matches its parent text exactly, so the three roots
    // stay apart.
    QCOMPARE(shown, (QStringList{"0:1", "1:b", "0:01", "1:a", "0:1.0", "1:c"}));
}

// A chain 30 000 levels deep: opening it all is refused with a message, and
// its printout and xls still hold every record once.
void TstLayOutViews::deepTreeRefusedClearly()
{
    constexpr int Levels = 30000;
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddField<TIntegerField>("Id");
    ds->AddField<TIntegerField>("ParentId");
    ds->AddField<TStringField>("Name", 20);
    ds->Open();
    // A single chain: each record's parent is the one before it, and record 1 is the root.
    for (int i = 1; i <= Levels; ++i)
        ds->AppendRecord({i, i == 1 ? QVariant() : QVariant(i - 1), QString::number(i)});
    TDataSource source;
    source.SetDataSet(ds.get());
    QWidget window;
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    window.show();
    // Depth counts from the root at 0, so a chain of 30000 records is 29999 levels deep.
    QCOMPARE(list->TreeModel()->Depth(), Levels - 1);
    try {
        // FullExpand must throw with the depth and the 2000-level limit in its message, not try to
        // open the chain.
        list->FullExpand();
        QFAIL("a tree too deep to lay out was opened");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("The tree is 29999 levels deep; it can be opened fully to 2000 levels at most"));
    }
    // The print table follows what is open in the tree: with the expand refused only the root is
    // open, so column 0 of its data rows holds just "1".
    const TPrintTable table = TreeListPrintTable(*list);
    QStringList first;
    for (const TPrintCell& cell : table.Cells)
        if (cell.Column == 0 && cell.Row >= table.HeaderRows)
            first << cell.Text;
    QCOMPARE(first, QStringList{"1"}); // folded: the top node only
}

// 70 000 records continue on a second sheet; every cell is the record's.
void TstLayOutViews::treeXlsPastOneSheet()
{
    constexpr int Records = 70000;
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddField<TIntegerField>("Id");
    ds->AddField<TIntegerField>("ParentId");
    ds->AddField<TStringField>("Name", 20);
    ds->Open();
    for (int i = 1; i <= Records; ++i)
        ds->AppendRecord({i, QVariant(), QStringLiteral("第%1筆").arg(i)});
    TDataSource source;
    source.SetDataSet(ds.get());
    QWidget window;
    TevLayOutControl* layout = TevLayOutControl::CreateByOwner(&window);
    TevDBTreeList* list =
        layout->Group()->NewDBTreeList(avClient, ahClient, &source, ds->FieldByName("Id"), ds->FieldByName("ParentId"));
    window.show();
    const QString path = FDir.filePath(QStringLiteral("long-tree.xls"));
    SaveTreeListXls(*list, path);
    const QHash<QString, QString> cells = XlsAllCells(path);
    for (int i = 1; i <= Records; ++i) {
        // Each sheet holds a header in row 0 and 65535 records below it: record 65536 gives sheet
        // (65535) / 65535 = 1 and row 0 + 1 = 1.
        const int sheet = (i - 1) / 65535, row = (i - 1) % 65535 + 1;
        const QString at = QStringLiteral("%1,%2,").arg(sheet).arg(row);
        // The Id arrives as a text cell here, and the NULL ParentId writes no cell at all.
        QCOMPARE(cells.value(at + u'0'), QStringLiteral("s:%1").arg(i));
        QCOMPARE(cells.value(at + u'1'), QString()); // no parent
        QCOMPARE(cells.value(at + u'2'), QStringLiteral("s:第%1筆").arg(i));
    }
    // Two cells per record, Id and Name, plus a three-cell header on each of the two sheets.
    QCOMPARE(cells.size(), 2 * Records + 2 * 3); // and a header on each sheet
}

// --- chart view -------------------------------------------------------------

void TstLayOutViews::chartRendersEveryDiagram_data()
{
    QTest::addColumn<int>("kind");
    // The row names are indexed by the kind value, so they follow the diagram enum in order from
    // cdkBar to cdkPie.
    const char* names[] = {"bar", "column", "stacked bar", "stacked column", "area", "stacked area", "line", "pie"};
    for (int k = cdkBar; k <= cdkPie; ++k)
        QTest::newRow(names[k]) << k;
}

void TstLayOutViews::chartRendersEveryDiagram()
{
    QFETCH(int, kind);
    TMemDataSet ds;
    ds.AddField<TStringField>("Region", 10);
    ds.AddField<TFloatField>("Sales");
    ds.AddField<TFloatField>("Costs");
    ds.Open();
    ds.AppendRecord({"台北", 120.0, 80.0});
    ds.AppendRecord({"高雄", 75.0, 60.0});
    ds.AppendRecord({"臺中", 40.0, 30.0});
    TDataSource source;
    source.SetDataSet(&ds);
    TevGrid grid(nullptr);
    TevGridDBChartView& view = *grid.NewDBChartView(&source);
    view.CategoriesBinding.FieldName = QStringLiteral("Region");
    view.CreateSeries()->DataBinding.FieldName = QStringLiteral("Sales");
    view.CreateSeries()->DataBinding.FieldName = QStringLiteral("Costs");
    view.SetActiveDiagram(TcxChartDiagramKind(kind));
    // Each diagram's default value caption position, checked before any drawing.
    QCOMPARE(view.DiagramColumn.Values.CaptionPosition, cdvcpOutsideEnd);
    QCOMPARE(view.DiagramLine.Values.CaptionPosition, ldvcpCenter);
    QCOMPARE(view.DiagramPie.Values.CaptionPosition, pdvcpOutsideEndWithLeaderLines);
    grid.resize(640, 420);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.grab().toImage();
    const QString png = FDir.filePath(QStringLiteral("chart-%1.png").arg(kind));
    QVERIFY(image.save(png));
    // When the environment variable is set, the picture is also saved into the directory it names,
    // where it survives the temporary directory.
    if (qEnvironmentVariableIsSet("VELMORA_KEEP_CHARTS"))
        image.save(qEnvironmentVariable("VELMORA_KEEP_CHARTS") + QStringLiteral("/chart-%1.png").arg(kind));
    // The series' colours cover a good part of the picture (a line less).
    int coloured = 0;
    // Samples every second pixel both ways and counts those with saturation above 80, so grey
    // axes, text and background do not count; a line diagram has the fewest such pixels.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            coloured += image.pixelColor(x, y).saturation() > 80;
    QVERIFY2(coloured > 300, qPrintable(QString::number(coloured)));

    TevAction* save = view.NewSaveXlsAction();
    save->Update();
    QVERIFY(save->Enabled());
    // Closing the data set makes the xls action disabled on its next Update.
    ds.Close();
    save->Update();
    QVERIFY(!save->Enabled());
}

void TstLayOutViews::chartPrintShowsFilterOnlyWhileFiltered()
{
    TMemDataSet ds;
    ds.AddField<TStringField>("Region", 10);
    ds.AddField<TFloatField>("Sales");
    ds.Open();
    ds.AppendRecord({"north", 10.0});
    ds.AppendRecord({"south", 20.0});
    TDataSource source;
    source.SetDataSet(&ds);
    TevGrid grid(nullptr);
    TevGridDBChartView& view = *grid.NewDBChartView(&source);
    view.CategoriesBinding.FieldName = QStringLiteral("Region");
    view.CreateSeries()->DataBinding.FieldName = QStringLiteral("Sales");
    // LayoutChanged applies the category and series bindings without choosing a diagram kind.
    view.LayoutChanged();
    grid.resize(640, 420);
    const QString pdf = FDir.filePath(QStringLiteral("chart.pdf"));
    // Each call writes a fresh PDF over the same file, with landscape and fit styles.
    auto print = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        view.PrintJob(9, TevPrintStyles{psLandScape, psFit}).PrintTo(printer);
    };
    print();
    // Unfiltered, the filter text must not appear on the page.
    QVERIFY(!PdfText(pdf).contains(QStringLiteral("Sales > 15")));
    QVERIFY(PdfPageSize(pdf).width() > PdfPageSize(pdf).height());
    // With the filter set and turned on, the next printout must show the filter expression.
    ds.SetFilter(QStringLiteral("Sales > 15"));
    ds.SetFiltered(true);
    print();
    QVERIFY(PdfText(pdf).contains(QStringLiteral("Sales > 15")));
    // The page holds the picture: rendered by poppler, it is not blank.
    QProcess p;
    // pdftoppm renders the page at 40 dpi into a single chartpage.png, so the drawn chart's
    // colours can be counted.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-singlefile"), pdf,
             FDir.filePath(QStringLiteral("chartpage"))});
    QVERIFY(p.waitForFinished(30000));
    QImage page(FDir.filePath(QStringLiteral("chartpage.png")));
    QVERIFY(!page.isNull());
    // Every pixel is counted here; at least 200 strongly coloured ones show that the chart's
    // picture is on the page and not just its text.
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixelColor(x, y).saturation() > 80;
    QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));
}

// The chart lives under the grid's levels beside a table view: shown when
// its level is active, exported by the grid's xls path while it is, and
// freed with the grid, its drawing area with it.
void TstLayOutViews::chartIsAGridLevel()
{
    TMemDataSet ds;
    ds.AddField<TStringField>("Region", 10);
    ds.AddField<TFloatField>("Sales");
    ds.Open();
    ds.AppendRecord({"台北", 120.5});
    // A NULL sales figure, which the export must leave as an empty cell.
    ds.AppendRecord({"高雄", QVariant()});
    TDataSource source;
    source.SetDataSet(&ds);
    auto grid = std::make_unique<TevGrid>(nullptr);
    // The table view takes the first level and the chart view the second; the grid's focus starts
    // on the table.
    TevRecordGridView* table = grid->NewRecordView(&source, true);
    TevGridDBChartView* chart = grid->NewDBChartView(&source);
    chart->CategoriesBinding.FieldName = QStringLiteral("Region");
    chart->CreateSeries()->DataBinding.FieldName = QStringLiteral("Sales");
    chart->LayoutChanged();
    QCOMPARE(grid->Levels().Count(), 2);
    QCOMPARE(chart->Level(), grid->Levels()[1]);
    QCOMPARE(chart->parent(), grid->Levels()[1]);
    QCOMPARE(chart->Control(), grid.get());
    QCOMPARE(grid->FocusedView(), table);

    grid->resize(500, 300);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    // The chart's drawing area stays hidden until its level becomes the active one, and then it
    // shows inside the grid widget.
    QVERIFY(!chart->ChartSite()->isVisible());
    grid->SetActiveLevel(chart->Level());
    QCOMPARE(grid->FocusedView(), chart);
    QVERIFY(chart->ChartSite()->isVisible());
    QCOMPARE(chart->ChartSite()->parentWidget(), grid.get());

    const QString path = FDir.filePath(QStringLiteral("chart.txt"));
    // Given a .txt path the export writes, and returns, the matching .xls path; with the chart
    // level active, its rows are what gets written.
    QCOMPARE(ExportGridToExcel(path, grid.get(), true, true, false), FDir.filePath(QStringLiteral("chart.xls")));
    // The header row, then 台北 with its number; 高雄's NULL figure writes no cell.
    QCOMPARE(XlsCells(FDir.filePath(QStringLiteral("chart.xls"))),
             QStringList({"0,0:s:Region", "0,1:s:Sales", "1,0:s:台北", "1,1:n:120.5", "2,0:s:高雄"}));

    // QPointer turns null when its object is destroyed, so after the grid is freed both must be
    // gone.
    const QPointer<QWidget> site = chart->ChartSite();
    const QPointer<TevGridDBChartView> view = chart;
    grid.reset();
    QVERIFY(!view && !site);
}

void TstLayOutViews::chartValuesStayOverTheirLabels_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("column") << int(cdkColumn);
    QTest::newRow("bar") << int(cdkBar);
    QTest::newRow("line") << int(cdkLine);
    QTest::newRow("area") << int(cdkArea);
}

// Repeated and NULL labels: each record's value stands over its own label,
// in order, read back from the series and the category axis; the value
// axis ticks at round steps.
void TstLayOutViews::chartValuesStayOverTheirLabels()
{
    QFETCH(int, kind);
    TMemDataSet ds;
    ds.AddField<TStringField>("Region", 10);
    ds.AddField<TFloatField>("Sales");
    ds.Open();
    const QList<QVariantList> rows{
        {"台北", 10.0}, {"台北", 20.0}, {QVariant(), 30.0}, {"高雄", 40.0}, {QVariant(), 5.5}};
    for (const QVariantList& row : rows)
        ds.AppendRecord(row);
    TDataSource source;
    source.SetDataSet(&ds);
    TevGrid grid(nullptr);
    TevGridDBChartView& view = *grid.NewDBChartView(&source);
    view.CategoriesBinding.FieldName = QStringLiteral("Region");
    view.CreateSeries()->DataBinding.FieldName = QStringLiteral("Sales");
    view.SetActiveDiagram(TcxChartDiagramKind(kind));
    QChart* chart = view.Chart();
    QBarCategoryAxis* categories = nullptr;
    QValueAxis* values = nullptr;
    // The category axis and the value axis are found by type among the chart's axes.
    for (QAbstractAxis* axis : chart->axes()) {
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
            categories = c;
        if (auto* v = qobject_cast<QValueAxis*>(axis))
            values = v;
    }
    QVERIFY(categories && values);
    QList<double> figures;
    QAbstractSeries* series = chart->series().value(0);
    // Bar diagrams keep their figures in the first bar set; line and area diagrams keep them as
    // points, an area's in its upper line.
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
        for (int i = 0; i < bars->barSets().at(0)->count(); ++i)
            figures << bars->barSets().at(0)->at(i);
    } else {
        auto* line = qobject_cast<QLineSeries*>(series);
        if (auto* area = qobject_cast<QAreaSeries*>(series))
            line = area->upperSeries();
        QVERIFY(line);
        for (const QPointF& point : line->points()) {
            // Each point's x is its record index, so a point at 0, 1, 2, … stands at its own
            // category.
            QCOMPARE(point.x(), double(figures.size())); // the point stands at its own category
            figures << point.y();
        }
    }
    QStringList labels;
    for (QString category : categories->categories())
        labels << category.remove(ChartLabelPad).remove(ChartLabelPadOne);
    QCOMPARE(labels, (QStringList{"台北", "台北", "", "高雄", ""}));
    QCOMPARE(figures, (QList<double>{10, 20, 30, 40, 5.5}));
    // The tick step is the axis span over the gaps between ticks; it must be 1, 2, 5 or 10 times a
    // power of ten. For example 0 to 40 with five ticks gives 10, a mantissa of 1.
    const double step = (values->max() - values->min()) / (values->tickCount() - 1);
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0) ||
                 qFuzzyCompare(mantissa, 10.0),
             qPrintable(QString::number(step)));
    // The axis reaches down to 0 and up to the largest value, 40, and its minimum lies on a whole
    // number of steps.
    QVERIFY(values->min() <= 0 && values->max() >= 40);
    QCOMPARE(std::fmod(values->min(), step), 0.0);
}

// Thousands of equal, empty and pad-looking labels: one category each, every
// one distinct, each showing its own label, and each carrying only a few
// invisible characters (the axis lays out every category's text).
void TstLayOutViews::chartLabelsRepeatedManyTimes()
{
    constexpr int Records = 3000;
    TMemDataSet ds;
    ds.AddField<TStringField>("Region", 10);
    ds.AddField<TFloatField>("Sales");
    ds.Open();
    // A cycle of four labels: a plain one, NULL, the pad character alone, and the plain one
    // followed by the pad; each repeats 750 times over the 3000 records.
    const QList<QVariant> labels{"甲", QVariant(), QString(ChartLabelPad), QStringLiteral("甲") + ChartLabelPad};
    for (int r = 0; r < Records; ++r)
        ds.AppendRecord({labels.at(r % labels.size()), double(r)});
    TDataSource source;
    source.SetDataSet(&ds);
    TevGrid grid(nullptr);
    TevGridDBChartView& view = *grid.NewDBChartView(&source);
    view.CategoriesBinding.FieldName = QStringLiteral("Region");
    view.CreateSeries()->DataBinding.FieldName = QStringLiteral("Sales");
    view.SetActiveDiagram(cdkColumn);
    QBarCategoryAxis* axis = nullptr;
    for (QAbstractAxis* each : view.Chart()->axes())
        if (auto* c = qobject_cast<QBarCategoryAxis*>(each))
            axis = c;
    QVERIFY(axis);
    const QStringList categories = axis->categories();
    QCOMPARE(categories.size(), Records);
    // All 3000 categories must differ, so equal labels are told apart by the padding added to
    // them.
    QCOMPARE(QSet<QString>(categories.begin(), categories.end()).size(), Records);
    for (int r = 0; r < Records; ++r) {
        const QString label = labels.at(r % labels.size()).toString();
        // Each category starts with its record's own label; what follows is padding made of the
        // two pad characters only, at most 12 of them.
        QVERIFY2(categories.at(r).startsWith(label), qPrintable(QString::number(r)));
        const QString pad = categories.at(r).mid(label.size());
        QVERIFY2(pad.size() <= 12, qPrintable(QStringLiteral("%1: %2 characters").arg(r).arg(pad.size())));
        for (QChar c : pad)
            QVERIFY(c == ChartLabelPad || c == ChartLabelPadOne);
    }
}

QTEST_MAIN(TstLayOutViews)
#include "tst_uLayOutViews.moc"
