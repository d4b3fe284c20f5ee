// Reports fed by the data layer's data sets, on a real SQLite file: the rows
// in the data set's order, detail rows under their master through the data
// layer's master/detail link, and the errors of a data set that is not there
// to read.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportTestTools.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlDataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/report/frxDBDataset.h"
#include "tests/testsupport/PdfTools.h"
#include "toolkit/uCodeRep.h"

namespace {

const QString Connection = QStringLiteral("report-db");

// A grid view over a query of the gear table, as a window would show it.
struct TGearView
{
    explicit TGearView(const QString& sql)
    {
        Gear.ConnectionName = Connection;
        Gear.SetSQL(sql);
        Gear.Open();
        Source.SetDataSet(&Gear);
        View.DataController().SetDataSource(&Source);
    }
    TcxGridColumn* Column(const QString& field)
    {
        TcxGridColumn* column = View.CreateColumn();
        column->SetFieldName(field);
        return column;
    }

    TSqlDataSet Gear;
    TDataSource Source;
    TcxGridDBTableView View{nullptr};
};

} // namespace

class TestDBDataset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowsInTheDataSetsOrder();
    void detailRowsUnderTheirMaster();
    void dataSetNotThere_data();
    void dataSetNotThere();
    void newDataSetBelongsToTheReportsOwner();
    void gridWalkInTheViewsOrder();
    void gridReportListsTheViewsRows();

private:
    bool Exec(const QString& sql);
    QString Pdf(const QString& name) const { return FDir.filePath(name + QStringLiteral(".pdf")); }

    QTemporaryDir FDir;
};

void TestDBDataset::initTestCase()
{
    QVERIFY(FDir.isValid());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
    db.setDatabaseName(FDir.filePath(QStringLiteral("gear.db")));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QVERIFY(Exec(QStringLiteral("CREATE TABLE units (id INTEGER PRIMARY KEY, name TEXT)")));
    QVERIFY(
        Exec(QStringLiteral("CREATE TABLE gear (id INTEGER PRIMARY KEY, unit_id INTEGER, name TEXT, qty INTEGER)")));
    QVERIFY(Exec(QStringLiteral("INSERT INTO units VALUES (1, '第一大隊'), (2, '第二大隊'), (3, '第三大隊')")));
    // Unit 2 has no gear; the ids of unit 3's gear lie between unit 1's.
    QVERIFY(Exec(QStringLiteral("INSERT INTO gear VALUES (10, 1, '水帶', 12), (11, 3, '雲梯車', 1), "
                                "(12, 1, '瞄子', 7), (13, 3, '空氣呼吸器', 20), (14, 1, '滅火器', NULL)")));
}

void TestDBDataset::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(Connection);
}

bool TestDBDataset::Exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(Connection));
    if (query.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// A master band prints the rows as the query orders them, each once, with
// the fields' display texts (a NULL as nothing).
void TestDBDataset::rowsInTheDataSetsOrder()
{
    TSqlDataSet gear;
    gear.ConnectionName = Connection;
    gear.SetSQL(QStringLiteral("SELECT id, name, qty FROM gear ORDER BY qty DESC, id"));
    gear.Open();

    TCodeRep report;
    TfrxDBDataset* data = report.NewDataSet(&gear);
    data->UserName = QStringLiteral("Gear");
    TCodeReportPage* page = report.NewA4Page();
    AddMemo(page->NewMasterDataBand(data), QStringLiteral("G[Gear.\"id\"] [Gear.\"name\"] <[Gear.\"qty\"]>"));
    const QString pdf = Pdf(QStringLiteral("rows"));
    report.ExportToPDF(pdf);

    const QString text = PdfText(pdf);
    const QStringList expected{QStringLiteral("G13 空氣呼吸器 <20>"), QStringLiteral("G10 水帶 <12>"),
                               QStringLiteral("G12 瞄子 <7>"), QStringLiteral("G11 雲梯車 <1>"),
                               QStringLiteral("G14 滅火器 <>")};
    int last = -1;
    for (const QString& row : expected) {
        const int at = Once(text, row);
        QVERIFY2(at > last, qPrintable(row + QStringLiteral(" in\n") + text));
        last = at;
    }
    QCOMPARE(text.count(u'G'), expected.size());
}

// Each unit's gear prints right below the unit, and only there: the detail
// data set follows its master through the data layer's link, also for a
// master without details and with a sub-detail band below the detail.
void TestDBDataset::detailRowsUnderTheirMaster()
{
    TSqlDataSet units, gear;
    units.ConnectionName = gear.ConnectionName = Connection;
    units.SetSQL(QStringLiteral("SELECT id, name FROM units ORDER BY id"));
    gear.SetSQL(QStringLiteral("SELECT id, unit_id, name FROM gear ORDER BY id"));
    TDataSource unitsSource;
    unitsSource.SetDataSet(&units);
    gear.MasterFields = QStringLiteral("id");
    gear.DetailFields = QStringLiteral("unit_id");
    gear.SetMasterSource(&unitsSource);
    units.Open();
    gear.Open();

    TCodeRep report;
    TfrxDBDataset* master = report.NewDataSet(&units);
    master->UserName = QStringLiteral("Units");
    TfrxDBDataset* detail = report.NewDataSet(&gear);
    detail->UserName = QStringLiteral("Gear");
    TCodeReportPage* page = report.NewA4Page();
    AddMemo(page->NewMasterDataBand(master), QStringLiteral("UNIT [Units.\"name\"]"));
    AddMemo(page->NewDetailDataBand(detail), QStringLiteral("ITEM [Gear.\"id\"] [Gear.\"name\"]"), 40);
    AddMemo(page->NewSubDetailDataBand(nullptr), QStringLiteral("CHECKED [Gear.\"id\"]"), 80);
    const QString pdf = Pdf(QStringLiteral("detail"));
    report.ExportToPDF(pdf);

    const QStringList lines = PdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected{
        QStringLiteral("UNIT 第一大隊"),  QStringLiteral("ITEM 10 水帶"),  QStringLiteral("CHECKED 10"),
        QStringLiteral("ITEM 12 瞄子"),   QStringLiteral("CHECKED 12"),    QStringLiteral("ITEM 14 滅火器"),
        QStringLiteral("CHECKED 14"),     QStringLiteral("UNIT 第二大隊"), QStringLiteral("UNIT 第三大隊"),
        QStringLiteral("ITEM 11 雲梯車"), QStringLiteral("CHECKED 11"),    QStringLiteral("ITEM 13 空氣呼吸器"),
        QStringLiteral("CHECKED 13")};
    QStringList trimmed;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            trimmed.append(line.trimmed());
    QCOMPARE(trimmed, expected);
}

void TestDBDataset::dataSetNotThere_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    QTest::newRow("master closed") << "master closed"
                                   << "Band {master}: data set \"Units\" is not open";
    QTest::newRow("detail closed") << "detail closed"
                                   << "Band {detail}: data set \"Gear\" is not open";
    QTest::newRow("data set freed") << "freed"
                                    << "Band {detail}: data set \"Gear\" is not open";
    QTest::newRow("no data set given") << "none"
                                       << "Band {detail}: data set \"Gear\" is not open";
    QTest::newRow("missing field") << "field"
                                   << "Field \"price\" not found in data set \"Gear\"";
}

// A data set the report cannot read stops the report with an error naming
// it, and no file is written.
void TestDBDataset::dataSetNotThere()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    TSqlDataSet units;
    auto gear = std::make_unique<TSqlDataSet>();
    units.ConnectionName = gear->ConnectionName = Connection;
    units.SetSQL(QStringLiteral("SELECT id, name FROM units ORDER BY id"));
    gear->SetSQL(QStringLiteral("SELECT id, name FROM gear ORDER BY id"));
    units.Open();
    gear->Open();

    TCodeRep report;
    TfrxDBDataset* master = report.NewDataSet(&units);
    master->UserName = QStringLiteral("Units");
    TfrxDBDataset* detail = report.NewDataSet(fault == QStringLiteral("none") ? nullptr : gear.get());
    detail->UserName = QStringLiteral("Gear");
    TCodeReportPage* page = report.NewA4Page();
    TfrxMasterData* masterBand = page->NewMasterDataBand(master);
    AddMemo(masterBand, QStringLiteral("UNIT [Units.\"name\"]"));
    TfrxDetailData* detailBand = page->NewDetailDataBand(detail);
    TfrxMemoView* item = AddMemo(detailBand, QStringLiteral("ITEM [Gear.\"name\"]"));
    if (fault == QStringLiteral("master closed"))
        units.Close();
    else if (fault == QStringLiteral("detail closed"))
        gear->Close();
    else if (fault == QStringLiteral("freed"))
        gear.reset();
    else if (fault == QStringLiteral("field"))
        item->Text = QStringLiteral("ITEM [Gear.\"price\"]");

    const QString pdf = Pdf(QStringLiteral("bad"));
    QString raised;
    try {
        report.ExportToPDF(pdf);
    } catch (const EfrxReportError& error) {
        raised = error.Message();
    }
    message.replace(QStringLiteral("{master}"), masterBand->Name())
        .replace(QStringLiteral("{detail}"), detailBand->Name());
    QCOMPARE(raised, message);
    QVERIFY(!QFileInfo::exists(pdf));
}

// The report data set belongs to the report's owner and outlives the
// report; a report without an owner frees it itself.
void TestDBDataset::newDataSetBelongsToTheReportsOwner()
{
    TSqlDataSet units;
    QObject owner;
    auto report = std::make_unique<TCodeRep>(&owner);
    QPointer<TfrxDBDataset> owned = report->NewDataSet(&units);
    QCOMPARE(owned->parent(), &owner);
    QCOMPARE(owned->DataSet(), &units);
    QVERIFY(owned->objectName().isEmpty());
    report.reset();
    QVERIFY(owned);

    report = std::make_unique<TCodeRep>();
    QPointer<TfrxDBDataset> orphan = report->NewDataSet(&units);
    report.reset();
    QVERIFY(!orphan);
}

// The walk over a view of the five gear rows sorted by name: First on the
// view's first row, one record per row, Eof after the fifth Next, Prior back
// one row; RecordCount is the current row's number.
void TestDBDataset::gridWalkInTheViewsOrder()
{
    TGearView grid(QStringLiteral("SELECT id, name FROM gear ORDER BY id"));
    grid.View.DataController().SortBy(grid.Column(QStringLiteral("name")), Qt::AscendingOrder);

    TGridDataSet walk(nullptr, &grid.View);
    QCOMPARE(walk.DataSet(), &grid.Gear);
    walk.First();
    QCOMPARE(walk.RecordCount(), 1);
    QStringList ids;
    for (int step = 1; step <= 5; ++step) {
        QVERIFY(!walk.Eof());
        ids.append(walk.DisplayText(QStringLiteral("id")));
        walk.Next();
    }
    QVERIFY(walk.Eof());
    QCOMPARE(walk.RecordCount(), 6);
    // Sorted by the names' code points: 水 < 滅 < 瞄 < 空 < 雲.
    QCOMPARE(ids, (QStringList{"10", "14", "12", "13", "11"}));
    walk.Prior();
    walk.Prior();
    QVERIFY(!walk.Eof());
    QCOMPARE(walk.DisplayText(QStringLiteral("id")), QStringLiteral("13"));
}

// A report over a filtered and sorted view lists the rows the view shows,
// in its order, and no others; the view's order is not the data set's.
void TestDBDataset::gridReportListsTheViewsRows()
{
    TGearView grid(QStringLiteral("SELECT id, name, qty FROM gear ORDER BY id"));
    grid.View.DataController().SetFilterText(QStringLiteral("qty IS NOT NULL AND id <> 12"));
    grid.View.DataController().SortBy(grid.Column(QStringLiteral("qty")), Qt::DescendingOrder);
    QCOMPARE(grid.View.DataController().RowCount(), 3);

    TCodeRep report;
    TGridDataSet* data = report.NewGridDataSet(&grid.View);
    QCOMPARE(data->parent(), &report);
    data->UserName = QStringLiteral("Gear");
    TCodeReportPage* page = report.NewA4Page();
    AddMemo(page->NewMasterDataBand(data), QStringLiteral("G[Gear.\"id\"] [Gear.\"name\"] <[Gear.\"qty\"]>"));
    const QString pdf = Pdf(QStringLiteral("grid"));
    report.ExportToPDF(pdf);

    QStringList lines;
    for (const QString& line : PdfText(pdf).split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    QCOMPARE(lines, (QStringList{QStringLiteral("G13 空氣呼吸器 <20>"), QStringLiteral("G10 水帶 <12>"),
                                 QStringLiteral("G11 雲梯車 <1>")}));
}

QTEST_MAIN(TestDBDataset)
#include "tst_DBDataset.moc"
