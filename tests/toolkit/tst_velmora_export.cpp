// velmora-export as a program on real SQLite files: workbooks read back by
// xlrd and libfreexl, pivot figures against SQL GROUP BY on the same file,
// PDFs read by poppler; and the failures, each one line and exit status 1
// with nothing written at the output.

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/testsupport/JsonTool.h"
#include "tests/testsupport/PdfTools.h"
#include "tests/testsupport/TestFiles.h"
#include "tests/testsupport/TestProcess.h"

namespace {

// Outcome of one run of the program; the tests read only these two fields to judge success or
// failure.
struct TRun
{
    // Stays -1 when Run could not start the binary, it did not finish in time or it did not exit
    // normally, so any check for 0 or 1 then fails.
    int ExitCode = -1;
    // Standard error only, decoded as UTF-8; standard output is never read.
    QString Err;
};

// Ids 1 to 240 go into table gear; grid checks expect this many data rows plus one header row.
constexpr int GearRows = 240;
// Row id gets Units[id % 3] in initTestCase, so each of the three units gets 80 rows.
const QStringList Units{QStringLiteral("第一大隊"), QStringLiteral("第二大隊"), QStringLiteral("第三大隊")};
// Row id gets Kinds[(id / 3) % 4]: ids 1 and 2 take the first kind and 3 to 5 the second, so every
// unit meets all four kinds.
const QStringList Kinds{QStringLiteral("水帶"), QStringLiteral("瞄子"), QStringLiteral("空氣呼吸器"),
                        QStringLiteral("破壞器材")};

// Item code of a gear id, zero-padded to four digits: 7 gives G0007 and 240 gives G0240. Printout
// tests count these codes to see each row exactly once.
QString Code(int id)
{
    return QStringLiteral("G%1").arg(id, 4, 10, QLatin1Char('0'));
}

// A sheet of a reader's dump: (row, column) -> the cell's [row, col, kind, value, ...].
using TCells = QHash<QPair<int, int>, QJsonArray>;

// Indexes one sheet of a reader's JSON dump by position, using the first two entries of each cell
// array as row and column. A cell the reader leaves out is absent from the hash, so looking it up
// gives an empty array.
TCells Cells(const QJsonObject& dump, int sheet = 0)
{
    TCells cells;
    for (const QJsonValue& item : dump.value(u"sheets").toArray().at(sheet).toObject().value(u"cells").toArray()) {
        const QJsonArray cell = item.toArray();
        cells.insert({cell.at(0).toInt(), cell.at(1).toInt()}, cell);
    }
    return cells;
}

// A cell's value as text: numbers as the shortest text that reads back the same.
QString Text(const TCells& cells, int row, int col)
{
    // For a cell not in the hash, the fourth entry of the empty array is undefined, so the result
    // is an empty string, the same as a missing value.
    const QJsonValue value = cells.value({row, col}).at(3);
    // Fifteen significant digits give "0.75" for a price of 0.75 and "240" for id 240. The grid
    // test builds its SQL side in the same form, so both sides compare as text.
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

// Row count the reader reports for a sheet, header row included.
int RowCount(const QJsonObject& dump, int sheet = 0)
{
    return dump.value(u"sheets").toArray().at(sheet).toObject().value(u"rows").toInt();
}

// Dumps a workbook through the xlrd-based Python script named by the string-literal macros
// XLS_PYTHON and READ_XLS.
QJsonObject ReadXlrd(const QString& path)
{
    return RunJsonTool(QStringLiteral(XLS_PYTHON), {QStringLiteral(READ_XLS), path});
}

// Dumps the same workbook through the libfreexl-based tool. Tests loop over both readers, so a
// file that either reader reads differently fails.
QJsonObject ReadFreexl(const QString& path)
{
    return RunJsonTool(QStringLiteral(XLS_DUMP), {path});
}

} // namespace

// Runs the built velmora-export binary on one SQLite file made in initTestCase inside a temporary
// directory. Each output is checked with outside readers against the same data queried through the
// "figures" connection.
class TestVelmoraExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void gridXlsHoldsEveryRow();
    void gridPdf_data();
    void gridPdf();
    void pivotFiguresMatchSql_data();
    void pivotFiguresMatchSql();
    void treeXlsShowsEveryNodeOnce();
    void groupedGridFollowsSql();
    void failures_data();
    void failures();
    void cutWordWarns();

private:
    // Starts the binary with the given arguments and waits up to three minutes; TRun records what
    // a failed start or a timeout leaves.
    TRun Run(const QStringList& arguments) const;
    // Every output and the database live in FDir, which QTemporaryDir removes when the test object
    // goes.
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Path of the SQLite file that every run passes to --db.
    QString Db() const { return Path(QStringLiteral("gear.db")); }
    // Runs SQL on the "figures" connection. A failing statement only logs a warning and returns
    // the inactive query, whose next() then gives false, so the caller's own checks fail.
    QSqlQuery Query(const QString& sql) const;

    // initTestCase verifies creation first; every other slot assumes the directory is valid.
    QTemporaryDir FDir;
};

// Builds gear.db once for all tests: 240 rows in gear and eight in nodes. Later tests only read
// it, and failures checks that its bytes stay the same.
void TestVelmoraExport::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Stops early with a hint when the binary is missing, rather than letting every test fail
    // inside Run.
    QVERIFY2(QFile::exists(BinPath(QStringLiteral("velmora-export"))), "build velmora-export first");
    // Named connection "figures", used by Query and removed in cleanupTestCase, so the default
    // connection stays untouched.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("figures"));
    db.setDatabaseName(Db());
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE gear (id INTEGER PRIMARY KEY, code TEXT, unit TEXT, kind TEXT, "
                                      "qty INTEGER, price REAL, note TEXT)")));
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE nodes (name TEXT, id INTEGER, parent INTEGER)")));
    // One transaction around all inserts, committed at the end, so the file is complete before any
    // test runs the program on it.
    QVERIFY(db.transaction());
    // Prepared once; each exec below consumes the seven values bound in column order and leaves
    // the query ready for the next row.
    QVERIFY(query.prepare(QStringLiteral("INSERT INTO gear VALUES (?, ?, ?, ?, ?, ?, ?)")));
    for (int id = 1; id <= GearRows; ++id) {
        query.addBindValue(id);
        query.addBindValue(Code(id));
        query.addBindValue(Units[id % 3]);
        query.addBindValue(Kinds[(id / 3) % 4]);
        // Some quantities missing: count counts them, the others skip them.
        query.addBindValue(id % 9 == 0 ? QVariant() : QVariant(id * 37 % 101));
        // Prices are quarters: id 3 gives 0.75 and id 240 gives 60, whose decimal text is exact.
        query.addBindValue(id * 0.25);
        // Every seventh row has no note, 34 rows in all, which the grid must show as empty cells.
        query.addBindValue(id % 7 == 0 ? QVariant() : QVariant(QStringLiteral("備註%1").arg(id)));
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
    // A tree with an orphan (5: no node 99) and a cycle (6 and 7), 8 under 6.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO nodes VALUES ('總局', 1, NULL), ('第一科', 2, 1), ('第二科', 3, 1), "
                                      "('第一股', 4, 2), ('孤兒', 5, 99), ('甲', 6, 7), ('乙', 7, 6), ('丙', 8, 6)")));
    // Only after commit do the 240 rows reach the file the program opens.
    QVERIFY(db.commit());
}

void TestVelmoraExport::cleanupTestCase()
{
    // Drops the connection registered in initTestCase.
    QSqlDatabase::removeDatabase(QStringLiteral("figures"));
}

QSqlQuery TestVelmoraExport::Query(const QString& sql) const
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("figures")));
    // Logs the statement with the driver's error; execution still returns the failed query.
    if (!query.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

TRun TestVelmoraExport::Run(const QStringList& arguments) const
{
    TTestProcess process;
    TRun run;
    // A run that cannot start returns with ExitCode still -1.
    if (!process.Start(BinPath(QStringLiteral("velmora-export")), arguments))
        return run;
    // 180000 ms is three minutes; a crash or a timeout also returns ExitCode -1 with Err empty.
    if (!process.Process().waitForFinished(180000) || process.Process().exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.Process().exitCode();
    run.Err = QString::fromUtf8(process.Process().readAllStandardError());
    return run;
}

// Both readers find the header row and every row of the query in its order,
// each cell the text the grid shows (a missing value an empty cell).
void TestVelmoraExport::gridXlsHoldsEveryRow()
{
    const QString out = Path(QStringLiteral("grid.xls"));
    const TRun run = Run(
        {"--db", Db(), "--sql", "SELECT id, code, unit, qty, price, note FROM gear ORDER BY id DESC", "--xls", out});
    // Success means exit 0 and nothing at all on standard error, warnings included.
    QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));
    const QStringList header{"id", "code", "unit", "qty", "price", "note"};
    // Both readers must see the same cells; a mismatch in either one fails the test.
    for (const QJsonObject& dump : {ReadXlrd(out), ReadFreexl(out)}) {
        const TCells cells = Cells(dump);
        // 240 data rows plus the header row make 241.
        QCOMPARE(RowCount(dump), GearRows + 1);
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(Text(cells, 0, c), header[c]);
        // Same query as the program's, so rows compare one by one in descending id order: sheet
        // row 1 must hold id 240.
        QSqlQuery rows = Query(QStringLiteral("SELECT id, code, unit, qty, price, note FROM gear ORDER BY id DESC"));
        for (int r = 1; rows.next(); ++r)
            for (int c = 0; c < header.size(); ++c) {
                const QVariant value = rows.value(c);
                // SQL NULL expects an empty cell, text stays as it is, and numbers go through the
                // same 15-digit form as Text, so qty 37 compares as "37" and price 0.75 as "0.75".
                const QString expected = value.isNull() ? QString()
                                         : value.typeId() == QMetaType::QString
                                             ? value.toString()
                                             : QString::number(value.toDouble(), 'g', 15);
                QVERIFY2(
                    Text(cells, r, c) == expected,
                    qPrintable(
                        QStringLiteral("row %1 col %2: %3, not %4").arg(r).arg(c).arg(Text(cells, r, c), expected)));
            }
    }
}

void TestVelmoraExport::gridPdf_data()
{
    // Extra options are appended after --db, --sql and --pdf.
    QTest::addColumn<QStringList>("options");
    // Expected page size in millimetres after orientation, width by height; the landscape rows
    // give the larger side as width.
    QTest::addColumn<QSizeF>("pageMm");
    QTest::addColumn<QString>("mode"); // grid, pivot, tree
    // With no options, the expected default page is 210 by 297 mm, portrait.
    QTest::newRow("A4 portrait") << QStringList{} << QSizeF(210, 297) << "grid";
    QTest::newRow("A3 landscape") << QStringList{"--paper", "8", "--landscape"} << QSizeF(420, 297) << "grid";
    QTest::newRow("Letter fitted") << QStringList{"--paper", "1", "--fit"} << QSizeF(215.9, 279.4) << "grid";
    // The pivot prints from the gear query, with unit as rows, kind as columns and summed
    // quantities.
    QTest::newRow("pivot on A4 landscape")
        << QStringList{"--landscape", "--pivot", "rows=unit", "cols=kind", "data=qty:sum"} << QSizeF(297, 210)
        << "pivot";
    // The tree row reads nodes instead of gear; see the sql choice in gridPdf.
    QTest::newRow("tree on A5") << QStringList{"--paper", "11", "--tree", "key=id", "parent=parent"} << QSizeF(148, 210)
                                << "tree";
}

// The page size and orientation asked for on every page; the grid's rows
// each once with the column headers on every page; the pivot's and the
// tree's texts.
void TestVelmoraExport::gridPdf()
{
    QFETCH(QStringList, options);
    QFETCH(QSizeF, pageMm);
    QFETCH(QString, mode);

    // Every row writes the same file, so it is removed first: a run that writes nothing cannot
    // pass on an older file's pages.
    const QString out = Path(QStringLiteral("print.pdf"));
    QFile::remove(out);
    // Tree mode reads nodes; the grid and pivot modes print gear ordered by id.
    const QString sql = mode == u"tree" ? QStringLiteral("SELECT name, id, parent FROM nodes")
                                        : QStringLiteral("SELECT code, unit, kind, qty, note FROM gear ORDER BY id");
    const TRun run = Run(QStringList{"--db", Db(), "--sql", sql, "--pdf", out} + options);
    QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));
    const int pages = PdfPageCount(out);
    QVERIFY(pages >= 1);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QSizeF size = PdfPageSize(out, page);
        // Each page is compared in points against the millimetre size times PointsPerMm, within
        // two points either way.
        QVERIFY2(qAbs(size.width() - pageMm.width() * PointsPerMm) < 2 &&
                     qAbs(size.height() - pageMm.height() * PointsPerMm) < 2,
                 qPrintable(QStringLiteral("page %1: %2 x %3 pt").arg(page).arg(size.width()).arg(size.height())));
        const QString text = PdfText(out, page);
        // Every grid page must repeat the header names code and note, the first and last columns.
        if (mode == u"grid")
            QVERIFY2(text.contains(QStringLiteral("code")) && text.contains(QStringLiteral("note")), qPrintable(text));
        all += text;
    }
    if (mode == u"grid") {
        // 240 rows cannot fit on one page, so a single page means rows were dropped.
        QVERIFY(pages > 1);
        // Each code exactly once across all pages: no row lost and none repeated at a page break.
        for (int id = 1; id <= GearRows; ++id)
            QVERIFY2(all.count(Code(id)) == 1, qPrintable(Code(id)));
    } else if (mode == u"pivot") {
        // The pivot printout must name every unit, every kind and the grand-total label.
        for (const QString& text : Units + Kinds + QStringList{QStringLiteral("總計")})
            QVERIFY2(all.contains(text), qPrintable(text));
    } else {
        // Each node name exactly once in the tree printout, including the orphan and both nodes of
        // the cycle.
        for (const QString name : {"總局", "第一科", "第二科", "第一股", "孤兒", "甲", "乙", "丙"})
            QVERIFY2(all.count(name) == 1, qPrintable(name));
    }
}

void TestVelmoraExport::pivotFiguresMatchSql_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("cols");
    QTest::addColumn<QString>("summary");
    // Only used to query SQLite; the program sees the summary name instead.
    QTest::addColumn<QString>("aggregate"); // the SQL of the same figure
    // Pairs each summary name given to --pivot with the SQL aggregate that must yield the same
    // figures.
    const struct
    {
        const char* summary;
        const char* aggregate;
    } types[] = {{"sum", "SUM(qty)"},
                 {"count", "COUNT(*)"}, // the group's rows, missing quantities too
                 {"min", "MIN(qty)"},
                 {"max", "MAX(qty)"},
                 {"avg", "AVG(qty)"}};
    // Five rows with unit as the row field and kind as the column field.
    for (const auto& type : types)
        QTest::addRow("unit by kind, %s", type.summary) << "unit"
                                                        << "kind" << type.summary << type.aggregate;
    // Three more with both fields as row levels and no column field, for sum, count and avg.
    for (const auto& type : {types[0], types[1], types[4]})
        QTest::addRow("unit and kind, %s", type.summary) << "unit,kind"
                                                         << "" << type.summary << type.aggregate;
}

// Every figure of the workbook, cells, group totals and the grand total,
// equals SQLite's GROUP BY of the same rows; every group SQL finds is there.
void TestVelmoraExport::pivotFiguresMatchSql()
{
    QFETCH(QString, rows);
    QFETCH(QString, cols);
    QFETCH(QString, summary);
    QFETCH(QString, aggregate);

    const QString out = Path(QStringLiteral("pivot.xls"));
    QStringList arguments{"--db",
                          Db(),
                          "--sql",
                          "SELECT unit, kind, qty FROM gear",
                          "--xls",
                          out,
                          "--pivot",
                          "rows=" + rows,
                          "data=qty:" + summary};
    // cols= is left out entirely when the row gives no column field.
    if (!cols.isEmpty())
        arguments << "cols=" + cols;
    const TRun run = Run(arguments);
    QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));

    // SQL's figure of every group the pivot shows, its row fields' leading
    // ones by its column fields' leading ones: "kind=..|unit=.." (fields in
    // name order) -> value.
    const QStringList rowFields = rows.split(u',');
    // Splitting an empty string would give one empty field, hence the check.
    const QStringList colFields = cols.isEmpty() ? QStringList() : cols.split(u',');
    QHash<QString, double> expected;
    QList<QStringList> groups;
    // Every prefix of the row fields paired with every prefix of the column fields. For rows=unit
    // and cols=kind that is no field, kind, unit, and unit with kind: the grand total, the column
    // totals, the row totals and the cells.
    for (qsizetype r = 0; r <= rowFields.size(); ++r)
        for (qsizetype c = 0; c <= colFields.size(); ++c)
            groups << rowFields.mid(0, r) + colFields.mid(0, c);
    // Copied on each pass so it can be sorted; sorted names give the key order that the workbook
    // side also sorts into.
    for (QStringList group : groups) {
        group.sort();
        // With no field there is neither a select-list prefix nor a GROUP BY, e.g. "SELECT
        // SUM(qty) FROM gear", one row for the grand total.
        QSqlQuery query =
            Query(QStringLiteral("SELECT %1%2 FROM gear%3")
                      .arg(group.isEmpty() ? QString() : group.join(u',') + u',', aggregate,
                           group.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + group.join(u',')));
        while (query.next()) {
            QStringList key;
            for (int i = 0; i < group.size(); ++i)
                key << group[i] + u'=' + query.value(i).toString();
            // A NULL aggregate, such as MIN over a group whose quantities are all missing, adds no
            // key, so the workbook must then have no cell there.
            if (!query.value(int(group.size())).isNull())
                expected.insert(key.join(u'|'), query.value(int(group.size())).toDouble());
        }
    }
    // Unit by kind gives 1 + 4 + 3 + 12 = 20 keys; more than 10 shows the SQL side did find the
    // groups.
    QVERIFY(expected.size() > 10);

    // The workbook: column headers on the first row (one column field at
    // most here), row headers in the first columns; "X 合計" a group's total
    // line, "總計" the grand total's.
    const QJsonObject dump = ReadXlrd(out);
    const TCells cells = Cells(dump);
    // Row headers fill the first columns, one per row field, so figures start at column left.
    const int left = int(rowFields.size());
    QHash<int, QString> columnGroup; // column -> "kind=..", empty for the total
    // Column headers are read rightward until the first missing cell on row 0.
    for (int c = left; cells.contains({0, c}); ++c) {
        const QString label = Text(cells, 0, c);
        // With no column field, every figure column is a total, keyed by the row fields alone.
        columnGroup.insert(c, colFields.isEmpty() || label == QStringLiteral("總計") ? QString()
                                                                                     : colFields[0] + u'=' + label);
    }
    QVERIFY(!columnGroup.isEmpty());
    QSet<QString> seen;
    // Current row-header value per level. A blank header cell means the value above still holds,
    // so path carries it across rows.
    QStringList path(left);
    for (int r = 1; r < RowCount(dump); ++r) {
        QStringList key;
        const QString first = Text(cells, r, 0);
        if (first == QStringLiteral("總計")) {
            // the grand total: no row field
        } else if (first.endsWith(QStringLiteral(" 合計"))) {
            // chopped(3) removes the space and the two-character suffix, leaving the first row
            // field's value: a total line for unit U keys as "unit=U".
            key << rowFields[0] + u'=' + first.chopped(3);
        } else {
            for (int level = 0; level < left; ++level) {
                // Only a non-empty header cell replaces the carried value at its level.
                if (!Text(cells, r, level).isEmpty())
                    path[level] = Text(cells, r, level);
                key << rowFields[level] + u'=' + path[level];
            }
        }
        // Each column's figure is keyed by the row key plus the column's group, then sorted to
        // match the SQL keys.
        for (auto it = columnGroup.begin(); it != columnGroup.end(); ++it) {
            QStringList cellKey = key;
            if (!it.value().isEmpty())
                cellKey << it.value();
            cellKey.sort();
            const QString name = cellKey.join(u'|');
            // A cell present where SQL has no figure, or missing where SQL has one, fails here.
            const bool has = cells.contains({r, it.key()});
            QVERIFY2(has == expected.contains(name), qPrintable(name));
            if (has) {
                const double value = cells.value({r, it.key()}).at(3).toDouble();
                // Relative tolerance of 1e-9, absolute below magnitude 1, allows for rounding in
                // avg.
                QVERIFY2(qAbs(value - expected.value(name)) <= 1e-9 * qMax(1.0, qAbs(expected.value(name))),
                         qPrintable(QStringLiteral("%1: %2, SQL %3").arg(name).arg(value).arg(expected.value(name))));
                // A key met twice means the same group appears on two lines or in two columns.
                QVERIFY2(!seen.contains(name), qPrintable(name));
                seen.insert(name);
            }
        }
    }
    // With the per-cell checks, this makes every SQL group appear exactly once.
    QCOMPARE(seen.size(), expected.size());
}

// Every node once, the key/parent levels as indentation of the first
// column: the orphan at the top, the cycle's nodes once each, a child of a
// cycle's node one level below it.
void TestVelmoraExport::treeXlsShowsEveryNodeOnce()
{
    const QString out = Path(QStringLiteral("tree.xls"));
    const TRun run = Run({"--db", Db(), "--sql", "SELECT name, id, parent FROM nodes", "--xls", out, "--tree", "key=id",
                          "parent=parent"});
    QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));
    for (const QJsonObject& dump : {ReadXlrd(out), ReadFreexl(out)}) {
        const TCells cells = Cells(dump);
        // Header plus eight nodes: nothing is dropped for the orphan or repeated around the cycle.
        QCOMPARE(RowCount(dump), 9);
        QCOMPARE(Text(cells, 0, 0), QStringLiteral("name"));
        QHash<QString, int> level;
        for (int r = 1; r <= 8; ++r) {
            const QString text = Text(cells, r, 0);
            const QString name = text.trimmed();
            QVERIFY2(!level.contains(name), qPrintable(name));
            // Two leading characters per level: a name found at index 4 is at level 2.
            level.insert(name, int(text.indexOf(name)) / 2);
            // The id beside the name: the row belongs together.
            QCOMPARE(Query(QStringLiteral("SELECT name FROM nodes WHERE id = %1").arg(Text(cells, r, 1))).next(), true);
        }
        // Only nodes outside the cycle get fixed levels, since either cycle node may be shown
        // first.
        const QHash<QString, int> expected{{"總局", 0}, {"第一科", 1}, {"第二科", 1}, {"第一股", 2}, {"孤兒", 0}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(level.value(it.key(), -1) == it.value(), qPrintable(it.key()));
        // Both cycle nodes must appear; the duplicate check above already allows each only once.
        QVERIFY(level.contains(QStringLiteral("甲")) && level.contains(QStringLiteral("乙")));
        // Node 8's parent is 6, so it sits one level below node 6 wherever the cycle places 6.
        QCOMPARE(level.value(QStringLiteral("丙")), level.value(QStringLiteral("甲")) + 1);
    }
}

// --group unit,kind: in the workbook (both readers) and the printout, a
// group line before the rows of each group, in GROUP BY / ORDER BY order
// with GROUP BY's counts, and every row once.
void TestVelmoraExport::groupedGridFollowsSql()
{
    // lines holds the expected column-0 texts of the sheet, and printed holds the texts expected
    // in order in the PDF.
    QStringList lines, printed; // rows by id in the workbook, by code in the printout
    QHash<QString, int> counts;
    // Counts keyed by unit alone and by "unit|kind", both taken from GROUP BY.
    for (const QString& keys : {QStringLiteral("unit"), QStringLiteral("unit, kind")}) {
        QSqlQuery query = Query(QStringLiteral("SELECT %1, COUNT(*) FROM gear GROUP BY %1").arg(keys));
        // One plus the commas gives the number of grouping columns, which is also the index of the
        // count column.
        const int levels = keys.count(u',') + 1;
        while (query.next())
            counts.insert(levels == 1 ? query.value(0).toString()
                                      : query.value(0).toString() + u'|' + query.value(1).toString(),
                          query.value(levels).toInt());
    }
    // Builds the expected order: a unit line when the unit changes, a kind line when either field
    // changes, then each row.
    QSqlQuery rows = Query(QStringLiteral("SELECT unit, kind, id, code FROM gear ORDER BY unit, kind, id"));
    QString unit, kind;
    while (rows.next()) {
        const QString u = rows.value(0).toString(), k = rows.value(1).toString();
        // unit and kind start empty, so the first row always opens both group lines.
        if (u != unit || k != kind) {
            if (u != unit) {
                const QString line = QStringLiteral("unit: %1 (%2 筆)").arg(u).arg(counts.value(u));
                lines << line;
                printed << line;
            }
            const QString line = QStringLiteral("kind: %1 (%2 筆)").arg(k).arg(counts.value(u + u'|' + k));
            lines << line;
            printed << line;
            unit = u;
            kind = k;
        }
        lines << rows.value(2).toString();
        printed << rows.value(3).toString();
    }
    // 240 rows, 3 unit lines and 12 unit-and-kind lines, since every unit meets all four kinds.
    QCOMPARE(lines.size(), GearRows + 3 + 12);

    const QString sql = QStringLiteral("SELECT id, code, unit, kind, qty FROM gear ORDER BY id");
    const QString xls = Path(QStringLiteral("grouped.xls")), pdf = Path(QStringLiteral("grouped.pdf"));
    // Same query and grouping, run once per format; each run must succeed cleanly.
    for (const QStringList& output : {QStringList{"--xls", xls}, QStringList{"--pdf", pdf}}) {
        const TRun run = Run(QStringList{"--db", Db(), "--sql", sql, "--group", "unit,kind"} + output);
        QVERIFY2(run.ExitCode == 0 && run.Err.isEmpty(), qPrintable(run.Err));
    }
    for (const QJsonObject& dump : {ReadXlrd(xls), ReadFreexl(xls)}) {
        const TCells cells = Cells(dump);
        // id and code come first, so unit stays at column 2 after grouping.
        QCOMPARE(Text(cells, 0, 2), QStringLiteral("unit")); // grouped columns stay in the sheet
        QStringList found;
        // Column 0 holds the group-line text on group rows and the id on data rows, compared
        // against lines in order.
        for (int r = 1; r < RowCount(dump); ++r)
            found << Text(cells, r, 0);
        QCOMPARE(found, lines);
    }
    QString all;
    for (int page = 1; page <= PdfPageCount(pdf); ++page)
        all += PdfText(pdf, page);
    // Each search starts after the previous match, so printed items must appear in this order,
    // with other text between them allowed.
    qsizetype at = 0;
    for (const QString& item : printed) {
        const qsizetype next = all.indexOf(item, at);
        QVERIFY2(next >= at, qPrintable(QStringLiteral("%1 missing or out of order").arg(item)));
        at = next + item.size();
    }
    // Every row printed exactly once across pages.
    for (int id = 1; id <= GearRows; ++id)
        QVERIFY2(all.count(Code(id)) == 1, qPrintable(Code(id)));
    // Each unit line exactly once, so group lines are not repeated at page breaks.
    for (const QString& name : Units)
        QCOMPARE(all.count(QStringLiteral("unit: %1 (").arg(name)), 1);
}

void TestVelmoraExport::failures_data()
{
    // Placeholders are replaced in failures, once the real paths are known.
    QTest::addColumn<QStringList>("arguments"); // {DB}, {OUT}, {DIR} stand for the files
    // Matched as a substring of the error line.
    QTest::addColumn<QString>("message");

    // Query shared by most rows; its columns unit, kind and qty are the ones the expected messages
    // list.
    const QString rows = QStringLiteral("SELECT unit, kind, qty FROM gear");
    QTest::newRow("no such file") << QStringList{"--db", "{DIR}/missing.db", "--sql", rows, "--xls", "{OUT}"}
                                  << "no such database file: ";
    QTest::newRow("bad sql") << QStringList{"--db", "{DB}", "--sql", "SELEC unit FROM gear", "--xls", "{OUT}"}
                             << "SQL cannot be prepared: ";
    // A writing statement must be refused; only the word readonly is checked.
    QTest::newRow("writing refused") << QStringList{"--db", "{DB}", "--sql", "DELETE FROM gear", "--xls", "{OUT}"}
                                     << "readonly";
    QTest::newRow("unknown pivot field")
        << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "--pivot", "rows=unit", "data=cost:sum"}
        << "--pivot: the query's result has no column \"cost\" (it has unit, kind, qty)";
    QTest::newRow("unknown tree field") << QStringList{"--db",  "{DB}",   "--sql",    rows,         "--xls",
                                                       "{OUT}", "--tree", "key=unit", "parent=boss"}
                                        << "--tree: the query's result has no column \"boss\"";
    QTest::newRow("bad summary") << QStringList{"--db",    "{DB}",      "--sql",          rows, "--xls", "{OUT}",
                                                "--pivot", "rows=unit", "data=qty:median"}
                                 << "--pivot: data=qty:median is not FIELD:sum";
    QTest::newRow("pivot without data") << QStringList{"--db",  "{DB}",  "--sql",   rows,
                                                       "--xls", "{OUT}", "--pivot", "rows=unit"}
                                        << "--pivot: data=FIELD:sum|count|min|max|avg is required";
    QTest::newRow("unknown pivot setting")
        << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "--pivot", "lines=unit", "data=qty:sum"}
        << "--pivot: \"lines=unit\" is not one of rows=cols=data=";
    QTest::newRow("unwritable xls") << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{DIR}/no/such/x.xls"}
                                    << "Cannot write ";
    QTest::newRow("unwritable pdf") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{DIR}/no/such/x.pdf"}
                                    << "Cannot write ";
    // The temporary directory itself given as the PDF path.
    QTest::newRow("pdf over a folder") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{DIR}"}
                                       << "Cannot write ";
    // The .xls ending is required even when the path is otherwise writable.
    QTest::newRow("xls not so named") << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{DIR}/x.txt"}
                                      << "does not end in .xls";
    QTest::newRow("no output") << QStringList{"--db", "{DB}", "--sql", rows} << "give one of --xls OUT and --pdf OUT";
    QTest::newRow("two outputs") << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "--pdf", "{DIR}/x.pdf"}
                                 << "give one of --xls OUT and --pdf OUT";
    QTest::newRow("bad paper") << QStringList{"--db", "{DB}", "--sql", rows, "--pdf", "{DIR}/x.pdf", "--paper", "A4"}
                               << "--paper: \"A4\" is not a paper code";
    QTest::newRow("unknown option") << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "--sort", "unit"}
                                    << "Unknown option 'sort'";
    QTest::newRow("unknown group field")
        << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "--group", "unit,cost"}
        << "--group: the query's result has no column \"cost\" (it has unit, kind, qty)";
    QTest::newRow("empty group field") << QStringList{"--db",  "{DB}",  "--sql",   rows,
                                                      "--xls", "{OUT}", "--group", "unit,"}
                                       << "--group: \"unit,\" names an empty field";
    QTest::newRow("group field twice") << QStringList{"--db",  "{DB}",  "--sql",   rows,
                                                      "--xls", "{OUT}", "--group", "unit,kind,unit"}
                                       << "--group: a field named twice";
    QTest::newRow("group with pivot") << QStringList{"--db",         "{DB}",    "--sql",   rows,
                                                     "--xls",        "{OUT}",   "--pivot", "rows=unit",
                                                     "data=qty:sum", "--group", "kind"}
                                      << "--group: only the grid groups rows";
    QTest::newRow("stray argument") << QStringList{"--db", "{DB}", "--sql", rows, "--xls", "{OUT}", "rows=unit"}
                                    << "unexpected argument \"rows=unit\"";
}

// A failure is one line on standard error and exit status 1; the output file
// keeps what it held, nothing appears beside it, and the database file is
// neither changed nor made.
void TestVelmoraExport::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Before each row the output path holds three known bytes, which a failed run must leave
    // unchanged.
    const QString out = Path(QStringLiteral("kept.xls"));
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("OLD");
    }
    // Byte copy of the database and listing of the directory, used to prove nothing changed or
    // appeared, lock and temporary files included.
    const QByteArray dbBefore = ReadAll(Db());
    const QStringList before = QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // {DIR}/missing.db points at a file that does not exist; the listing check also shows that the
    // program did not create it.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{DB}"), Db())
            .replace(QStringLiteral("{OUT}"), out)
            .replace(QStringLiteral("{DIR}"), FDir.path());

    const TRun run = Run(arguments);
    QCOMPARE(run.ExitCode, 1);
    // Message matched as a substring after the program-name prefix, so trailing details such as
    // paths or driver text may vary.
    QVERIFY2(run.Err.startsWith(QStringLiteral("velmora-export: ")) && run.Err.contains(message), qPrintable(run.Err));
    // Exactly one newline, and it ends the text: one line.
    QCOMPARE(run.Err.count(u'\n'), 1);
    QVERIFY(run.Err.endsWith(u'\n'));
    QCOMPARE(ReadAll(out), QByteArray("OLD"));
    QCOMPARE(ReadAll(Db()), dbBefore);
    // Same entries as before, so no partial or temporary output is left beside kept.xls.
    QCOMPARE(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A word wider than the page is the one thing the printout still cuts: the
// page marks it and the program warns of it on standard error, exit 0.
void TestVelmoraExport::cutWordWarns()
{
    const QString out = Path(QStringLiteral("cut.pdf"));
    // hex of 200 zero bytes gives 400 '0' characters, which replace turns into a 400-character run
    // of x, wider than any page. Ids 1 and 2 give two such words.
    const TRun run =
        Run({"--db", Db(), "--sql",
             "SELECT code, replace(hex(zeroblob(200)), '0', 'x') AS big FROM gear WHERE id <= 2 ORDER BY id", "--pdf",
             out});
    QCOMPARE(run.ExitCode, 0);
    const QStringList warnings = run.Err.split(u'\n', Qt::SkipEmptyParts);
    // One warning line per cut word.
    QCOMPARE(warnings.size(), 2);
    for (const QString& warning : warnings)
        QVERIFY2(warning.startsWith(QStringLiteral("velmora-export: warning: ")) &&
                     warning.contains(QStringLiteral("xxxx")),
                 qPrintable(run.Err));
    const QString text = PdfText(out);
    // The cut mark appears once per cut word.
    QCOMPARE(text.count(QStringLiteral("(截斷)")), 2);
    // The codes beside the cut words still print once each.
    QCOMPARE(text.count(Code(1)), 1);
    QCOMPARE(text.count(Code(2)), 1);
}

// Generates main, which runs initTestCase first, then each test slot in declaration order, and
// cleanupTestCase last.
QTEST_MAIN(TestVelmoraExport)
#include "tst_velmora_export.moc"
