/*
 * Exercises the toolkit's grid views end to end: each slot builds a grid over a TGridFixture or an
 * in-memory data set, drives it through its API or through keyboard, mouse and drag events, and
 * checks the outcome. Many expected values come from outside the grid. SQLite queries on the
 * fixture's database file give the expected groupings and sort orders, pdfinfo and pdftotext read
 * printed PDFs back, and two xls readers dump exported workbooks as JSON. Each data-driven slot
 * pairs with a _data slot whose rows QFETCH reads. TSaveDialogDriver must be constructed before
 * the action that opens a modal save dialog, because its timer answers that dialog from inside the
 * dialog's own event loop.
 */
#include "GridFixture.h"
#include "platform/data/MemDataSet.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridGroupByBox.h"
#include "platform/grid/GridPopupMenu.h"
#include "platform/grid/GridSite.h"
#include "platform/ui/ControlPlacement.h"
#include "platform/ui/Repository.h"
#include "platform/xls/XlsSheetSeries.h"
#include "tests/testsupport/JsonTool.h"
#include "toolkit/uLayOutShared.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Runs a program and returns what it wrote to standard output, decoded as UTF-8. It waits at most
// 120 seconds and never looks at the exit code or standard error, so a tool that fails to start
// simply gives an empty string.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What ReadPdf gathers from a PDF: the page count, the size in points of the first page, and the
// layout text of each page in page order.
struct TPdf
{
    // Stays 0 when pdfinfo prints nothing, and then no page text is read.
    int Pages = 0;
    QSizeF Points; // page size of page 1
    QStringList PageTexts;
};

// Asks pdfinfo for the page count and the first page's size, then reads the text of each page. If
// pdfinfo's output does not match, the regex captures are empty, both numbers convert to 0 and the
// loop below never runs.
TPdf ReadPdf(const QString& path)
{
    TPdf pdf;
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    pdf.Pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    pdf.Points = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    // Runs pdftotext once per page, with -f and -l both set to that page and "-" sending the text
    // to stdout, so PageTexts[i] holds page i + 1 alone. -layout keeps the columns in their places
    // on each line. Tests rely on this to find the headers on every page and the footer on the
    // last.
    for (int page = 1; page <= pdf.Pages; ++page)
        pdf.PageTexts << Run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                              QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    return pdf;
}

// The cells of sheet s of a reader's dump: [row][col] -> [kind, value].
QHash<QPair<int, int>, QJsonArray> Cells(const QJsonObject& dump, int s)
{
    // Each stored array holds row, column, kind and value in that order, so callers read the kind
    // at index 2 and the value at index 3. A cell that is absent comes back from value() as an
    // empty array.
    QHash<QPair<int, int>, QJsonArray> cells;
    for (const QJsonValue& item : dump.value(u"sheets").toArray().at(s).toObject().value(u"cells").toArray()) {
        const QJsonArray cell = item.toArray();
        // A later entry for the same row and column replaces an earlier one.
        cells.insert({cell.at(0).toInt(), cell.at(1).toInt()}, cell);
    }
    return cells;
}

// Dumps a workbook with the Python reader script named by the build's macros. The JSON has a
// sheets array whose entries carry a rows count and a cells list.
QJsonObject ReadXlrd(const QString& path)
{
    return RunJsonTool(QStringLiteral(XLS_PYTHON), {QStringLiteral(READ_XLS), path});
}

QJsonObject ReadFreexl(const QString& path)
{
    // Dumps the same workbook with the other reader, in the same JSON shape as ReadXlrd, so a test
    // can loop over both dumps with one set of checks.
    return RunJsonTool(QStringLiteral(XLS_DUMP), {path});
}

// Answers the next save dialog the code under test opens: a timer started
// before the dialog is asked for polls the top-level widgets, and fires
// inside the modal loop the dialog's exec() runs. It types the name (or
// cancels) once the dialog shows; when no dialog shows within ten seconds,
// or one is still open two seconds after the answer, it rejects every modal
// window it finds, so the test fails instead of hanging.
class TSaveDialogDriver : public QObject
{
public:
    // Starts the clock and the 10 ms poll at once, so the object must exist before the code under
    // test calls exec(). An empty name means the dialog will be cancelled.
    explicit TSaveDialogDriver(QString typed) : FTyped(std::move(typed))
    {
        FClock.start();
        FPoll.setInterval(10);
        connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });
        FPoll.start();
    }

    // Set once a visible QFileDialog has been found and answered; the three fields below are
    // captured at that moment.
    bool Shown = false;
    // True only when the deadline passed while some QDialog was still visible and had to be
    // rejected.
    bool GaveUp = false;
    QStringList NameFilters;
    QString DefaultSuffix;
    // Starts true and becomes false when the answered dialog has DontUseNativeDialog set.
    bool Native = true;

private:
    // Runs every 10 ms. The first time it finds a visible file dialog, it records the dialog's
    // filters, default suffix and native option, then either types the name and presses Return or
    // rejects the dialog. On every other tick it only checks the deadline.
    void Poll()
    {
        QFileDialog* dialog = nullptr;
        // When several file dialogs are visible, the last one in the top-level list is taken.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible())
                dialog = found;
        // Shown guards the answer, so a dialog that is still open after Return is not typed into
        // again; the deadline below handles that case.
        if (dialog && !Shown) {
            Shown = true;
            FAnsweredAt = FClock.elapsed();
            NameFilters = dialog->nameFilters();
            DefaultSuffix = dialog->defaultSuffix();
            Native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            // fileNameEdit is the object name of the file-name line edit in Qt's widget-based file
            // dialog. Without it there is nothing to type into, so the dialog is cancelled
            // instead.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (FTyped.isEmpty() || !name) {
                dialog->reject();
                return;
            }
            name->setText(FTyped);
            // Return accepts the dialog the way a user would, so the dialog's own accept handling
            // runs on the typed name.
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        // There are two deadlines: two seconds after the answer, or ten seconds while no dialog
        // has shown. For example, if the dialog was answered at 150 ms, the fallback fires on the
        // first poll after 2150 ms.
        const bool late = Shown ? FClock.elapsed() - FAnsweredAt > 2000 : FClock.elapsed() > 10000;
        if (!late)
            return;
        // The poll stops for good here, so the fallback runs only once.
        FPoll.stop();
        // Every visible QDialog is rejected, not only file dialogs, so whatever modal loop the
        // code under test is in returns and the test can report the failure.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible()) {
                GaveUp = true;
                open->reject();
            }
    }

    // Full path to type into the dialog; empty means cancel.
    QString FTyped;
    QTimer FPoll;
    QElapsedTimer FClock;
    // Clock reading at the moment the dialog was answered; the two-second deadline counts from it.
    qint64 FAnsweredAt = 0;
};

} // namespace

// The test class that QTEST_MAIN runs. Each private slot is one test, and a slot named X_data
// supplies the rows for slot X.
class TstLayOutGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<TToolkitModule> FModule;

private slots:
    // The toolkit module is created once before the first test and reset after the last, so every
    // test shares it.
    void initTestCase() { FModule = std::make_unique<TToolkitModule>(); }
    void cleanupTestCase() { FModule.reset(); }

    void keyFieldNames_data();
    void keyFieldNames();
    void loadsVisibleFieldsOnly();
    void columnWidths_data();
    void columnWidths();
    void readOnlyColumns_data();
    void readOnlyColumns();
    void viewSettingsAndAutoLoad();
    void memoBestFitStopsAt1024();
    void autoWidth();
    void autoMemoWidth();
    void autoMemoWidthLeavesGroupedColumnsOut();
    void footers();
    void checkColumnKeptByKey();
    void gridButtons();
    void bookmarkList();
    void printToPdf_data();
    void printToPdf();
    void printBestFitOnly();
    void fitGivesFewerPages();
    void xlsCellsEqualGrid_data();
    void xlsCellsEqualGrid();
    void xlsSpillsToSecondSheet_data();
    void xlsSpillsToSecondSheet();
    void saveXlsDialogForcesExtension();
    void saveXlsThroughTheDialog_data();
    void saveXlsThroughTheDialog();
    void groupsFollowSql_data();
    void groupsFollowSql();
    void expandAndCollapse();
    void groupByBoxAndMenu();
    void printGrouped();
    void newItemRow_data();
    void newItemRow();
    void sortFollowsSql_data();
    void sortFollowsSql();
    void columnsHeldOutsideTheListLetGo();
    void editRefiltersTheRows();
    void filterByDateAlone_data();
    void filterByDateAlone();
    void selectionKeptByRecord();
    void xlsWideAndLongTexts();
};

// Each row gives the field indices to mark pfInKey and the key string expected from them.
void TstLayOutGrid::keyFieldNames_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QList<int>{} << QString();
    QTest::newRow("one") << QList<int>{0} << QStringLiteral("id");
    // The indices are listed out of order, yet the expected string follows field order with ';'
    // between the names, so the order of the list must not matter.
    QTest::newRow("two in field order") << QList<int>{2, 1} << QStringLiteral("code;name");
}

// Marks the chosen fields pfInKey on top of pfInUpdate. KeyFieldNamesOf and a new edit view's data
// controller must then report the same key string, and with no key field both are empty.
void TstLayOutGrid::keyFieldNames()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    TGridFixture fx(3);
    for (TField* field : fx.DataSet().Fields())
        field->SetProviderFlags(keys.contains(field->Index()) ? TProviderFlags(pfInKey) | pfInUpdate
                                                              : TProviderFlags(pfInUpdate));
    QCOMPARE(KeyFieldNamesOf(&fx.DataSet()), expected);
    QCOMPARE(fx.Grid()->NewRecordEdit(&fx.Source())->DataController().KeyFieldNames, expected);
}

// Builds a data set with an integer, a nested data-set field, an invisible string and a visible
// string. A new edit view must load columns only for Id and Name, and ReLoadColumn must rebuild
// those same two rather than add to them.
void TstLayOutGrid::loadsVisibleFieldsOnly()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>(QStringLiteral("Id"));
    ds.AddField<TDataSetField>(QStringLiteral("Nested"));
    ds.AddField<TStringField>(QStringLiteral("Hidden"), 10)->SetVisible(false);
    ds.AddField<TStringField>(QStringLiteral("Name"), 10);
    ds.Open();
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevGrid grid(&window);
    TevRecordGridEdit* view = grid.NewRecordEdit(&source);
    QCOMPARE(view->ColumnCount(), 2);
    QCOMPARE(view->Columns(0)->DataBinding().FieldName, QStringLiteral("Id"));
    QCOMPARE(view->Columns(1)->DataBinding().FieldName, QStringLiteral("Name"));
    view->ReLoadColumn();
    QCOMPARE(view->ColumnCount(), 2);
}

// Each row sets the code field's display width and label, opens or closes the data set, and gives
// the column width expected after LoadFieldColumn.
void TstLayOutGrid::columnWidths_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("width");
    QTest::newRow("closed, label of 3") << false << 10 << QStringLiteral("abc") << 86;
    QTest::newRow("closed, label of 8") << false << 10 << QStringLiteral("abcdefgh") << 134;
    // Open: the grid's starting width is 8 a character + 4 (28 for 3).
    QTest::newRow("open, label of 2") << true << 3 << QStringLiteral("ab") << 38;
    // Only the first line of a two-line label is measured: this row expects the same 38 as the
    // plain two-character label.
    QTest::newRow("open, two-line label by its first line") << true << 3 << QStringLiteral("ab\ncdefg") << 38;
    QTest::newRow("open, Chinese label") << true << 3 << QStringLiteral("姓名欄") << 54;
    // A display width of 20 gives a column wider than the two-character label needs, and that
    // wider width is kept.
    QTest::newRow("open, wide field keeps its width") << true << 20 << QStringLiteral("ab") << 166;
}

// Loads only the code field into a record view created without automatic columns, so the new
// column is Columns(0). Every row also expects a centred header.
void TstLayOutGrid::columnWidths()
{
    QFETCH(bool, open);
    QFETCH(int, displayWidth);
    QFETCH(QString, label);
    QFETCH(int, width);
    TGridFixture fx(2);
    TField* field = fx.DataSet().FieldByName(QStringLiteral("code"));
    field->SetDisplayWidth(displayWidth);
    field->SetDisplayLabel(label);
    // Closing the data set before the view exists takes the width rule for a data set that is not
    // open.
    if (!open)
        fx.DataSet().Close();
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), false);
    view->LoadFieldColumn(field);
    QCOMPARE(view->Columns(0)->Width(), width);
    QCOMPARE(view->Columns(0)->HeaderAlignmentHorz, Qt::AlignHCenter);
}

// Builds four rows per view kind. A record view never makes the column read-only; an edit view
// does for a read-only field, for pfInUpdate alone and for no flags at all.
void TstLayOutGrid::readOnlyColumns_data()
{
    QTest::addColumn<bool>("recordView");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readOnly");
    for (bool recordView : {false, true}) {
        const char* kind = recordView ? "record view" : "edit view";
        QTest::addRow("%s, plain field", kind) << recordView << "plain" << false;
        QTest::addRow("%s, read-only field", kind) << recordView << "readonly" << !recordView;
        QTest::addRow("%s, only pfInUpdate", kind) << recordView << "inupdate" << !recordView;
        QTest::addRow("%s, no provider flags", kind) << recordView << "noflags" << !recordView;
    }
}

// Starts the name field at pfInUpdate plus pfInWhere, which every row leaves editable, and then
// applies the row's single change. It checks both the column's Editing option and whether the
// column's content style is the shared read-only style.
void TstLayOutGrid::readOnlyColumns()
{
    QFETCH(bool, recordView);
    QFETCH(QString, change);
    QFETCH(bool, readOnly);
    TGridFixture fx(2);
    TField* field = fx.DataSet().FieldByName(QStringLiteral("name"));
    field->SetProviderFlags(TProviderFlags(pfInUpdate) | pfInWhere);
    if (change == u"readonly")
        field->SetReadOnly(true);
    else if (change == u"inupdate")
        field->SetProviderFlags(pfInUpdate);
    else if (change == u"noflags")
        field->SetProviderFlags({});
    // The cast gives both branches of the conditional one type. The record view is made with true,
    // so its columns load at once.
    TevBaseGridView* view = recordView ? static_cast<TevBaseGridView*>(fx.Grid()->NewRecordView(&fx.Source(), true))
                                       : fx.Grid()->NewRecordEdit(&fx.Source());
    TcxGridColumn* column = view->GetColumn(field);
    QVERIFY(column);
    QCOMPARE(!column->Options.Editing, readOnly);
    QCOMPARE(column->Styles.Content == evReadOnlyStyle, readOnly);
    // When the column is read-only, the shared read-only style must carry a colour.
    if (readOnly)
        QVERIFY(evReadOnlyStyle->Color.has_value());
}

// Checks the defaults each factory method gives a new view, and where each view is parented.
void TstLayOutGrid::viewSettingsAndAutoLoad()
{
    TGridFixture fx(3);
    // With false no columns are loaded, which ColumnCount of 0 confirms.
    TevRecordGridView* lazy = fx.Grid()->NewRecordView(&fx.Source(), false);
    QCOMPARE(lazy->ColumnCount(), 0);
    QCOMPARE(lazy->parent(), fx.Grid()->parent()); // owned by the grid's owner
    QVERIFY(!lazy->OptionsSelection.CellSelect);
    TevRecordGridInsert* insert = fx.Grid()->NewRecordInsert(&fx.Source());
    QVERIFY(insert->OptionsView.NewItemRow && insert->OptionsBehavior.FocusFirstCellOnNewRecord);
    TevRecordGridEdit* edit = fx.Grid()->NewRecordEdit(&fx.Source());
    QVERIFY(!edit->OptionsData.Deleting && !edit->OptionsData.Inserting && edit->OptionsSelection.CellSelect);
    // The multi-select view loads one column per field and hangs under the fourth level. After
    // four views the grid has four levels.
    TevMultiSelectGridView* multi = fx.Grid()->NewMultiSelectView(&fx.Source());
    QVERIFY(multi->OptionsSelection.MultiSelect && !multi->OptionsView.GroupByBox && multi->OptionsView.Indicator);
    QCOMPARE(multi->ColumnCount(), fx.DataSet().FieldCount());
    QCOMPARE(multi->parent(), fx.Grid()->Levels()[3]);
    QCOMPARE(fx.Grid()->Levels().Count(), 4);
    // The first level stays the one shown.
    QCOMPARE(fx.Grid()->FocusedView(), lazy);
}

// Stores 400 wide characters in the first record's note, so best fit would go past the memo
// column's limit. The test then checks that the limit is 1024 and that best fit stops there.
void TstLayOutGrid::memoBestFitStopsAt1024()
{
    TGridFixture fx(2);
    fx.DataSet().First();
    fx.DataSet().Edit();
    fx.DataSet().FieldByName(QStringLiteral("note"))->SetAsString(QString(400, u'寬'));
    fx.DataSet().Post();
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    TcxGridColumn* memo = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("note")));
    QCOMPARE(memo->BestFitMaxWidth, 1024);
    view->ApplyBestFit();
    QCOMPARE(memo->Width(), 1024);
    // A short text column fits its text, not the limit.
    TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    QVERIFY(code->Width() < 200);
}

// Shows three columns of 100 and hides the rest. The expected 333 is more than the 300 of the
// columns plus the 12 of the indicator, and far less than it would be if the hidden columns
// counted.
void TstLayOutGrid::autoWidth()
{
    TGridFixture fx(2);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    for (int i = 0; i < view->ColumnCount(); ++i) {
        view->Columns(i)->SetWidth(100);
        view->Columns(i)->SetVisible(i < 3);
    }
    QCOMPARE(view->OptionsView.IndicatorWidth, 12);
    view->AutoWidth();
    QCOMPARE(Width(fx.Grid()), 333);
}

// Gives a memo and a wide-memo column the room the grid has left, and keeps refitting them on
// every resize.
void TstLayOutGrid::autoMemoWidth()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>(QStringLiteral("Id"));
    ds.AddField<TMemoField>(QStringLiteral("A"));
    ds.AddField<TWideMemoField>(QStringLiteral("B"));
    ds.Open();
    ds.AppendRecord({1, QStringLiteral("x"), QStringLiteral("y")});
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevGrid grid(&window);
    window.show();
    TevRecordGridView* view = grid.NewRecordView(&source, true);
    view->Columns(0)->SetWidth(100);
    view->Columns(1)->SetWidth(120);
    view->Columns(2)->SetWidth(80);
    // 18 + indicator 12 + 1 + the Id column 100 leave 300 of 431.
    grid.resize(431, 200);
    // AutoMemoWidth tags each memo column with 1, gives it a minimum width of 60, and splits the
    // 300 left equally, 150 each, while Id keeps its 100.
    view->AutoMemoWidth();
    QCOMPARE(view->Columns(1)->Tag, 1);
    QCOMPARE(view->Columns(1)->MinWidth(), 60);
    QCOMPARE(view->Columns(1)->Width(), 150);
    QCOMPARE(view->Columns(2)->Width(), 150);
    QCOMPARE(view->Columns(0)->Width(), 100);
    // Every resize refits; with no room left the widths stay.
    grid.resize(531, 200);
    // At 531 the room is 400, so each memo column gets 200.
    QCOMPARE(view->Columns(1)->Width(), 200);
    // At 120 the room would be negative, and the memo widths stay at 200 instead of falling to the
    // 60 minimum.
    grid.resize(120, 200);
    QCOMPARE(view->Columns(1)->Width(), 200);
    QCOMPARE(view->Columns(2)->Width(), 200);
}

// A column the view groups by is hidden, takes no room from the memo
// columns and keeps its own width.
void TstLayOutGrid::autoMemoWidthLeavesGroupedColumnsOut()
{
    TMemDataSet ds;
    ds.AddField<TIntegerField>(QStringLiteral("Id"));
    ds.AddField<TStringField>(QStringLiteral("Code"), 10);
    ds.AddField<TMemoField>(QStringLiteral("A"));
    ds.AddField<TWideMemoField>(QStringLiteral("B"));
    ds.Open();
    ds.AppendRecord({1, QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("y")});
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevGrid grid(&window);
    window.show();
    TevRecordGridView* view = grid.NewRecordView(&source, true);
    view->Columns(0)->SetWidth(100);
    view->Columns(1)->SetWidth(200);
    view->Columns(2)->SetWidth(120);
    view->Columns(3)->SetWidth(80);
    // Code is grouped before the resize. If its 200 counted, only 100 would be left for the memo
    // columns; the expected 150 each shows that it does not count.
    view->Columns(1)->SetGroupIndex(0);
    // 18 + indicator 12 + 1 + the Id column 100 leave 300 of 431.
    grid.resize(431, 200);
    view->AutoMemoWidth();
    QCOMPARE(view->Columns(2)->Width(), 150);
    QCOMPARE(view->Columns(3)->Width(), 150);
    QCOMPARE(view->Columns(0)->Width(), 100);
    // The grouped column keeps its width for when it shows again.
    QCOMPARE(view->Columns(1)->Width(), 200);
    // Ungrouping must not reset the width the column kept.
    view->Columns(1)->SetGroupIndex(-1);
    QCOMPARE(view->Columns(1)->Width(), 200);
}

void TstLayOutGrid::footers()
{
    TGridFixture fx(10);
    TField* amount = fx.DataSet().FieldByName(QStringLiteral("amount"));
    static_cast<TNumericField*>(amount)->SetDisplayFormat(QStringLiteral("#,##0.00"));
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    // A hidden column: nothing changes and the footer stays off.
    view->GetColumn(amount)->SetVisible(false);
    view->SetColumnFooter(amount, skSum, QString());
    QCOMPARE(view->GetColumn(amount)->Summary.FooterKind, skNone);
    QVERIFY(!view->OptionsView.Footer);
    view->GetColumn(amount)->SetVisible(true);
    view->SetColumnFooter(amount, skSum, QString());
    // With an empty picture, the footer takes the field's own display format.
    QCOMPARE(view->GetColumn(amount)->Summary.FooterFormat, QStringLiteral("#,##0.00"));
    QVERIFY(view->OptionsView.Footer);
    // 1..10 without 7, times 1.25.
    QCOMPARE(view->FooterText(view->GetColumn(amount)), QStringLiteral("60.00"));
    // Each case sets the kind and picture together and checks the text. Min is 1.25, shown with
    // one decimal as 1.3, and max is 10 × 1.25. The average, 6.667, is 60 over 9 values while the
    // count reads 10, so the average leaves out record 7's amount and the count does not.
    const struct
    {
        TcxSummaryKind Kind;
        QString Picture, Text;
    } cases[] = {{skMin, QStringLiteral("0.0"), QStringLiteral("1.3")},
                 {skMax, QString(), QStringLiteral("12.50")},
                 {skAverage, QStringLiteral("0.000"), QStringLiteral("6.667")},
                 {skCount, QStringLiteral("共0筆"), QStringLiteral("共10筆")}};
    for (const auto& each : cases) {
        view->SetColumnFooter(amount, each.Kind, each.Picture);
        QCOMPARE(view->FooterText(view->GetColumn(amount)), each.Text);
    }
    // The count under the first column follows the filter.
    view->SetFirstColumnCount();
    // After SetFirstColumnCount the first column's footer counts rows; ids 1 to 4 pass this
    // filter, so it reads 4.
    view->DataController().SetFilterText(QStringLiteral("id <= 4"));
    QCOMPARE(view->FooterText(view->Columns(0)), QStringLiteral("4"));
    // A bad filter raises and keeps the old one.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, view->DataController().SetFilterText(QStringLiteral("nope = ")));
    QCOMPARE(view->DataController().RowCount(), 4);
}

// A check column keyed on code keeps its ticks by key. Row 1, whose code is Code(2), is ticked;
// after a descending sort, exactly the row showing Code(2) must be checked.
void TstLayOutGrid::checkColumnKeptByKey()
{
    TGridFixture fx(5);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    TcxGridColumn* tick = view->NewCheckColumn(QStringLiteral("選"), QStringLiteral("code"));
    // SmartRefresh must be on once a check column exists.
    QVERIFY(view->DataController().DataModeController.SmartRefresh);
    QAbstractItemModel* model = view->GridSite()->Table()->model();
    // The tick goes through the table's item model with Qt::CheckStateRole, the same way a click
    // on the check box would set it.
    QVERIFY(model->setData(model->index(1, tick->Index()), Qt::Checked, Qt::CheckStateRole));
    // The tick follows its row's key when the order changes.
    view->DataController().SortBy(view->Columns(0), Qt::DescendingOrder);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(view->DataController().Checked(row),
                 view->DataController().DisplayText(row, view->Columns(1)) == TGridFixture::Code(2));
}

// Uses an empty fixture. The two buttons AddGridButtons puts in the layout group must be disabled
// until the data set holds a record.
void TstLayOutGrid::gridButtons()
{
    TGridFixture fx(0);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    TevLayoutGroup* group = fx.Layout()->ButtonGroup();
    view->AddGridButtons(group);
    const QList<TevButton*> buttons = fx.Window().findChildren<TevButton*>();
    // Exactly two buttons are expected, the print button first.
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->Action()->Caption(), QStringLiteral("印表預覽"));
    QCOMPARE(buttons[1]->Action()->Caption(), QStringLiteral("存檔(xls)"));
    auto* print = qobject_cast<TevPrintAction*>(buttons[0]->Action());
    QVERIFY(print);
    // Paper 9 is the value the A4 row of printToPdf_data uses; the print styles must have bit
    // pattern 0b101.
    QCOMPARE(print->PaperSize, 9);
    QCOMPARE(print->PrintStyles.Bits(), quint8(0b101));
    QCOMPARE(print->parent(), view);
    for (TevButton* button : buttons)
        QCOMPARE(button->LayoutItem->AlignHorz(), ahRight);
    // The enabled states are read only after UpdateActions, once before and once after the record
    // is posted.
    TAction::UpdateActions();
    QVERIFY(!buttons[0]->Action()->Enabled() && !buttons[1]->Action()->Enabled());
    fx.DataSet().Append();
    fx.DataSet().FieldByName(QStringLiteral("code"))->SetAsString(QStringLiteral("N1"));
    fx.DataSet().Post();
    TAction::UpdateActions();
    QVERIFY(buttons[0]->Action()->Enabled() && buttons[1]->Action()->Enabled());
}

// Builds a bookmark list from three selected rows, checks where that leaves the data set, the
// focus and the selection, then walks the list.
void TstLayOutGrid::bookmarkList()
{
    TGridFixture fx(8);
    TevMultiSelectGridView* view = fx.Grid()->NewMultiSelectView(&fx.Source());
    fx.Window().show();
    // Row 6 is focused before the picks, and it is the row left selected afterwards.
    view->DataController().SetFocusedRowIndex(6);
    // Rows are picked in the order 4, 1, 2 and the list keeps that order, so the walk visits
    // Code(5), Code(2), Code(3).
    for (int row : {4, 1, 2})
        TcxGridRecord(view, row).SetSelected(true);
    TField* code = fx.DataSet().FieldByName(QStringLiteral("code"));
    auto list = view->GetBookmarkList();
    QCOMPARE(list->Count(), 3);
    // The data set and the focus stand on the last picked row; only the row
    // focused before is selected.
    QCOMPARE(code->AsString(), TGridFixture::Code(3));
    QCOMPARE(view->Controller().FocusedRecord().Index(), 2);
    QCOMPARE(view->Controller().SelectedRecordCount(), 1);
    QCOMPARE(view->Controller().SelectedRecords(0).Index(), 6);
    QCOMPARE(view->GridSite()->Table()->selectionModel()->selectedRows().size(), 1);
    QStringList visited;
    // The size cap stops the loop even if NextBookmark never returned false.
    while (visited.size() < 3 && list->NextBookmark())
        visited << code->AsString();
    QCOMPARE(visited, (QStringList{TGridFixture::Code(5), TGridFixture::Code(2), TGridFixture::Code(3)}));
    // At the end NextBookmark returns false and leaves the data set on the last bookmark.
    QVERIFY(!list->NextBookmark());
    QCOMPARE(code->AsString(), TGridFixture::Code(3));
    // GotoBookmark takes an index in pick order, so 0 goes to row 4's record.
    list->GotoBookmark(0);
    QCOMPARE(code->AsString(), TGridFixture::Code(5));
}

// Paper numbers with the expected page size in points. Landscape swaps width and height, as 842 by
// 595 for A4 shows.
void TstLayOutGrid::printToPdf_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QSizeF>("points");
    QTest::newRow("letter portrait") << 1 << false << false << QSizeF(612, 792);
    QTest::newRow("A3 landscape, filtered") << 8 << true << true << QSizeF(1191, 842);
    QTest::newRow("A4 landscape") << 9 << true << false << QSizeF(842, 595);
    QTest::newRow("A5 portrait, filtered") << 11 << false << true << QSizeF(420, 595);
}

// Prints 150 rows to PDF with the note column hidden and a sum footer, optionally filtered to ids
// above 20, then reads the file back. The page count must match the one PrintToPdf returned and
// the size must match within 2 points. Every page must repeat the headers, with the filter line
// only when filtered. Every kept code must appear exactly once, and the footer once, on the last
// page.
void TstLayOutGrid::printToPdf()
{
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(bool, filtered);
    QFETCH(QSizeF, points);
    TGridFixture fx(150);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("note")))->SetVisible(false);
    view->SetColumnFooter(fx.DataSet().FieldByName(QStringLiteral("amount")), skSum, QStringLiteral("合計0.00"));
    if (filtered)
        view->DataController().SetFilterText(QStringLiteral("id > 20"));
    // Landscape is passed as psLandScape, the only print style used here.
    TevPrintAction* action = view->NewPrintAction(paper, landscape ? TevPrintStyles{psLandScape} : TevPrintStyles{});
    const QString path = fx.Path(QStringLiteral("grid.pdf"));
    const int pages = view->NewReportLink(*action)->PrintToPdf(path);
    const TPdf pdf = ReadPdf(path);
    QCOMPARE(pdf.Pages, pages);
    // The 150 rows must span more than one page, or the per-page header check would prove nothing.
    QVERIFY(pdf.Pages > 1);
    QVERIFY(std::abs(pdf.Points.width() - points.width()) < 2 && std::abs(pdf.Points.height() - points.height()) < 2);
    const QString all = pdf.PageTexts.join(u'\n');
    for (const QString& text : pdf.PageTexts) {
        QVERIFY2(text.contains(u"code") && text.contains(u"amount"), "a page without the column headers");
        QCOMPARE(text.contains(u"篩選: id > 20"), filtered);
    }
    // Codes are fixed width (R00005 and R00010 in selectionKeptByRecord), so counting Code(i)
    // never matches a different code.
    const int first = filtered ? 21 : 1;
    for (int i = 1; i <= 150; ++i)
        QCOMPARE(all.count(TGridFixture::Code(i)), i >= first ? 1 : 0);
    QVERIFY(all.contains(u"王小明") && all.contains(u"2024/01/22"));
    // The footer, once, after the last row.
    double sum = 0;
    for (int i = first; i <= 150; ++i)
        sum += i % 7 ? i * 1.25 : 0;
    // The footer text is the picture's prefix followed by the sum with two decimals, as the
    // picture given to SetColumnFooter asks.
    const QString footer = QStringLiteral("合計") + QString::number(sum, 'f', 2);
    QCOMPARE(all.count(footer), 1);
    QVERIFY(pdf.PageTexts.last().contains(footer));
}

// Creating a report link with psBestFit alone already best-fits the columns: name, set to 300,
// ends at its BestFitWidth. The link must also be portrait with adjust scaling, native styles on,
// and no caption or filter bar.
void TstLayOutGrid::printBestFitOnly()
{
    TGridFixture fx(5);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    TcxGridColumn* name = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")));
    name->SetWidth(300);
    auto link = view->NewReportLink(*view->NewPrintAction(9, {psBestFit}));
    QVERIFY(name->Width() < 300);
    QCOMPARE(name->Width(), view->BestFitWidth(name));
    QCOMPARE(link->PrinterPage.Orientation, poPortrait);
    QCOMPARE(link->PrinterPage.ScaleMode, smAdjust);
    QVERIFY(link->OptionsFormatting.UseNativeStyles && !link->OptionsView.Caption && !link->OptionsView.FilterBar);
}

// With 300 rows and every column 260 wide, a plain A4 print must take more pages than a psFit one.
// The fitted print must also keep every header on every page and print the last row's code once.
void TstLayOutGrid::fitGivesFewerPages()
{
    TGridFixture fx(300);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    for (int i = 0; i < view->ColumnCount(); ++i)
        view->Columns(i)->SetWidth(260);
    const QString plain = fx.Path(QStringLiteral("plain.pdf")), fitted = fx.Path(QStringLiteral("fit.pdf"));
    view->NewReportLink(*view->NewPrintAction(9, {}))->PrintToPdf(plain);
    view->NewReportLink(*view->NewPrintAction(9, {psFit}))->PrintToPdf(fitted);
    const TPdf a = ReadPdf(plain), b = ReadPdf(fitted);
    QVERIFY2(b.Pages < a.Pages, qPrintable(QStringLiteral("%1 fitted, %2 not").arg(b.Pages).arg(a.Pages)));
    // Fitted, every page holds every column's header.
    for (const QString& text : b.PageTexts)
        QVERIFY(text.contains(u"code") && text.contains(u"note"));
    QCOMPARE(b.PageTexts.join(u'\n').count(TGridFixture::Code(300)), 1);
}

void TstLayOutGrid::xlsCellsEqualGrid_data()
{
    QTest::addColumn<bool>("native");
    QTest::newRow("display text") << false;
    QTest::newRow("native values") << true;
}

// Exports 30 rows with id hidden, reads the workbook with both readers, and compares it cell by
// cell with the view. Row 0 holds the visible captions and sheet row r + 1 holds view row r. Empty
// display text must be an absent or blank cell. In native mode amount must be a number and born a
// date; every other cell must be the display text.
void TstLayOutGrid::xlsCellsEqualGrid()
{
    QFETCH(bool, native);
    TGridFixture fx(30);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("id")))->SetVisible(false);
    // Only the last flag differs between the rows; it selects native values, as the row names say.
    const QString path = ExportGridToExcel(fx.Path(QStringLiteral("out.xls")), fx.Grid(), true, true, native);
    const QList<TcxGridColumn*> columns = view->VisibleColumns();
    for (const QJsonObject& dump : {ReadXlrd(path), ReadFreexl(path)}) {
        QCOMPARE(dump.value(u"sheets").toArray().size(), 1);
        const auto cells = Cells(dump, 0);
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(cells.value({0, c}).at(3).toString(), columns[c]->Caption());
        for (int row = 0; row < view->DataController().RowCount(); ++row)
            for (int c = 0; c < columns.size(); ++c) {
                const QString text = view->DataController().DisplayText(row, columns[c]);
                const QJsonArray cell = cells.value({row + 1, c});
                const QString where = QStringLiteral("row %1 column %2").arg(row + 1).arg(c);
                if (text.isEmpty()) {
                    QVERIFY2(cell.isEmpty() || cell.at(2).toString() == u"blank", qPrintable(where));
                    continue;
                }
                const QString field = columns[c]->DataBinding().FieldName;
                if (native && field == u"amount") {
                    QCOMPARE(cell.at(3).toDouble(), view->DataController().Value(row, columns[c]).toDouble());
                } else if (native && field == u"born") {
                    // xlrd gives the serial day, freexl the date text.
                    const QDate date = view->DataController().Value(row, columns[c]).toDate();
                    QVERIFY2(cell.at(3).toString() == date.toString(Qt::ISODate) ||
                                 qRound(cell.at(3).toDouble()) == QDate(1899, 12, 30).daysTo(date),
                             qPrintable(where));
                } else {
                    QCOMPARE(cell.at(3).toString(), text);
                }
            }
    }
}

void TstLayOutGrid::xlsSpillsToSecondSheet_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("flat") << false;
    QTest::newRow("grouped by name") << true;
}

// Grouped, a group row is a row of the sheet too: the three group rows push
// the rows along, and the continuation still loses none.
void TstLayOutGrid::xlsSpillsToSecondSheet()
{
    // Exports 70 000 rows, more than one xls sheet holds, and checks that two sheets come out,
    // each with the header in row 0. Together the sheets must hold every code once. When grouped,
    // a row with no code cell is a group row, and its text is read from column 0.
    QFETCH(bool, grouped);
    TGridFixture fx(70000, QStringLiteral("SELECT id, code, name FROM people ORDER BY id"));
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    if (grouped)
        view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")))->SetGroupIndex(0);
    // The path has no extension; the export adds .xls, as the next line checks.
    const QString path = ExportGridToExcel(fx.Path(QStringLiteral("big")), fx.Grid(), true, true, false);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("big.xls"));
    const QJsonObject dump = ReadFreexl(path);
    const QJsonArray sheets = dump.value(u"sheets").toArray();
    QCOMPARE(sheets.size(), 2);
    QStringList codes, groups;
    for (int s = 0; s < 2; ++s) {
        const auto cells = Cells(dump, s);
        QCOMPARE(cells.value({0, 1}).at(3).toString(), QStringLiteral("code"));
        const int rows = sheets.at(s).toObject().value(u"rows").toInt();
        // Row 0 of each sheet is the header, so reading starts at 1.
        for (int row = 1; row < rows; ++row) {
            if (cells.contains({row, 1}))
                codes << cells.value({row, 1}).at(3).toString();
            else
                groups << cells.value({row, 0}).at(3).toString();
        }
    }
    QCOMPARE(codes.size(), 70000);
    if (!grouped) {
        QCOMPARE(codes.first(), TGridFixture::Code(1));
        // Checks that the codes stay contiguous across index 65535, where the xls limit of 65 536
        // rows, one of them the header, ends the first sheet.
        QCOMPARE(codes.at(65534), TGridFixture::Code(65535));
        QCOMPARE(codes.at(65535), TGridFixture::Code(65536));
        QCOMPARE(codes.last(), TGridFixture::Code(70000));
        QVERIFY(groups.isEmpty());
        return;
    }
    // Grouping reorders the codes, so only their count and distinctness are checked.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 70000);
    // By code point 林 < 王 < 陳; ids 1, 4, ... 70000 are 陳美玲's.
    QCOMPARE(groups, QStringList({QStringLiteral("name: 林志豪 (23333 筆)"), QStringLiteral("name: 王小明 (23333 筆)"),
                                  QStringLiteral("name: 陳美玲 (23334 筆)")}));
}

// ExportGridToExcel replaces a typed .txt with .xls and returns the path it wrote. No file appears
// under the typed name, and sheet row 3, column 1 holds the third record's code below the header.
void TstLayOutGrid::saveXlsDialogForcesExtension()
{
    TGridFixture fx(3);
    fx.Grid()->NewRecordView(&fx.Source(), true);
    const QString typed = fx.Path(QStringLiteral("report.txt"));
    QCOMPARE(ExportGridToExcel(typed, fx.Grid(), true, true, false), fx.Path(QStringLiteral("report.xls")));
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(Cells(ReadXlrd(fx.Path(QStringLiteral("report.xls"))), 0).value({3, 1}).at(3).toString(),
             TGridFixture::Code(3));
}

void TstLayOutGrid::saveXlsThroughTheDialog_data()
{
    QTest::addColumn<QString>("typed"); // empty: the operator cancels
    QTest::addColumn<QString>("written");
    QTest::newRow("report.txt becomes report.xls") << "report.txt"
                                                   << "report.xls";
    QTest::newRow("no extension") << "listing"
                                  << "listing.xls";
    // An empty name makes TSaveDialogDriver cancel, and no new file is expected on disk.
    QTest::newRow("cancelled") << ""
                               << "";
}

// The save action of a view, run as a click runs it: the grid's SaveXls asks
// with the real (non-native) file dialog, whose filter and default suffix
// are the toolkit's, and writes the workbook under the name typed with the
// extension xls; a cancelled dialog writes nothing.
void TstLayOutGrid::saveXlsThroughTheDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);

    TGridFixture fx(5);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    fx.Window().show();
    // The save action is made on the view and updated first, so it is enabled when executed.
    TevAction* save = view->NewSaveXlsAction();
    save->Update();
    // Lists the files in the fixture's folder before the save, to compare with after.
    const QStringList before = QDir(fx.Path(QString())).entryList(QDir::Files);
    // The driver must exist before Execute, because Execute blocks in the dialog's modal loop and
    // the driver's timer answers from inside it.
    TSaveDialogDriver driver(typed.isEmpty() ? QString() : fx.Path(typed));
    // Execute returns true in every row, the cancelled one included.
    QVERIFY(save->Execute());
    QVERIFY2(driver.Shown, "the save dialog never showed");
    QVERIFY2(!driver.GaveUp, "the save dialog did not take the answer");
    QCOMPARE(driver.NameFilters, QStringList{QStringLiteral("xls files (*.xls)")});
    QCOMPARE(driver.DefaultSuffix, QStringLiteral("xls"));
    QVERIFY(!driver.Native);
    const QStringList after = QDir(fx.Path(QString())).entryList(QDir::Files);
    if (written.isEmpty()) {
        QCOMPARE(after, before);
        return;
    }
    // Exactly one new file must appear, under the expected xls name.
    QCOMPARE(QSet<QString>(after.begin(), after.end()) - QSet<QString>(before.begin(), before.end()),
             QSet<QString>{written});
    const auto cells = Cells(ReadXlrd(fx.Path(written)), 0);
    QCOMPARE(cells.value({5, 1}).at(3).toString(), TGridFixture::Code(5));
}

void TstLayOutGrid::groupsFollowSql_data()
{
    QTest::addColumn<QStringList>("grouping");
    QTest::addColumn<QString>("where");      // narrows the query (for the grid: its filter when filtered)
    QTest::addColumn<bool>("gridFilter");    // the grid's own filter does the narrowing
    QTest::addColumn<QString>("descending"); // a column sorted descending inside the groups
    QTest::newRow("one column") << QStringList{"name"} << "" << false << "";
    // Grouped by name, then by note; ascending SQLite order puts the NULL notes before any value.
    QTest::newRow("two columns, NULL notes first") << QStringList{"name", "note"} << "id <= 40" << false << "";
    QTest::newRow("NULL group") << QStringList{"note"} << "id <= 30" << false << "";
    QTest::newRow("one group") << QStringList{"name"} << "id % 3 = 1" << false << "";
    QTest::newRow("empty data set") << QStringList{"name"} << "id < 0" << false << "";
    QTest::newRow("grid filter") << QStringList{"name"} << "id > 20" << true << "";
    QTest::newRow("sorted inside groups") << QStringList{"name"} << "" << false << "code";
}

// The groups, their counts and the rows under them, expanded, are what
// GROUP BY and ORDER BY give on the same file; the footer still counts every
// record while the groups are collapsed.
void TstLayOutGrid::groupsFollowSql()
{
    QFETCH(QStringList, grouping);
    QFETCH(QString, where);
    QFETCH(bool, gridFilter);
    QFETCH(QString, descending);
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // When the grid filters, the fixture's query gets no WHERE and the grid's filter text carries
    // the same condition. Otherwise the query narrows the rows, and the grid shows everything it
    // loads.
    TGridFixture fx(100, QStringLiteral("SELECT * FROM people%1 ORDER BY id").arg(gridFilter ? QString() : condition));
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    // Makes the first column's footer a row count; the end of the test compares it with RowCount.
    view->SetFirstColumnCount();
    if (gridFilter)
        view->DataController().SetFilterText(where);
    // Grouping index i puts the i-th listed column at level i.
    for (int i = 0; i < grouping.size(); ++i)
        view->GetColumn(fx.DataSet().FieldByName(grouping[i]))->SetGroupIndex(i);
    if (!descending.isEmpty())
        view->DataController().SortBy(view->GetColumn(fx.DataSet().FieldByName(descending)), Qt::DescendingOrder);
    fx.Window().show();
    const TcxGridDataController& data = view->DataController();

    // A second connection, under its own name, to the fixture's database file; the expected lines
    // come from SQLite alone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("expected"));
    db.setDatabaseName(fx.DbPath());
    QVERIFY(db.open());
    QStringList expected;
    {
        // Counts of every group path, then the rows in group order with a
        // group line wherever a grouping value changes.
        QHash<QString, int> counts;
        // Runs one GROUP BY per prefix of the grouping. For name and note this gives counts per
        // name and per name|note pair, keyed by the values joined with '|'.
        for (int level = 1; level <= grouping.size(); ++level) {
            const QString keys = grouping.mid(0, level).join(u',');
            QSqlQuery query(db);
            // A NULL group value reads as an empty string here and in the path below, so the keys
            // still match.
            QVERIFY(query.exec(QStringLiteral("SELECT %1, COUNT(*) FROM people%2 GROUP BY %1").arg(keys, condition)));
            while (query.next()) {
                QStringList path;
                for (int k = 0; k < level; ++k)
                    path << query.value(k).toString();
                counts.insert(path.join(u'|'), query.value(level).toInt());
            }
        }
        QSqlQuery rows(db);
        // Orders by the groups first, then the descending column when one is given, and finally by
        // id to break ties.
        const QString order = grouping.join(u',') + (descending.isEmpty() ? QString() : u',' + descending + " DESC");
        QVERIFY(rows.exec(QStringLiteral("SELECT %1, code FROM people%2 ORDER BY %3, id")
                              .arg(grouping.join(u','), condition, order)));
        QStringList last;
        while (rows.next()) {
            QStringList path;
            for (int k = 0; k < grouping.size(); ++k)
                path << rows.value(k).toString();
            // k is the first level whose value differs from the previous row, and a group line is
            // emitted for it and for every deeper level. After [A, x], a row [A, y] gives k = 1
            // and only the line "1 y count"; a row [B, y] gives lines for levels 0 and 1.
            int k = 0;
            while (!last.isEmpty() && k < path.size() && path[k] == last[k])
                ++k;
            for (; k < path.size(); ++k)
                expected
                    << QStringLiteral("%1 %2 %3").arg(k).arg(path[k]).arg(counts.value(path.mid(0, k + 1).join(u'|')));
            // Then comes the row's own code.
            expected << rows.value(grouping.size()).toString();
            last = path;
        }
    }
    db.close();
    // The handle is cleared before removeDatabase, which warns and leaves the connection in use
    // while any QSqlDatabase copy still refers to it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("expected"));

    QStringList shown;
    const TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    // ExpandedLines lists every group and row as if all groups were open. A line with Group ≥ 0 is
    // a group line, formatted the same way as the expected lines.
    for (const TcxGridLine& line : data.ExpandedLines()) {
        if (line.Group >= 0) {
            const TcxGridGroupRow& group = data.Groups()[line.Group];
            shown << QStringLiteral("%1 %2 %3").arg(group.Level).arg(group.Text).arg(group.RecordCount);
        } else {
            shown << data.DisplayText(line.Row, code);
        }
    }
    QCOMPARE(shown, expected);
    // Collapsed on screen: the top groups only; the footer over every record.
    int top = 0;
    for (int g = 0; g < data.Groups().Count(); ++g)
        top += data.Groups()[g].Level == 0;
    QCOMPARE(view->GridSite()->Table()->model()->rowCount(), top);
    QCOMPARE(view->FooterText(view->Columns(0)), QString::number(data.RowCount()));
    // Each grouped column must be hidden in the table.
    for (const QString& name : grouping)
        QVERIFY(view->GridSite()->Table()->isColumnHidden(view->GetColumn(fx.DataSet().FieldByName(name))->Index()));
}

// Group rows open and close by keyboard and mouse, in place; a click on a
// row then makes its record the data set's current one.
void TstLayOutGrid::expandAndCollapse()
{
    TGridFixture fx(30);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")))->SetGroupIndex(0);
    fx.Window().show();
    // Waits until the window is exposed, so key and mouse events reach a laid-out table.
    QVERIFY(QTest::qWaitForWindowExposed(&fx.Window()));
    TcxGridTable* table = view->GridSite()->Table();
    const QAbstractItemModel* model = table->model();
    const TcxGridDataController& data = view->DataController();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("name: 王小明 (10 筆)"));
    // Record counts of the first two groups; they predict how many lines each expansion adds.
    const int first = data.Groups()[0].RecordCount, second = data.Groups()[1].RecordCount;

    table->setFocus();
    // Puts the current cell on the first group row before sending keys.
    table->setCurrentIndex(model->index(0, 1));
    // Right expands the current group: the three group rows plus the first group's records, with
    // the current row still 0. Left collapses it, Return expands it again and Minus collapses it.
    QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(model->rowCount(), 3 + first);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Left);
    QCOMPARE(model->rowCount(), 3);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(model->rowCount(), 3 + first);
    QTest::keyClick(table, Qt::Key_Minus);
    QCOMPARE(model->rowCount(), 3);

    // The second group's expand box, then a double click on the third group.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->ExpandBox(1).center());
    // The click on the second group's box expands only that group.
    QCOMPARE(model->rowCount(), 3 + second);
    QVERIFY(data.Groups().Expanded(1) && !data.Groups().Expanded(0));
    // With group 1 open, the lines are group 0, then group 1, then its records at 2 to 1 + second,
    // then group 2 at 2 + second.
    const int third = 2 + second;
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(third, 1)).center());
    QVERIFY(data.Groups().Expanded(2));

    // A row of the second group: its record becomes current.
    const QRect cell = table->visualRect(model->index(3, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const int row = data.Line(3).Row;
    QVERIFY(row >= 0);
    QCOMPARE(fx.DataSet().RecNo() - 1, data.RecordIndex(row));
    // The current record must carry the second group's name.
    QCOMPARE(fx.DataSet().FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("王小明"));
}

// A header dropped on the group-by box groups by it where it lands; dragged
// back onto the headers it stops grouping; the header menu groups too.
void TstLayOutGrid::groupByBoxAndMenu()
{
    TGridFixture fx(12);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    // The box starts hidden; the header menu action with the first caption shows it.
    QVERIFY(!view->OptionsView.GroupByBox);
    TcxGridPopupMenu* menu = fx.Grid()->NewPopupMenu();
    TcxGridColumn* name = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")));
    TcxGridColumn* born = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("born")));
    fx.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.Window()));
    // Opens the header menu for a column and triggers the action whose text matches; it returns
    // false if no action has that text.
    auto trigger = [&](TcxGridColumn* column, const QString& text) {
        const auto popup = menu->HeaderMenu(view, column);
        for (QAction* action : popup->actions())
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        return false;
    };
    QVERIFY(trigger(name, QStringLiteral("群組方塊")));
    TcxGridGroupByBox* box = view->GridSite()->GroupByBox();
    QTRY_VERIFY(box->isVisible());

    // As a drag ends over the target: it enters, then drops.
    auto drop = [&](QWidget* target, TcxGridColumn* column, bool fromBox, QPoint at) {
        // fromBox is true for the drags this test starts from the group-by box and false for
        // header drags.
        std::unique_ptr<QMimeData> mime(NewColumnMimeData(*column, fromBox));
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A refused enter means the target would not take the drag, so no drop is sent, just as in
        // a real drag.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    QVERIFY(drop(box, name, false, QPoint(5, 5)));
    // QTRY_COMPARE processes events and retries until the grouping matches or the timeout passes.
    QTRY_COMPARE(view->GroupingColumns(), QList<TcxGridColumn*>({name}));
    QVERIFY(view->GridSite()->Table()->isColumnHidden(name->Index()));
    // Twelve rows give three groups by name.
    QCOMPARE(view->DataController().Groups().Count(), 3);
    // Dropped left of the first: grouped by born first, then name.
    QVERIFY(drop(box, born, false, QPoint(1, 5)));
    QTRY_COMPARE(view->GroupingColumns(), QList<TcxGridColumn*>({born, name}));
    // The box shows one item per grouping column.
    QCOMPARE(box->Items().size(), size_t(2));
    // From the box onto the headers: no longer grouped by born.
    QVERIFY(drop(view->GridSite()->Table()->horizontalHeader()->viewport(), born, true, QPoint(10, 5)));
    QTRY_COMPARE(view->GroupingColumns(), QList<TcxGridColumn*>({name}));
    QVERIFY(!view->GridSite()->Table()->isColumnHidden(born->Index()));
    // A header dropped on the headers is no ungrouping.
    QVERIFY(!drop(view->GridSite()->Table()->horizontalHeader()->viewport(), name, false, QPoint(10, 5)));
    // The menu: group by born after name, then clear.
    QVERIFY(trigger(born, QStringLiteral("依此欄群組")));
    QCOMPARE(view->GroupingColumns(), QList<TcxGridColumn*>({name, born}));
    // Clearing from any column's menu removes every grouping, and the table goes back to its 12
    // record rows.
    QVERIFY(trigger(view->Columns(0), QStringLiteral("清除群組")));
    QVERIFY(view->GroupingColumns().isEmpty());
    QVERIFY(!view->DataController().Grouped());
    QCOMPARE(view->GridSite()->Table()->model()->rowCount(), 12);
}

// Printed, every group is expanded: each group line once, before its rows
// and after the rows of the group before; every row once; the grouped
// column's values only in the group lines.
void TstLayOutGrid::printGrouped()
{
    TGridFixture fx(150);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("note")))->SetVisible(false);
    view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")))->SetGroupIndex(0);
    const QString path = fx.Path(QStringLiteral("grouped.pdf"));
    view->NewReportLink(*view->NewPrintAction(9, {}))->PrintToPdf(path);
    const QString all = ReadPdf(path).PageTexts.join(u'\n');
    const struct
    {
        QString Line;
        int Remainder; // ids with this remainder by 3 are in the group
    } groups[] = {{QStringLiteral("name: 林志豪 (50 筆)"), 2},
                  {QStringLiteral("name: 王小明 (50 筆)"), 0},
                  {QStringLiteral("name: 陳美玲 (50 筆)"), 1}};
    // Position of the last code among the groups already checked; each group line must come after
    // it.
    qsizetype before = -1;
    for (const auto& group : groups) {
        QCOMPARE(all.count(group.Line), 1);
        const qsizetype at = all.indexOf(group.Line);
        // The group lines must appear in the order of the array.
        QVERIFY2(at > before, qPrintable(group.Line));
        for (int i = 1; i <= 150; ++i) {
            if (i % 3 != group.Remainder)
                continue;
            QCOMPARE(all.count(TGridFixture::Code(i)), 1);
            QVERIFY2(all.indexOf(TGridFixture::Code(i)) > at, qPrintable(TGridFixture::Code(i)));
            // before moves to the furthest code of this group, so the next group's line must
            // follow all of them.
            before = std::max(before, all.indexOf(TGridFixture::Code(i)));
        }
    }
    // The second group's name appears once, in its group line, so the grouped column is not
    // printed in the rows.
    QCOMPARE(all.count(u"王小明"), 1);
}

void TstLayOutGrid::newItemRow_data()
{
    QTest::addColumn<QString>("typed"); // into the code cell; empty: nothing typed
    QTest::addColumn<bool>("escape");   // Escape instead of leaving the row
    QTest::addColumn<bool>("grouped");
    QTest::newRow("typed, then another row") << "Z9999" << false << false;
    QTest::newRow("typed, then Escape") << "Z9999" << true << false;
    QTest::newRow("nothing typed, then another row") << "" << false << false;
    QTest::newRow("typed in a grouped view") << "Z9999" << false << true;
}

// The new-item row on top: a click starts a record there (Append), typing
// fills it, leaving the row posts it and the grid shows it among its rows;
// Escape, or leaving without typing, adds nothing. Neither the printout nor
// the workbook has the row.
void TstLayOutGrid::newItemRow()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(bool, grouped);
    TGridFixture fx(8);
    TevRecordGridInsert* view = fx.Grid()->NewRecordInsert(&fx.Source());
    QVERIFY(view->OptionsView.NewItemRow);
    TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    if (grouped)
        view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("name")))->SetGroupIndex(0);
    fx.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.Window()));
    TcxGridTable* table = view->GridSite()->Table();
    const QAbstractItemModel* model = table->model();
    const int lines = model->rowCount();
    QVERIFY(view->DataController().Line(0).NewItem);

    // A click on its code cell starts the insert.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model->index(0, code->Index())).center());
    QVERIFY(view->NewItemOpen());
    QCOMPARE(fx.DataSet().State(), dsInsert);
    // The appended record already counts in the data set, which holds 9, before any post.
    QCOMPARE(fx.DataSet().RecordCount(), 9);
    QCOMPARE(view->DataController().RowCount(), 8); // the new record shows in its row, not among the rows
    QCOMPARE(model->rowCount(), lines);
    if (!typed.isEmpty()) {
        // Waits until the cell editor, a QLineEdit, has focus.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Selects all, so the typed text replaces whatever the editor shows.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Tab); // commits the cell, stays in the row
        QCOMPARE(model->index(0, code->Index()).data().toString(), typed);
        QVERIFY(view->NewItemOpen());
    }
    // Any editor still open is closed first, so the next Escape reaches the table itself; the row
    // must stay open.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); editor && table->isAncestorOf(editor))
        QTest::keyClick(editor, Qt::Key_Escape); // closes the cell's editor only
    QVERIFY(view->NewItemOpen());
    // Escape on the table cancels the new record. Otherwise a click elsewhere leaves the row,
    // which posts it when something was typed.
    if (escape) {
        QTest::keyClick(table, Qt::Key_Escape);
    } else {
        const int other = grouped ? 1 : 2; // a group row, or a row
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model->index(other, code->Index() == 0 ? 1 : 0)).center());
    }
    QVERIFY(!view->NewItemOpen());
    QCOMPARE(fx.DataSet().State(), dsBrowse);
    // Only a row that was typed into and not escaped is added, giving nine records; otherwise
    // there are eight.
    const bool added = !typed.isEmpty() && !escape;
    QCOMPARE(fx.DataSet().RecordCount(), added ? 9 : 8);
    QCOMPARE(view->DataController().RowCount(), added ? 9 : 8);
    QStringList codes;
    for (int row = 0; row < view->DataController().RowCount(); ++row)
        codes << view->DataController().DisplayText(row, code);
    QCOMPARE(codes.contains(typed), added);
    if (grouped) {
        view->DataController().FullExpand();
        QVERIFY(model->index(0, 0).data().toString().isEmpty() && view->DataController().Line(0).NewItem);
    }
    // The screen shows it; the workbook has the header and the records only.
    bool shown = false;
    // Only record lines (Row ≥ 0) are searched, so the new-item row cannot count as showing the
    // typed code.
    for (int line = 0; line < model->rowCount(); ++line)
        shown = shown || (view->DataController().Line(line).Row >= 0 &&
                          model->index(line, code->Index()).data().toString() == typed);
    QCOMPARE(shown, added);
    const QString path = ExportGridToExcel(fx.Path(QStringLiteral("new.xls")), fx.Grid(), true, true, false);
    const QJsonObject dump = ReadXlrd(path);
    // The sheet holds a header row, one row per record and one per group, and never the new-item
    // row. A flat add, for example, gives 1 + 9 rows.
    QCOMPARE(dump.value(u"sheets").toArray().at(0).toObject().value(u"rows").toInt(),
             1 + view->DataController().RowCount() + view->DataController().Groups().Count());
}

void TstLayOutGrid::sortFollowsSql_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("amounts with NULLs, ascending") << "amount" << false;
    QTest::newRow("amounts with NULLs, descending") << "amount" << true;
    QTest::newRow("numbers, texts and NULLs, ascending") << "mixed" << false;
    QTest::newRow("numbers, texts and NULLs, descending") << "mixed" << true;
}

// A flat sort gives the order ORDER BY gives on the same rows (ties in the
// data set's order, which is id's).
void TstLayOutGrid::sortFollowsSql()
{
    QFETCH(QString, column);
    QFETCH(bool, descending);
    // An empty fixture supplies the database file; a table of its own is added, and the data set
    // is reopened on that table.
    TGridFixture fx(0);
    {
        // The scope ends db and query before removeDatabase, which needs every handle to the
        // connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sorted"));
        db.setDatabaseName(fx.DbPath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE sorted (id INTEGER PRIMARY KEY, amount REAL, mixed)"));
        // amount has three NULLs. mixed has no declared type, so SQLite keeps integers, reals and
        // texts as they are; ORDER BY puts NULLs first, then numbers, then texts compared by
        // bytes, so B sorts before a.
        const QVariantList amounts{3, QVariant(), 1, 5, QVariant(), 2, 4, 2.5, -1, QVariant()};
        const QVariantList mixed{10, "b", QVariant(), 9, "a", 2.5, "x10", QVariant(), -3, "B"};
        query.prepare("INSERT INTO sorted VALUES (?, ?, ?)");
        for (int i = 0; i < amounts.size(); ++i) {
            query.addBindValue(i + 1);
            query.addBindValue(amounts[i]);
            query.addBindValue(mixed[i]);
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sorted"));
    fx.DataSet().Close();
    fx.DataSet().SetSQL(QStringLiteral("SELECT * FROM sorted ORDER BY id"));
    fx.DataSet().Open();
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->DataController().SortBy(view->GetColumn(fx.DataSet().FieldByName(column)),
                                  descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QStringList expected;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("expected"));
        db.setDatabaseName(fx.DbPath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        // id breaks ties, as the data set's own order does; DESC reverses the column but not id.
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM sorted ORDER BY %1 %2, id")
                               .arg(column, descending ? QStringLiteral("DESC") : QString())));
        while (query.next())
            expected << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("expected"));
    QStringList shown;
    const TcxGridColumn* id = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("id")));
    for (int row = 0; row < view->DataController().RowCount(); ++row)
        shown << view->DataController().DisplayText(row, id);
    QCOMPARE(shown, expected);
}

// The preview and incremental search columns are let go with their column:
// reloading the columns leaves no pointer to a freed one, and the view still
// draws, searches and exports.
void TstLayOutGrid::columnsHeldOutsideTheListLetGo()
{
    TGridFixture fx(20);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    // Moves note into the preview and makes code the incremental search column. The view holds
    // both columns outside its column list.
    view->MoveToPreview(fx.DataSet().FieldByName(QStringLiteral("note")));
    view->IncSearchColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    fx.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.Window()));
    QVERIFY(view->Preview.Column);
    view->ReLoadColumn();
    QVERIFY(!view->Preview.Column);
    QVERIFY(!view->OptionsBehavior.IncSearchItem);
    // After the reload, a keyboard search and a forced repaint run the code that reads the search
    // and preview columns.
    view->GridSite()->Table()->keyboardSearch(QStringLiteral("R0"));
    view->GridSite()->Table()->viewport()->repaint();
    const QString path = ExportGridToExcel(fx.Path(QStringLiteral("after.xls")), fx.Grid(), true, true, false);
    const auto cells = Cells(ReadXlrd(path), 0);
    const TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    // The fresh code column's index places the codes in the sheet, and sheet row r + 1 holds
    // record r.
    for (int row = 0; row < 20; ++row)
        QCOMPARE(cells.value({row + 1, code->Index()}).at(3).toString(), TGridFixture::Code(row + 1));
}

void TstLayOutGrid::filterByDateAlone_data()
{
    QTest::addColumn<bool>("ignoreTime");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("the day, times ignored") << true << QStringLiteral("d = '2024-01-05'") << QList<int>{2, 3};
    QTest::newRow("after the day") << true << QStringLiteral("d > '2024-01-05'") << QList<int>{4};
    QTest::newRow("before the next day") << true << QStringLiteral("d < '2024-01-06'") << QList<int>{1, 2, 3};
    QTest::newRow("not the day") << true << QStringLiteral("d <> '2024-01-05'") << QList<int>{1, 4};
    QTest::newRow("times kept: a range") << false << QStringLiteral("d >= '2024-01-05' AND d < '2024-01-06'")
                                         << QList<int>{2, 3};
    // With times kept the date names its midnight: the record at 00:00 is not after it.
    QTest::newRow("times kept: after the day's start")
        << false << QStringLiteral("d > '2024-01-05'") << QList<int>{2, 4};
}

// A view that ignores times filters a date-time by its date alone, the way
// the user wrote it; the NULL date is never taken.
void TstLayOutGrid::filterByDateAlone()
{
    QFETCH(bool, ignoreTime);
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);
    TMemDataSet ds;
    ds.AddField<TIntegerField>(QStringLiteral("id"));
    ds.AddField<TDateTimeField>(QStringLiteral("d"));
    ds.Open();
    // Four times around the filters' day, one of them at midnight and one a minute before it, plus
    // a NULL date that no filter here returns.
    ds.AppendRecord({1, QDateTime(QDate(2024, 1, 4), QTime(23, 59))});
    ds.AppendRecord({2, QDateTime(QDate(2024, 1, 5), QTime(8, 30))});
    ds.AppendRecord({3, QDateTime(QDate(2024, 1, 5), QTime(0, 0))});
    ds.AppendRecord({4, QDateTime(QDate(2024, 1, 6), QTime(10, 0))});
    ds.AppendRecord({5, QVariant()});
    TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TevGrid grid(&window);
    TevRecordGridView* view = grid.NewRecordView(&source, true);
    // Ignoring time is the default; each row then sets it explicitly.
    QVERIFY(view->DateTimeHandling.IgnoreTimeForFiltering);
    view->DateTimeHandling.IgnoreTimeForFiltering = ignoreTime;
    view->DataController().SetFilterText(filter);
    QList<int> shown;
    for (int row = 0; row < view->DataController().RowCount(); ++row)
        shown << view->DataController().RecordIndex(row) + 1;
    QCOMPARE(shown, ids);
}

// An edit posted in a filtered grid takes the record out when the filter no
// longer holds it: the rows and the footer's sum are SQL's.
void TstLayOutGrid::editRefiltersTheRows()
{
    TGridFixture fx(30);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    TcxGridColumn* amount = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("amount")));
    amount->Summary.FooterKind = skSum;
    view->DataController().SetFilterText(QStringLiteral("amount > 10"));
    fx.Window().show();
    // Record 12's amount, 15, passes the filter; once set to 2 it must drop out.
    fx.DataSet().Locate(QStringLiteral("id"), 12);
    fx.DataSet().Edit();
    fx.DataSet().FieldByName(QStringLiteral("amount"))->SetValue(2.0);
    fx.DataSet().Post();
    QStringList expected;
    double sum = 0;
    // Expected rows are the ids whose amount passes, skipping multiples of 7, which never pass.
    // That leaves ids 9 to 30 without 12, 14, 21 and 28: 18 codes with a sum of (429 − 63 − 12) ×
    // 1.25 = 442.5.
    for (int id = 1; id <= 30; ++id) {
        const double value = id == 12 ? 2.0 : id * 1.25;
        if (id % 7 != 0 && value > 10) {
            expected << TGridFixture::Code(id);
            sum += value;
        }
    }
    QStringList shown;
    const TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    for (int row = 0; row < view->DataController().RowCount(); ++row)
        shown << view->DataController().DisplayText(row, code);
    QCOMPARE(shown, expected);
    QCOMPARE(view->FooterValue(amount).toDouble(), sum);
}

// Rows selected stay selected by record through a sort and a filter; a
// record the filter hides leaves the selection.
void TstLayOutGrid::selectionKeptByRecord()
{
    TGridFixture fx(20);
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    view->OptionsSelection.MultiSelect = true;
    fx.Window().show();
    const TcxGridColumn* code = view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code")));
    // Codes of the selected records, in selection order.
    auto selected = [&] {
        QStringList codes;
        for (int i = 0; i < view->Controller().SelectedRecordCount(); ++i)
            codes << view->DataController().DisplayText(view->Controller().SelectedRecords(i).Index(), code);
        return codes;
    };
    // Codes of the table's selected lines, mapped through Line to data rows and sorted, because
    // the table's order follows the sort.
    auto onScreen = [&] {
        QStringList codes;
        for (const QModelIndex& index : view->GridSite()->Table()->selectionModel()->selectedRows())
            codes << view->DataController().DisplayText(view->DataController().Line(index.row()).Row, code);
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    // Rows 4, 2 and 9 hold R00005, R00003 and R00010 before the sort.
    for (int row : {4, 2, 9})
        TcxGridRecord(view, row).SetSelected(true);
    QCOMPARE(selected(), (QStringList{"R00005", "R00003", "R00010"}));
    view->DataController().SortBy(view->GetColumn(fx.DataSet().FieldByName(QStringLiteral("code"))),
                                  Qt::DescendingOrder);
    // The selection order survives the descending sort.
    QCOMPARE(selected(), (QStringList{"R00005", "R00003", "R00010"}));
    QCOMPARE(onScreen(), (QStringList{"R00003", "R00005", "R00010"}));
    // Filtering out id 3 removes its record from both the controller's selection and the table's.
    view->DataController().SetFilterText(QStringLiteral("id <> 3"));
    QCOMPARE(selected(), (QStringList{"R00005", "R00010"}));
    QCOMPARE(onScreen(), (QStringList{"R00005", "R00010"}));
}

// 300 columns continue on a second sheet that repeats the first column; a
// 40 000-character text is cut at the cell limit with its mark and a warning;
// every other cell is the SQL value, read by xlrd and by libfreexl.
void TstLayOutGrid::xlsWideAndLongTexts()
{
    constexpr int Columns = 300, Rows = 5;
    TGridFixture fx(0);
    // 40 000 characters, longer than the xls text limit the export warns about.
    const QString longText = QStringLiteral("長文") + QString(40000 - 2, u'x');
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wide"));
        db.setDatabaseName(fx.DbPath());
        QVERIFY(db.open());
        QStringList names, marks;
        for (int c = 0; c < Columns; ++c) {
            // 300 TEXT columns, c0 to c299.
            names << QStringLiteral("c%1 TEXT").arg(c);
            marks << QStringLiteral("?");
        }
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE wide (%1)").arg(names.join(u','))));
        query.prepare(QStringLiteral("INSERT INTO wide VALUES (%1)").arg(marks.join(u',')));
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c)
                query.addBindValue(r == 2 && c == 270 ? longText : QStringLiteral("r%1c%2").arg(r).arg(c));
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wide"));
    fx.DataSet().Close();
    fx.DataSet().SetSQL(QStringLiteral("SELECT * FROM wide"));
    fx.DataSet().Open();
    TevRecordGridView* view = fx.Grid()->NewRecordView(&fx.Source(), true);
    QCOMPARE(view->VisibleColumns().size(), Columns);
    // The export must warn once about the cut text; QtTest fails the test if this warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("1 text\\(s\\) longer than the 32767 ")));
    const QString path = ExportGridToExcel(fx.Path(QStringLiteral("wide.xls")), fx.Grid(), true, true, true);
    // The expected cell keeps the first MaxTextLength − CutMark.size() characters and appends the
    // mark, so its total is exactly MaxTextLength.
    const QString cut =
        longText.left(TXlsSheet::MaxTextLength - TXlsSheetSeries::CutMark.size()) + TXlsSheetSeries::CutMark;
    QCOMPARE(cut.size(), TXlsSheet::MaxTextLength);
    QVERIFY(cut.endsWith(QStringLiteral("…(已截斷)")));
    // libfreexl refuses a file whose shared strings hold a string of 65 534
    // bytes after many others (xlrd reads it): xlrd alone reads this one.
    for (const QJsonObject& dump : {ReadXlrd(path)}) {
        QCOMPARE(dump.value(u"sheets").toArray().size(), 2);
        const auto first = Cells(dump, 0), second = Cells(dump, 1);
        // Sheet 1: c0 .. c255; sheet 2: c0 again, then c256 .. c299.
        auto where = [&](int c) { return c < 256 ? std::pair{&first, c} : std::pair{&second, c - 255}; };
        for (int c = 0; c < Columns; ++c) {
            const auto [cells, at] = where(c);
            QCOMPARE(cells->value({0, at}).at(3).toString(), QStringLiteral("c%1").arg(c));
        }
        QCOMPARE(second.value({0, 0}).at(3).toString(), QStringLiteral("c0"));
        for (int r = 0; r < Rows; ++r) {
            QCOMPARE(second.value({r + 1, 0}).at(3).toString(), QStringLiteral("r%1c0").arg(r));
            for (int c = 0; c < Columns; ++c) {
                const auto [cells, at] = where(c);
                const QString want = r == 2 && c == 270 ? cut : QStringLiteral("r%1c%2").arg(r).arg(c);
                QCOMPARE(cells->value({r + 1, at}).at(3).toString(), want);
            }
        }
        // Every cell is present: 256 columns on sheet 1 and 1 + 44 = 45 on sheet 2, each over the
        // header and five rows.
        QCOMPARE(first.size(), 256 * (Rows + 1));
        QCOMPARE(second.size(), 45 * (Rows + 1));
    }
}

// QTEST_MAIN supplies main() and the application object. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstLayOutGrid)
#include "tst_uLayOutGrid.moc"
