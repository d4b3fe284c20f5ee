/*
 * Checks the pivot engine against SQLite on a temporary database. initTestCase must run first: it
 * fills two tables and loads them once into FSales and FSmall, which the tests share and only
 * read. Each test lays out a TPivotGrid from short string lists through Lay, computes, and
 * compares the result either with TSqlFigures, which are SQL's own figures for the same layout, or
 * with per-line header labels built by Labels. Two in-memory sources cover a source with no rows
 * and keys wider than 64 bits. cleanupTestCase releases the data before it removes the connection.
 */
#include "tests/testsupport/SqlFigures.h"

#include "platform/pivot/PivotFormat.h"
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/sql/PivotSqlLoader.h"
#include "platform/rtl/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// One SetExpanded call: the area, the path of group values from the outermost field inward, and
// the state to set. The metatype declaration lets a QList of these be a test data column.
struct TToggle
{
    TcxPivotGridFieldArea Area;
    QVariantList Path;
    bool Expanded;
};
Q_DECLARE_METATYPE(TToggle)
Q_DECLARE_METATYPE(TcxPivotGridFieldArea)
Q_DECLARE_METATYPE(TcxPivotGridSummaryType)

namespace {

// Every Db() call looks up the connection by this name, and cleanupTestCase removes it.
const QString Connection = QStringLiteral("tst_pivot");

// Maps the type part of "field:type" to a summary type. A name not in the table yields the
// value-initialised enum, the type numbered zero.
TcxPivotGridSummaryType TypeNamed(const QString& name)
{
    static const QHash<QString, TcxPivotGridSummaryType> types{
        {"count", stCount},   {"sum", stSum},         {"min", stMin},      {"max", stMax},       {"avg", stAverage},
        {"stddev", stStdDev}, {"stddevp", stStdDevP}, {"var", stVariance}, {"varp", stVarianceP}};
    return types.value(name);
}

// "rows" and "columns" name fields; each of "data" is field:type.
void Lay(TPivotGrid& grid, const QStringList& rows, const QStringList& columns, const QStringList& data)
{
    // Fields are added in list order, so the first row or column field is the outermost level.
    for (const QString& f : rows)
        grid.AddField(f, faRow);
    for (const QString& f : columns)
        grid.AddField(f, faColumn);
    // section splits "amount:sum" into the field "amount" and the type "sum"; with no colon, the
    // type text is empty.
    for (const QString& d : data)
        grid.AddField(d.section(u':', 0, 0), faData, TypeNamed(d.section(u':', 1, 1)));
}

// Each line as its header shows it: the texts of the cells covering it,
// outermost first, joined by "/".
QStringList Labels(const QList<TPivotHeaderCell>& headers, int lines)
{
    QStringList labels;
    for (int l = 0; l < lines; ++l) {
        QMap<int, QString> byLevel;
        for (const TPivotHeaderCell& cell : headers)
            if (cell.Kind != hkDataField && cell.Line <= l && l < cell.Line + cell.LineSpan)
                byLevel.insert(cell.Level, cell.Text);
        labels << QStringList(byLevel.values()).join(u'/');
    }
    return labels;
}

// Two fields and zero rows: a source whose result must have no lines at all.
class TNoRows : public TPivotSource
{
public:
    int FieldCount() const override { return 2; }
    QString FieldName(int field) const override { return field == 0 ? QStringLiteral("k") : QStringLiteral("v"); }
    qsizetype RowCount() const override { return 0; }
    QVariant Value(qsizetype, int) const override { return {}; }
};

// 65536 rows, each a group of its own. f1 to f4 hold 65535 values each
// (radix 2^16 with NULL): as one mixed-radix key, f0's digit lands on 2^64
// and would vanish, making rows 0 and 65535 one group.
class TWideKeys : public TPivotSource
{
public:
    // Field 0 and field 5 hold the row number, so every row is its own group and its own f5
    // column; field 6 is the constant data value.
    int FieldCount() const override { return 7; }
    QString FieldName(int field) const override { return QStringLiteral("f%1").arg(field); }
    qsizetype RowCount() const override { return 65536; }
    QVariant Value(qsizetype row, int field) const override
    {
        // wrapped runs 0..65534, so row 65535 repeats row 0 in f1 to f4 and only f0 and f5 tell
        // the two rows apart.
        const qsizetype wrapped = row % 65535;
        switch (field) {
        case 0:
        case 5:
            return double(row);
        case 1:
        case 3:
            return QStringLiteral("k%1").arg(wrapped);
        case 6:
            return 1.5;
        default:
            return double(wrapped) + 0.5;
        }
    }
};

} // namespace

// Each slot pair named x_data and x runs x once per data row.
class TestPivot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void figuresMatchSql_data();
    void figuresMatchSql();
    void totalsPlacement_data();
    void totalsPlacement();
    void collapseAndExpand_data();
    void collapseAndExpand();
    void filters_data();
    void filters();
    void headerOrderMatchesSql_data();
    void headerOrderMatchesSql();
    void emptyResult_data();
    void emptyResult();
    void keysWiderThan64Bits();
    void integerKeysPastDoublePrecision();
    void unknownFieldRaises();
    void cellsCarryTypeTextAndTotals();
    void displayFormat_data();
    void displayFormat();

private:
    // Fetches the shared connection by name for each query, rather than holding a handle.
    QSqlDatabase Db() const { return QSqlDatabase::database(Connection); }
    void Exec(const QString& sql);
    TPivotData Load(const QString& table);

    QTemporaryDir FDir;
    // Loaded in initTestCase from the sales and small tables and read by the tests.
    TPivotData FSales, FSmall;
};

// On failure, the test log shows SQLite's error text.
void TestPivot::Exec(const QString& sql)
{
    QSqlQuery query(Db());
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

// Uses qFatal rather than QVERIFY because this helper returns a value: a failing query stops the
// whole run.
TPivotData TestPivot::Load(const QString& table)
{
    QSqlQuery query(Db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + table))
        qFatal("%s", qPrintable(query.lastError().text()));
    return LoadPivotData(query);
}

void TestPivot::initTestCase()
{
    QVERIFY(FDir.isValid());
    // The database file lives in FDir and disappears with it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
    db.setDatabaseName(FDir.filePath(QStringLiteral("sales.db")));
    QVERIFY(db.open());
    Exec("CREATE TABLE sales (region TEXT, product TEXT, year INTEGER, amount REAL, qty INTEGER)");
    // The code column has no declared type, so SQLite keeps text, integers and reals side by side
    // in it.
    Exec("CREATE TABLE small (region TEXT, product TEXT, year INTEGER, amount REAL, code)");
    // One transaction around all the inserts, committed after the small table is filled.
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO sales VALUES (?, ?, ?, ?, ?)");
    // Binds each value by position and re-executes the current prepared statement; the second
    // prepare below retargets it to the small table.
    auto add = [&](const QVariantList& row) {
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row[i]);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    };
    const QVariantList regions{"台北", "高雄", "臺中", "Hsinchu", QVariant()};
    const QVariantList products{"甲", "乙", "丙", "Alpha", QVariant()};
    const QVariantList years{2021, 2022, 2023, QVariant()};
    // Fixed seed, so the 400 rows are the same on every run.
    quint32 seed = 7;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const quint32 r = seed >> 8;
        // Worked example for r = 1234: the region is index 4, NULL, and the product is 246 % 5 =
        // 1, "乙". The year is 49 % 4 = 1, 2022. The amount is (1234 − 10000) / 8 = −1095.75, and
        // qty is 34 − 10 = 24. NULL amounts appear where (r / 100) % 7 is 0.
        add({regions[r % 5], products[(r / 5) % 5], years[(r / 25) % 4],
             (r / 100) % 7 == 0 ? QVariant() : QVariant(double(int(r % 20001) - 10000) / 8.0),
             (r / 700) % 11 == 0 ? QVariant() : QVariant(int(r % 50) - 10)});
    }
    add({"花蓮", "丁", 2022, 3.25, 1}); // a group of one row: no sample variance
    for (int i = 0; i < 3; ++i)
        add({"澎湖", "甲", 2021, QVariant(), QVariant()}); // rows, but no values
    // The five amounts are 0.1 apart around 1e9 + 0.3, so the sample variance is 0.1 / 4 = 0.025
    // and the population variance is 0.02.
    for (int k = 1; k <= 5; ++k)
        add({"金門", "甲", 2022, 1e9 + k * 0.1, k}); // large values, small spread
    insert.prepare("INSERT INTO small VALUES (?, ?, ?, ?, ?)");
    // In small, 台北 sums to 10 in 2021 and 22 in 2022, 32 in all, which cellsCarryTypeTextAndTotals
    // reads.
    add({"台北", "甲", 2021, 10.0, 10});
    add({"台北", "乙", 2022, 20.0, "A"});
    add({"高雄", "甲", 2021, 5.0, 9.5});
    add({QVariant(), "甲", 2022, 1.0, QVariant()});
    add({"台北", "甲", 2022, 2.0, "b"});
    add({"高雄", "甲", 2021, -4.5, 9});
    QVERIFY(db.commit());
    FSales = Load("sales");
    FSmall = Load("small");
    // 400 generated rows plus 1 + 3 + 5 added ones make 409.
    QCOMPARE(FSales.RowCount(), 409);
}

// Clears the loaded data, then closes the connection. The handle from database() is a temporary,
// gone before removeDatabase runs.
void TestPivot::cleanupTestCase()
{
    FSales = {};
    FSmall = {};
    QSqlDatabase::database(Connection).close();
    QSqlDatabase::removeDatabase(Connection);
}

// Nine summary types in two layouts make 18 rows, followed by three special layouts.
void TestPivot::figuresMatchSql_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("data");
    const QStringList types{"count", "sum", "min", "max", "avg", "stddev", "stddevp", "var", "varp"};
    for (const QString& type : types) {
        QTest::addRow("%s by region, product / year", qPrintable(type))
            << QStringList{"region", "product"} << QStringList{"year"} << QStringList{"amount:" + type};
        QTest::addRow("%s by region / year, product", qPrintable(type))
            << QStringList{"region"} << QStringList{"year", "product"} << QStringList{"amount:" + type};
    }
    QTest::newRow("integer field, all types side by side")
        << QStringList{"product"} << QStringList{"region"}
        << QStringList{"qty:count", "qty:sum", "qty:min", "qty:max", "qty:avg", "qty:stddev", "qty:varp"};
    QTest::newRow("no row or column fields: the grand total alone")
        << QStringList{} << QStringList{} << QStringList{"amount:sum", "amount:var"};
    QTest::newRow("rows only") << QStringList{"year", "region"} << QStringList{} << QStringList{"amount:stddevp"};
}

void TestPivot::figuresMatchSql()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, data);
    TPivotGrid grid;
    Lay(grid, rows, columns, data);
    const TPivotResult result = grid.Compute(FSales);
    QVERIFY(result.RowCount() > 0);
    // Each column line holds one cell per data field, so the column count is a multiple of the
    // number of data fields.
    QCOMPARE(result.ColumnCount() % data.size(), 0);
    const QString mismatch = TSqlFigures(Db(), "sales").Mismatch(grid, result);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Labels come from the small table. Under rows, a NULL region's group total reads " 合計" (empty
// text and a space), and 總計 is the grand total line.
void TestPivot::totalsPlacement_data()
{
    QTest::addColumn<bool>("rowsNear");
    QTest::addColumn<bool>("columnsNear");
    QTest::addColumn<bool>("groupTotals");
    QTest::addColumn<bool>("grandTotals");
    QTest::addColumn<QStringList>("rowLabels");
    QTest::addColumn<QStringList>("columnLabels");
    // NULL sorts first and shows as empty; 乙 (U+4E59) before 甲 (U+7532).
    QTest::newRow("far") << false << false << true << true
                         << QStringList{"/甲",       " 合計",   "台北/乙",   "台北/甲",
                                        "台北 合計", "高雄/甲", "高雄 合計", "總計"}
                         << QStringList{"2021/甲", "2021 合計", "2022/乙", "2022/甲", "2022 合計", "總計"};
    QTest::newRow("near") << true << true << true << true << QStringList{" 合計",   "/甲",       "台北 合計", "台北/乙",
                                                                         "台北/甲", "高雄 合計", "高雄/甲",   "總計"}
                          << QStringList{"2021 合計", "2021/甲", "2022 合計", "2022/乙", "2022/甲", "總計"};
    QTest::newRow("rows near, columns far")
        << true << false << true << true
        << QStringList{" 合計", "/甲", "台北 合計", "台北/乙", "台北/甲", "高雄 合計", "高雄/甲", "總計"}
        << QStringList{"2021/甲", "2021 合計", "2022/乙", "2022/甲", "2022 合計", "總計"};
    // Without group totals only member lines and 總計 remain; without grand totals, the group totals
    // stay.
    QTest::newRow("no group totals") << true << true << false << true
                                     << QStringList{"/甲", "台北/乙", "台北/甲", "高雄/甲", "總計"}
                                     << QStringList{"2021/甲", "2022/乙", "2022/甲", "總計"};
    QTest::newRow("no grand totals") << false << false << true << false
                                     << QStringList{"/甲",       " 合計",   "台北/乙",  "台北/甲",
                                                    "台北 合計", "高雄/甲", "高雄 合計"}
                                     << QStringList{"2021/甲", "2021 合計", "2022/乙", "2022/甲", "2022 合計"};
}

void TestPivot::totalsPlacement()
{
    QFETCH(bool, rowsNear);
    QFETCH(bool, columnsNear);
    QFETCH(bool, groupTotals);
    QFETCH(bool, grandTotals);
    QFETCH(QStringList, rowLabels);
    QFETCH(QStringList, columnLabels);
    TPivotGrid grid;
    grid.OptionsView.RowTotalsLocation = rowsNear ? rtlNear : rtlFar;
    grid.OptionsView.ColumnTotalsLocation = columnsNear ? ctlNear : ctlFar;
    // Chained assignments set the row and the column option to the same value.
    grid.OptionsView.RowTotals = grid.OptionsView.ColumnTotals = groupTotals;
    grid.OptionsView.RowGrandTotals = grid.OptionsView.ColumnGrandTotals = grandTotals;
    Lay(grid, {"region", "product"}, {"year", "product"}, {"amount:sum"});
    const TPivotResult result = grid.Compute(FSmall);
    QCOMPARE(Labels(result.RowHeaders(), result.RowCount()), rowLabels);
    QCOMPARE(Labels(result.ColumnHeaders(), result.ColumnCount()), columnLabels);
    // A row line must be flagged as a total exactly when its label holds 計, which appears in both
    // 合計 and 總計.
    for (int r = 0; r < result.RowCount(); ++r)
        QCOMPARE(result.RowLine(r).IsTotal, rowLabels[r].contains(u"計"));
    const QString mismatch = TSqlFigures(Db(), "small").Mismatch(grid, result);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A collapsed group shows as one line carrying its own text and loses its members and its total
// line.
void TestPivot::collapseAndExpand_data()
{
    QTest::addColumn<bool>("collapseAll");
    QTest::addColumn<QList<TToggle>>("toggles");
    QTest::addColumn<bool>("expandAllAfter");
    QTest::addColumn<QStringList>("rowLabels");
    QTest::addColumn<QStringList>("columnLabels");
    const QStringList allRows{"/甲", " 合計", "台北/乙", "台北/甲", "台北 合計", "高雄/甲", "高雄 合計", "總計"};
    const QStringList allColumns{"2021/甲", "2021 合計", "2022/乙", "2022/甲", "2022 合計", "總計"};
    QTest::newRow("row group collapsed") << false << QList<TToggle>{{faRow, {"台北"}, false}} << false
                                         << QStringList{"/甲", " 合計", "台北", "高雄/甲", "高雄 合計", "總計"}
                                         << allColumns;
    // Collapsing 2022 merges its 乙, 甲 and total columns into one "2022" column.
    QTest::newRow("column group collapsed") << false << QList<TToggle>{{faColumn, {2022}, false}} << false << allRows
                                            << QStringList{"2021/甲", "2021 合計", "2022", "總計"};
    QTest::newRow("NULL group collapsed")
        << false << QList<TToggle>{{faRow, {QVariant()}, false}} << false
        << QStringList{"", "台北/乙", "台北/甲", "台北 合計", "高雄/甲", "高雄 合計", "總計"} << allColumns;
    // CollapseAll also collapses the year columns, leaving 2021, 2022 and 總計.
    QTest::newRow("all collapsed, one expanded")
        << true << QList<TToggle>{{faRow, {"高雄"}, true}} << false
        << QStringList{"", "台北", "高雄/甲", "高雄 合計", "總計"} << QStringList{"2021", "2022", "總計"};
    QTest::newRow("ExpandAll undoes collapsing")
        << true << QList<TToggle>{{faRow, {"台北"}, false}} << true << allRows << allColumns;
    QTest::newRow("collapsed, then expanded again")
        << false << QList<TToggle>{{faRow, {"台北"}, false}, {faRow, {"台北"}, true}} << false << allRows << allColumns;
    // A path matches by value across numeric types: 2022.0 expands what 2022 collapsed.
    QTest::newRow("a number collapsed as integer, expanded as double")
        << false << QList<TToggle>{{faColumn, {2022}, false}, {faColumn, {2022.0}, true}} << false << allRows
        << allColumns;
    // A path to a value no row holds, or to the innermost level, changes no line.
    QTest::newRow("a value no row holds")
        << false << QList<TToggle>{{faRow, {"金門"}, false}} << false << allRows << allColumns;
    QTest::newRow("innermost level does not collapse")
        << false << QList<TToggle>{{faRow, {"台北", "甲"}, false}} << false << allRows << allColumns;
}

void TestPivot::collapseAndExpand()
{
    QFETCH(bool, collapseAll);
    QFETCH(QList<TToggle>, toggles);
    QFETCH(bool, expandAllAfter);
    QFETCH(QStringList, rowLabels);
    QFETCH(QStringList, columnLabels);
    TPivotGrid grid;
    Lay(grid, {"region", "product"}, {"year", "product"}, {"amount:sum", "amount:count"});
    if (collapseAll)
        grid.CollapseAll();
    for (const TToggle& t : toggles)
        grid.SetExpanded(t.Area, t.Path, t.Expanded);
    if (expandAllAfter)
        grid.ExpandAll();
    const TPivotResult result = grid.Compute(FSmall);
    QCOMPARE(Labels(result.RowHeaders(), result.RowCount()), rowLabels);
    QStringList columns;
    // Two data fields per column group means every second column line starts a group; Labels
    // leaves out data captions, so that line's label is the group's.
    for (int c = 0; c < result.ColumnCount(); c += 2)
        columns << Labels(result.ColumnHeaders(), result.ColumnCount())[c];
    QCOMPARE(columns, columnLabels);
    // A header's state is the grid's: what a view toggles is what it computed.
    for (const TPivotHeaderCell& cell : result.RowHeaders())
        if (cell.Expandable)
            QCOMPARE(cell.Expanded, grid.IsExpanded(faRow, cell.Path));
    const QString mismatch = TSqlFigures(Db(), "small").Mismatch(grid, result, false);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// where is the SQL condition TSqlFigures applies to reproduce the filter. NOT IN drops NULL rows,
// so "IS NULL OR" keeps them unless NULL itself is excluded. "1" means no condition.
void TestPivot::filters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<TcxPivotGridFieldArea>("area");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QVariantList>("excluded");
    QTest::addColumn<QString>("where");
    QTest::newRow("filter area, two texts") << "product" << faFilter << true << QVariantList{"甲", "Alpha"}
                                            << "(product IS NULL OR product NOT IN ('甲', 'Alpha'))";
    QTest::newRow("filter area, a number and NULL")
        << "year" << faFilter << true << QVariantList{2021, QVariant()} << "(year IS NOT NULL AND year <> 2021)";
    QTest::newRow("row field, a Chinese value")
        << "region" << faRow << true << QVariantList{"台北"} << "(region IS NULL OR region <> '台北')";
    QTest::newRow("row field, NULL only")
        << "region" << faRow << true << QVariantList{QVariant()} << "region IS NOT NULL";
    QTest::newRow("a hidden field filters nothing") << "product" << faFilter << false << QVariantList{"甲"} << "1";
    QTest::newRow("a value no row holds") << "product" << faFilter << true << QVariantList{"不存在"} << "1";
}

void TestPivot::filters()
{
    QFETCH(QString, field);
    QFETCH(TcxPivotGridFieldArea, area);
    QFETCH(bool, visible);
    QFETCH(QVariantList, excluded);
    QFETCH(QString, where);
    TPivotGrid grid;
    Lay(grid, {"product"}, {"year"}, {"amount:sum", "amount:count", "amount:var"});
    // AddField returns a reference to the new field, so Visible and ExcludedValues are set in
    // place.
    TPivotField& filter = grid.AddField(field, area);
    filter.Visible = visible;
    filter.ExcludedValues = excluded;
    const TPivotResult result = grid.Compute(FSales);
    const QString mismatch = TSqlFigures(Db(), "sales", where).Mismatch(grid, result);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPivot::headerOrderMatchesSql_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("Chinese and Latin text with NULL") << "sales"
                                                      << "region";
    QTest::newRow("numbers with NULL") << "sales"
                                       << "year";
    QTest::newRow("numbers and text in one field") << "small"
                                                   << "code";
}

void TestPivot::headerOrderMatchesSql()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    // SQLite orders NULL, numbers by value, then text by code point: the
    // order the headers promise.
    QSqlQuery query(Db());
    // The field and table names come from the test data and are placed directly into the SQL text.
    QVERIFY(query.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1").arg(field, table)));
    QStringList expected;
    while (query.next())
        expected << TupleKey({query.value(0)});
    TPivotGrid grid;
    Lay(grid, {field}, {}, {"amount:count"});
    const TPivotData& data = table == u"sales" ? FSales : FSmall;
    const TPivotResult result = grid.Compute(data);
    QStringList shown, listed;
    // The last row line is the grand total, which has no value of its own, so it is skipped.
    for (int r = 0; r + 1 < result.RowCount(); ++r)
        shown << TupleKey(TSqlFigures::LinePath(result.RowHeaders(), r));
    // Field 0 is the first added, the row field; its value list must follow the same order as the
    // headers.
    for (const QVariant& v : grid.FieldValues(data, 0))
        listed << TupleKey({v});
    QCOMPARE(shown, expected);
    QCOMPARE(listed, expected);
}

void TestPivot::emptyResult_data()
{
    QTest::addColumn<bool>("noRows");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a source without rows") << true << QStringList{"k"};
    QTest::newRow("a source without rows, no row fields") << true << QStringList{};
    QTest::newRow("every row filtered out") << false << QStringList{"k"};
}

void TestPivot::emptyResult()
{
    QFETCH(bool, noRows);
    QFETCH(QStringList, rows);
    TPivotData data;
    if (noRows)
        data = TPivotData::FromSource(TNoRows());
    else
        data = TPivotData(QStringList{"k", "v"});
    // k alternates NULL, "a", NULL; excluding both values below filters out every row, so not even
    // grand-total lines remain.
    if (!noRows)
        for (int i = 0; i < 3; ++i)
            data.AppendRow({i % 2 ? QVariant("a") : QVariant(), 1.0});
    TPivotGrid grid;
    Lay(grid, rows, {"k"}, {"v:count", "v:sum"});
    if (!noRows)
        grid.AddField("k", faFilter).ExcludedValues = {QVariant(), "a"};
    const TPivotResult result = grid.Compute(data);
    QCOMPARE(result.RowCount(), 0);
    QCOMPARE(result.ColumnCount(), 0);
    QVERIFY(result.RowHeaders().isEmpty());
    QVERIFY(result.ColumnHeaders().isEmpty());
}

void TestPivot::keysWiderThan64Bits()
{
    // Five key fields whose combined key needs more than 64 bits, and rows by
    // columns too many cells for a plain table.
    const TPivotData data = TPivotData::FromSource(TWideKeys());
    TPivotGrid grid;
    Lay(grid, {"f0", "f1", "f2", "f3", "f4"}, {"f5"}, {"f6:count", "f6:sum"});
    // Collapsing every outer level leaves one line per f0 value: 65536 rows plus the grand total
    // make 65537. The columns are 65537 f5 lines times two data fields.
    grid.CollapseAll();
    const TPivotResult result = grid.Compute(data);
    QCOMPARE(result.RowCount(), 65537);
    QCOMPARE(result.ColumnCount(), 2 * 65537);
    // grand is the index of the grand-total count column; the sum is the next column.
    const int grand = result.ColumnCount() - 2;
    for (int r = 0; r < 65536; ++r) {
        QCOMPARE(result.Value(r, grand), 1.0);
        QCOMPARE(result.Value(r, grand + 1), 1.5);
    }
    QCOMPARE(result.Value(65536, grand), 65536.0);
    QCOMPARE(result.Value(0, 0), 1.0);
    // Row 0 has f5 = 0 only, so its column for f5 = 1 is empty.
    QCOMPARE(result.Value(0, 2), std::nullopt);
}

// 64-bit keys a double cannot tell apart stay apart and print whole: the
// groups, their order, texts and sums are SQL's.
void TestPivot::integerKeysPastDoublePrecision()
{
    Exec("CREATE TABLE wide (k INTEGER, v REAL)");
    // 9007199254740993 and 9007199254740992 round to the same double. The key 1234567890123456789
    // appears twice, so its sum is 0.5 + 7.5 = 8.
    const QVariantList keys{qint64(1234567890123456789),
                            qint64(1234567890123456788),
                            qint64(9007199254740993),
                            qint64(9007199254740992),
                            qint64(-9007199254740993),
                            qint64(5),
                            QVariant(),
                            qint64(1234567890123456789)};
    QSqlQuery insert(Db());
    insert.prepare("INSERT INTO wide VALUES (?, ?)");
    for (int i = 0; i < keys.size(); ++i) {
        insert.bindValue(0, keys[i]);
        insert.bindValue(1, i + 0.5);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QSqlQuery query(Db());
    QVERIFY(query.exec("SELECT k, SUM(v) FROM wide GROUP BY k ORDER BY k"));
    QStringList expected;
    while (query.next())
        expected << query.value(0).toString() + u'=' + QString::number(query.value(1).toDouble());
    // Eight rows make seven groups, NULL included.
    QCOMPARE(expected.size(), 7);
    const TPivotData data = Load("wide");
    // The table is dropped once loaded; the test reads only the in-memory copy.
    Exec("DROP TABLE wide");
    TPivotGrid grid;
    Lay(grid, {"k"}, {}, {"v:sum"});
    const TPivotResult result = grid.Compute(data);
    QStringList shown;
    for (int r = 0; r + 1 < result.RowCount(); ++r) {
        QString text;
        for (const TPivotHeaderCell& cell : result.RowHeaders())
            if (cell.Line == r)
                text = cell.Text;
        // value_or(-1) marks an empty cell in the compared text.
        shown << text + u'=' + QString::number(result.Value(r, 0).value_or(-1));
    }
    QCOMPARE(shown, expected);
}

void TestPivot::unknownFieldRaises()
{
    TPivotGrid grid;
    Lay(grid, {"region"}, {}, {"amount:sum"});
    // The filter names a field absent from the data, and Compute throws.
    grid.AddField("nosuch", faFilter).ExcludedValues = {1};
    QVERIFY_THROWS_EXCEPTION(Exception, grid.Compute(FSales));
}

void TestPivot::cellsCarryTypeTextAndTotals()
{
    TPivotGrid grid;
    Lay(grid, {"region"}, {"year"}, {"amount:sum", "amount:count"});
    // Field 2 is amount:sum, after region and year; the count keeps the field name as its caption.
    grid.Field(2).DisplayFormat = "#,##0.00";
    grid.Field(2).Caption = "金額";
    const TPivotResult result = grid.Compute(FSmall);
    QCOMPARE(result.ColumnLevelCount(), 2);
    QCOMPARE(Labels(result.RowHeaders(), result.RowCount()), (QStringList{"", "台北", "高雄", "總計"}));
    // 台北 in 2021: one row of 10; in all years 32.
    const TPivotCell cell = result.Cell(1, 0);
    QCOMPARE(cell.Text, QStringLiteral("10.00"));
    QCOMPARE(cell.SummaryType, stSum);
    QVERIFY(!cell.IsTotal);
    const TPivotCell count = result.Cell(1, 1);
    QCOMPARE(count.Text, QStringLiteral("1"));
    QCOMPARE(count.SummaryType, stCount);
    QCOMPARE(result.Cell(1, 4).Text, QStringLiteral("32.00"));
    QVERIFY(result.Cell(1, 4).IsTotal);
    QCOMPARE(result.Cell(0, 0).Text, QString()); // no NULL-region row in 2021
    QVERIFY(!result.Cell(0, 0).Value);
    QStringList captions;
    for (const TPivotHeaderCell& h : result.ColumnHeaders())
        if (h.Kind == hkDataField)
            captions << h.Text;
    // The caption pair repeats for 2021, 2022 and the grand total.
    QCOMPARE(captions, (QStringList{"金額", "amount", "金額", "amount", "金額", "amount"}));
}

// Format sections split on ";" as positive, negative and zero, and quoted text prints as it
// stands.
void TestPivot::displayFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("default, fraction") << "" << 0.1 << "0.1";
    QTest::newRow("default, whole") << "" << -1250.0 << "-1250";
    QTest::newRow("thousands, two places") << "#,##0.00" << 1234567.891 << "1,234,567.89";
    QTest::newRow("negative") << "#,##0.00" << -1234.5 << "-1,234.50";
    QTest::newRow("optional places dropped") << "0.##" << 2.0 << "2";
    // −0.001 rounds to 0 places and prints as a plain "0".
    QTest::newRow("negative rounding to zero shows no sign") << "0.##" << -0.001 << "0";
    QTest::newRow("negative section") << "#,##0;(#,##0)" << -1234.0 << "(1,234)";
    QTest::newRow("zero section") << "0.0;-0.0;'none'" << 0.0 << "none";
    QTest::newRow("quoted prefix") << "'NT$'#,##0" << 1e6 << "NT$1,000,000";
    QTest::newRow("suffix") << "0.0%" << 12.34 << "12.3%";
    QTest::newRow("no integer digit") << "#.00" << 0.5 << ".50";
}

void TestPivot::displayFormat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatPivotValue(value, format), text);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPivot)
#include "tst_pivot.moc"
