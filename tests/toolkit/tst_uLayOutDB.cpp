// The data-bound editor factories: their sizes and captions, the one-digit
// decimal check box, and editors bound to a live SQLite file, driven by real
// key and mouse events.

#include "platform/data/MemDataSet.h"
#include "platform/data/SqlDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControlPlacement.h"
#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutDBEditors.h"
#include "toolkit/uLayOutShared.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a Qt Test suite over the toolkit layout group's data-bound editor factories, in two halves.
// The first half builds editors over in-memory data sets and checks what each factory sets up: the
// control, its layout item and caption, pixel sizes, word wrap, check-box properties and binding
// lifetime. The second half opens TSqlDataSet objects on a temporary SQLite file through the
// "main" connection and drives the editors with QTest key and mouse events. It then calls Post and
// ApplyUpdates and reads the file back through the separate "other" connection via Scalar. init
// rebuilds the person and unit tables before every test function and every data row, so each test
// starts from the same rows and with evNoBcdCheckBox off.
const QString Label = QString::fromUtf16(u"名稱");

// A window holding one toolkit layout control bound to a data source.
struct TWindow
{
    // The parent passed to CreateByOwner for the layout control; sized 900 by 700 before anything
    // is shown.
    QWidget Window;
    // Created with Window as owner and never deleted in this file.
    TevLayOutControl* Layout;
    // source may be null, as in the tests that only inspect what a factory set up. DataSource is
    // assigned before any editor is made, because bindingIsMadeOnce shows that an editor binds to
    // the source current at its creation. large switches the look and feel to Dialog16Layout, and
    // the "large" rows of factorySizesAndCaptions expect bigger sizes from it.
    explicit TWindow(TDataSource* source, bool large = false)
    {
        Window.resize(900, 700);
        Layout = TevLayOutControl::CreateByOwner(&Window);
        Layout->DataSource = source;
        if (large)
            Layout->SetLookAndFeel(Layout->Dialog16Layout());
    }
    // Returns false if the window is not exposed within QTest's default wait, so callers wrap it
    // in QVERIFY. Sizes and keyboard focus are checked only after this.
    bool Show()
    {
        Window.show();
        return QTest::qWaitForWindowExposed(&Window);
    }
};

// Types text as key events, one character at a time (Chinese included).
void Type(QWidget* widget, const QString& text)
{
    // Sends each UTF-16 unit as its own click with Key_unknown and the unit as event text, so the
    // editor takes it as typed text rather than as a key code. A character beyond the 16-bit range
    // would go as two events, but the tests type none. An empty string sends nothing, which the
    // emptied-text row relies on.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// activateWindow comes before setFocus because a widget in an inactive window does not report
// hasFocus. QTRY_VERIFY then polls until focus arrives and records a failure if it never does.
void Focus(QWidget* widget)
{
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

} // namespace

// Qt Test runs initTestCase once, init before each test function and each data row, and
// cleanupTestCase once at the end. Each slot with a _data companion runs once per row that the
// companion adds.
class TstLayOutDB : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void factorySizesAndCaptions_data();
    void factorySizesAndCaptions();
    void labelWrapsOnlyWhenClientBothWays_data();
    void labelWrapsOnlyWhenClientBothWays();
    void oneDigitDecimalTakesTheSharedCheckBox_data();
    void oneDigitDecimalTakesTheSharedCheckBox();
    void timeEditEmptiesAStampsDisplayFormat();
    void lookupWithNameAddsTheNameText();
    void groupOutsideAToolkitControlIsAnInvalidCast();
    void bindingIsMadeOnce();
    void editorsOutliveNeitherSourceNorDataSet();

    void typingThenPostingWritesTheFile_data();
    void typingThenPostingWritesTheFile();
    void badValueFailsThePostAndKeepsTheFile();
    void oneDigitDecimalBoxStoresOneZeroAndNull_data();
    void oneDigitDecimalBoxStoresOneZeroAndNull();
    void lookupShowsTheNameAndStoresTheKey();
    void datesShowTheirPartsAndClearToNull();
    void storedValuesAreNeverCutOrRounded_data();
    void storedValuesAreNeverCutOrRounded();
    void readOnlyFieldsGiveReadOnlyEditors_data();
    void readOnlyFieldsGiveReadOnlyEditors();

private:
    void MakeTables();
    QVariant Scalar(const QString& sql);
    // Returns an open data set over all of person through "main", ordered by id.
    std::unique_ptr<TSqlDataSet> OpenPeople();

    // Removed together with demo.db when the test object is destroyed, which happens after
    // cleanupTestCase has dropped the connections.
    QTemporaryDir FDir;
    // The one SQLite file that both connections open.
    QString FFile;
};

void TstLayOutDB::initTestCase()
{
    // Paired with ToolkitShutdown in cleanupTestCase; it runs before any toolkit object is made.
    ToolkitStartup();
    // An error in an event handler is a failure here, not a message box.
    SetExceptionHandler([](const QString& message) { QFAIL(qPrintable(message)); });
    // A failed check here fails initTestCase, and Qt Test then skips every test function.
    QVERIFY(FDir.isValid());
    FFile = FDir.filePath(QStringLiteral("demo.db"));
    // There are two connections to the same file. "main" serves the data sets under test, while
    // "other" writes fixtures and reads results, so a check sees what reached the file rather than
    // what a data set holds in memory.
    for (const QString& name : {QStringLiteral("main"), QStringLiteral("other")}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(FFile);
        // The SQLite driver creates demo.db on the first open; the error text is printed if
        // opening fails.
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
}

void TstLayOutDB::cleanupTestCase()
{
    // Every named connection is removed. The helper queries hold their QSqlDatabase copies only
    // locally, so none is still in use here.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    // Shut down last, in the reverse order of initTestCase.
    ToolkitShutdown();
}

void TstLayOutDB::init()
{
    // A global switch. oneDigitDecimalTakesTheSharedCheckBox sets it per row, and a leftover true
    // would change every later NewDBCheckBox on a one-digit decimal field.
    evNoBcdCheckBox = false;
    // The tables are rebuilt each time, so rows posted by an earlier test never reach a later one.
    MakeTables();
}

// Two people and a list of units, written through the second connection.
void TstLayOutDB::MakeTables()
{
    // Fixtures go through "other", so they reach the file independently of any data set opened on
    // "main".
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("other")));
    // Later tests rely on these values. Row 1 has active NULL, unit B2, salary 1234.50 and a shift
    // stamp; row 2 has active 1, unit A1, and born, note and shift all NULL.
    const QStringList statements = {
        "DROP TABLE IF EXISTS person",
        "DROP TABLE IF EXISTS unit",
        "CREATE TABLE unit (code VARCHAR(4) PRIMARY KEY, name VARCHAR(20))",
        QString::fromUtf16(u"INSERT INTO unit VALUES ('A1', '中正分隊'), ('B2', '大安分隊')"),
        "CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(20), salary DECIMAL(10,2), born DATE, "
        "active DECIMAL(1,0), unit VARCHAR(4), note TEXT, shift TIMESTAMP)",
        QString::fromUtf16(u"INSERT INTO person VALUES (1, '王小明', 1234.50, '1980-05-01', NULL, 'B2', '備註', "
                           u"'2024-05-01 08:30:00'), (2, '陳大文', 99.00, NULL, 1, 'A1', NULL, NULL)"),
    };
    // A failing statement is reported together with its SQL text.
    for (const QString& sql : statements)
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
}

// Reads the first column of the first row through "other". On a failed query or an empty result it
// returns a non-null "<error: ...>" string rather than a null variant. A test expecting NULL
// therefore fails and prints the error instead of passing by accident.
QVariant TstLayOutDB::Scalar(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("other")));
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<error: %1>").arg(q.lastError().text());
    return q.value(0);
}

std::unique_ptr<TSqlDataSet> TstLayOutDB::OpenPeople()
{
    // Returned as unique_ptr, so a test can free it explicitly and it outlives the TDataSource
    // that the test declares after it.
    auto people = std::make_unique<TSqlDataSet>();
    people->ConnectionName = QStringLiteral("main");
    // ORDER BY id puts id 1 first and lets Next reach id 2, which several tests rely on.
    people->SetSQL(QStringLiteral("SELECT * FROM person ORDER BY id"));
    people->Open();
    return people;
}

void TstLayOutDB::factorySizesAndCaptions_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");      // -1: not fixed by the factory
    QTest::addColumn<QString>("caption"); // the item's caption
    QTest::addColumn<bool>("shown");      // whether the item shows it

    // The empty caption expected for items that get no caption from the factory.
    const QString none;
    QTest::newRow("text") << "text" << false << 166 << -1 << Label << true;
    QTest::newRow("text large") << "text" << true << 226 << 26 << Label << true;
    QTest::newRow("upper case text") << "upper" << false << 166 << -1 << Label << true;
    QTest::newRow("mask") << "mask" << false << 166 << -1 << Label << true;
    QTest::newRow("combo") << "combo" << false << 186 << -1 << Label << true;
    QTest::newRow("spin") << "spin" << false << 186 << -1 << Label << true;
    QTest::newRow("button edit") << "buttonedit" << false << 186 << -1 << Label << true;
    QTest::newRow("image combo") << "imagecombo" << false << 186 << -1 << Label << true;
    QTest::newRow("check list") << "checklist" << false << 186 << -1 << Label << true;
    // Traced with the 20-character name field: 8 x 20 + 26 = 186.
    QTest::newRow("lookup: 8 x size + 26") << "lookup" << false << 186 << -1 << Label << true;
    QTest::newRow("memo") << "memo" << false << 166 << -1 << none << true;
    QTest::newRow("static memo") << "staticmemo" << false << 186 << -1 << none << true;
    // A label gets a fixed height of 21, unlike the plain text rows, whose height the factory
    // leaves free.
    QTest::newRow("label") << "label" << false << 194 << 21 << none << true;
    QTest::newRow("label large") << "label" << true << 252 << 26 << none << true;
    QTest::newRow("label with caption") << "label+caption" << false << 194 << 21 << Label << true;
    QTest::newRow("static text") << "statictext" << false << 166 << -1 << Label << true;
    QTest::newRow("static text large") << "statictext" << true << 226 << 26 << Label << true;
    // With false the item keeps Label as its caption but does not show it.
    QTest::newRow("static text, caption hidden") << "statictext-hidden" << false << 166 << -1 << Label << false;
    QTest::newRow("time h:m") << "time:hm" << false << 66 << 21 << Label << true;
    QTest::newRow("time h:m large") << "time:hm" << true << 60 << 26 << Label << true;
    QTest::newRow("time h:m:s") << "time:hms" << false << 90 << 21 << Label << true;
    QTest::newRow("time h:m:s large") << "time:hms" << true << 96 << 26 << Label << true;
    QTest::newRow("time without caption") << "time-nocaption" << false << 90 << 21 << none << true;
    QTest::newRow("date-time h:m") << "datetime:hm" << false << 162 << 21 << Label << true;
    QTest::newRow("date-time h:m large") << "datetime:hm" << true << 204 << 26 << Label << true;
    QTest::newRow("date-time h:m:s") << "datetime:hms" << false << 186 << 21 << Label << true;
    QTest::newRow("date-time h:m:s large") << "datetime:hms" << true << 240 << 26 << Label << true;
    QTest::newRow("date") << "date" << false << 106 << -1 << Label << true;
    QTest::newRow("date large") << "date" << true << 136 << -1 << Label << true;
    // Traced with two characters, as Label has: 16 x 2 + 26 = 58.
    QTest::newRow("check box: 16 x characters + 26") << "check" << false << 58 << -1 << none << true;
}

void TstLayOutDB::factorySizesAndCaptions()
{
    QFETCH(QString, factory);
    QFETCH(bool, large);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, caption);
    QFETCH(bool, shown);

    // The size of name, 20, is the "size" in the width formulas of the row names. stamp serves the
    // time, date-time and date factories.
    TMemDataSet data;
    auto* name = data.AddField<TStringField>(QStringLiteral("name"), 20);
    name->SetDisplayLabel(Label);
    auto* stamp = data.AddField<TSQLTimeStampField>(QStringLiteral("stamp"));
    stamp->SetDisplayLabel(Label);
    data.Open();
    // The one record leaves stamp NULL.
    data.AppendRecord({QString::fromUtf16(u"王小明"), QVariant()});
    TDataSource source;
    source.SetDataSet(&data);
    // The large flag is applied before any factory runs, so the factory sees the chosen look and
    // feel.
    TWindow w(&source, large);
    TevLayoutGroup* g = w.Layout->Group();

    QWidget* control = nullptr;
    TevLayoutItem* item = nullptr;
    // A generic lambda, so each factory's own return type is accepted while its control and layout
    // item are kept.
    auto keep = [&](auto* made) {
        control = made;
        item = made->LayoutItem;
    };
    if (factory == "text")
        keep(g->NewDBTextEdit(avTop, ahLeft, name));
    else if (factory == "upper")
        keep(g->NewDBUpperCaseTextEdit(avTop, ahLeft, name));
    else if (factory == "mask")
        keep(g->NewDBMasktEdit(avTop, ahLeft, name));
    else if (factory == "combo")
        keep(g->NewDBComboBox(avTop, ahLeft, name));
    else if (factory == "spin")
        keep(g->NewDBSpinEdit(avTop, ahLeft, name));
    else if (factory == "buttonedit")
        keep(g->NewDBButtonEdit(avTop, ahLeft, name));
    else if (factory == "imagecombo")
        keep(g->NewDBImageComboBox(avTop, ahLeft, name));
    else if (factory == "checklist")
        keep(g->NewDBCheckListBox(avTop, ahLeft, name));
    else if (factory == "lookup")
        keep(g->NewDBLookupComboBox(avTop, ahLeft, name, nullptr));
    else if (factory == "memo")
        keep(g->NewDBMemoEdit(avTop, ahLeft, name, false));
    else if (factory == "staticmemo")
        keep(g->NewDBStaticMemo(avTop, ahLeft, name, false, true));
    else if (factory == "label")
        keep(g->NewDBLabel(avTop, ahLeft, name, false));
    else if (factory == "label+caption")
        keep(g->NewDBLabel(avTop, ahLeft, name, true));
    else if (factory == "statictext")
        keep(g->NewDBStaticText(avTop, ahLeft, name, true));
    else if (factory == "statictext-hidden")
        keep(g->NewDBStaticText(avTop, ahLeft, name, false));
    else if (factory == "time:hm")
        keep(g->NewDBTimeEdit(avTop, ahLeft, stamp, tfHourMin, true));
    else if (factory == "time:hms")
        keep(g->NewDBTimeEdit(avTop, ahLeft, stamp, tfHourMinSec, true));
    else if (factory == "time-nocaption")
        keep(g->NewDBTimeEdit(avTop, ahLeft, stamp, tfHourMinSec, false));
    else if (factory == "datetime:hm")
        keep(g->NewDBDateTimeEdit(avTop, ahLeft, stamp, tfHourMin));
    else if (factory == "datetime:hms")
        keep(g->NewDBDateTimeEdit(avTop, ahLeft, stamp, tfHourMinSec));
    else if (factory == "date")
        keep(g->NewDBDateEdit(avTop, ahLeft, stamp));
    else if (factory == "check")
        keep(g->NewDBCheckBox(avTop, ahLeft, name));
    // An unmatched factory name leaves control null, so this check fails before item is
    // dereferenced.
    QVERIFY(control);
    // The item must hold the very control that the factory returned.
    QCOMPARE(item->Control(), control);
    QCOMPARE(item->Caption(), caption);
    QCOMPARE(item->ShowCaption(), shown);

    QVERIFY(w.Show());
    // QTRY because the layout applies sizes only after the window's events have run.
    QTRY_COMPARE(control->width(), width);
    // Rows with -1 leave the height to the layout and skip this check.
    if (height >= 0)
        QTRY_COMPARE(control->height(), height);
}

void TstLayOutDB::labelWrapsOnlyWhenClientBothWays_data()
{
    QTest::addColumn<int>("vert");
    QTest::addColumn<int>("horz");
    QTest::addColumn<bool>("wraps");
    // Alignments travel as ints and are cast back to TdxLayoutAlignVert and TdxLayoutAlignHorz in
    // the test. Only client alignment on both axes turns wrapping on.
    QTest::newRow("client both ways") << int(avClient) << int(ahClient) << true;
    QTest::newRow("client across only") << int(avTop) << int(ahClient) << false;
    QTest::newRow("client down only") << int(avClient) << int(ahLeft) << false;
}

void TstLayOutDB::labelWrapsOnlyWhenClientBothWays()
{
    QFETCH(int, vert);
    QFETCH(int, horz);
    QFETCH(bool, wraps);
    TMemDataSet data;
    // The data set is never opened and the window never shown: word wrap is decided at creation
    // from the alignments alone.
    TField* name = data.AddField<TStringField>(QStringLiteral("name"), 20);
    TWindow w(nullptr);
    TevDBLabel* label = w.Layout->Group()->NewDBLabel(TdxLayoutAlignVert(vert), TdxLayoutAlignHorz(horz), name, false);
    QCOMPARE(label->WordWrap(), wraps);
}

void TstLayOutDB::oneDigitDecimalTakesTheSharedCheckBox_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<bool>("takes");
    // The shared check box is taken only for precision 1 with scale 0 while evNoBcdCheckBox is
    // off; each other row changes just one of these three.
    QTest::newRow("precision 1, scale 0") << 1 << 0 << false << true;
    QTest::newRow("switched off") << 1 << 0 << true << false;
    QTest::newRow("precision 2") << 2 << 0 << false << false;
    QTest::newRow("one decimal") << 1 << 1 << false << false;
}

void TstLayOutDB::oneDigitDecimalTakesTheSharedCheckBox()
{
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(bool, switchedOff);
    QFETCH(bool, takes);
    // Set before the factory call because the factory reads it at creation. init resets it for the
    // next row.
    evNoBcdCheckBox = switchedOff;
    TMemDataSet data;
    TField* flag = data.AddField<TFMTBCDField>(QStringLiteral("flag"), precision, scale);
    TWindow w(nullptr);
    TevDBCheckBox* box = w.Layout->Group()->NewDBCheckBox(avTop, ahLeft, flag);
    // The taken case uses the shared repository item; the others have none.
    QCOMPARE(box->RepositoryItem(), takes ? BcdCheckBoxItem() : nullptr);
    const TcxCheckBoxProperties active = box->ActiveProperties();
    // The shared item stores the numbers 1 and 0 and shows NULL unchecked. A plain box stores
    // boolean true and shows NULL as grey-checked.
    QCOMPARE(active.ValueChecked, takes ? QVariant(1) : QVariant(true));
    QCOMPARE(active.NullStyle, takes ? nssUnchecked : nssGrayedChecked);
    if (takes) {
        // Delete clears the value to NULL, which oneDigitDecimalBoxStoresOneZeroAndNull drives
        // with a real key press.
        QCOMPARE(active.ClearKey, VK_DELETE);
        QCOMPARE(active.ValueUnchecked, QVariant(0));
        QCOMPARE(evBcdCheckBoxItem->Alignment, Qt::AlignLeft);
    }
}

void TstLayOutDB::timeEditEmptiesAStampsDisplayFormat()
{
    TMemDataSet data;
    auto* stamp = data.AddField<TSQLTimeStampField>(QStringLiteral("stamp"));
    // Set beforehand, so the check shows that the factory empties it.
    stamp->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn"));
    TWindow w(nullptr);
    w.Layout->Group()->NewDBTimeEdit(avTop, ahLeft, stamp, tfHourMin, false);
    // The field's own format is emptied, not only the editor's, so any other control on stamp sees
    // the empty format afterwards.
    QCOMPARE(stamp->DisplayFormat(), QString());
}

void TstLayOutDB::lookupWithNameAddsTheNameText()
{
    TMemDataSet data;
    TField* code = data.AddField<TStringField>(QStringLiteral("code"), 4);
    TField* name = data.AddField<TStringField>(QStringLiteral("name"), 20);
    name->SetDisplayLabel(Label);
    TWindow w(nullptr);
    // Two separate subgroups, so each one's Count holds only what its own lookup call added.
    TevLayoutGroup* with = w.Layout->Group()->NewSubGroup(avTop, ahClient, QString(), false);
    TevLayoutGroup* without = w.Layout->Group()->NewSubGroup(avTop, ahClient, QString(), false);
    with->NewDBLookupComboBox(avTop, ahLeft, code, name);
    without->NewDBLookupComboBox(avTop, ahLeft, code, nullptr);
    // Passing a name field adds a second item for the name beside the combo box; with nullptr only
    // the combo is added.
    QCOMPARE(with->Count(), 2);
    QCOMPARE(without->Count(), 1);
    // The name beside the code: read-only, its caption kept but not shown.
    auto* nameItem = static_cast<TevLayoutItem*>(with->Items(1));
    // qobject_cast yields null if the control is not a TevDBTextEdit, and the next check fails
    // then.
    auto* text = qobject_cast<TevDBTextEdit*>(nameItem->Control());
    QVERIFY(text);
    QVERIFY(text->ReadOnly());
    QCOMPARE(nameItem->Caption(), Label);
    QVERIFY(!nameItem->ShowCaption());
}

void TstLayOutDB::groupOutsideAToolkitControlIsAnInvalidCast()
{
    TMemDataSet data;
    TField* name = data.AddField<TStringField>(QStringLiteral("name"), 20);
    QWidget window;
    // A plain TdxLayoutControl, not the toolkit's TevLayOutControl, hosts the group.
    TdxLayoutControl plain(&window);
    auto* g = plain.Items()->CreateItem<TevLayoutGroup>();
    // The factory throws EInvalidCast when the group's owning control is not a toolkit layout
    // control.
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, g->NewDBTextEdit(avTop, ahLeft, name));
}

void TstLayOutDB::bindingIsMadeOnce()
{
    TMemDataSet first, second;
    for (TMemDataSet* data : {&first, &second}) {
        data->AddField<TStringField>(QStringLiteral("name"), 20);
        data->Open();
    }
    first.AppendRecord({QStringLiteral("first")});
    second.AppendRecord({QStringLiteral("second")});
    TDataSource a, b;
    a.SetDataSet(&first);
    b.SetDataSet(&second);
    // The layout starts bound to a.
    TWindow w(&a);
    TevDBTextEdit* edit = w.Layout->Group()->NewDBTextEdit(avTop, ahLeft, first.FieldByName("name"));
    w.Layout->DataSource = &b;
    // Made with first's field, yet it shows "second": the editor binds to the layout's DataSource
    // at creation, which is b by now.
    TevDBTextEdit* later = w.Layout->Group()->NewDBTextEdit(avTop, ahLeft, first.FieldByName("name"));
    // Changing the layout's DataSource afterwards leaves an existing editor bound to a.
    QCOMPARE(edit->DataBinding().DataSource(), &a);
    QCOMPARE(edit->text(), QStringLiteral("first"));
    QCOMPARE(later->text(), QStringLiteral("second"));
}

void TstLayOutDB::editorsOutliveNeitherSourceNorDataSet()
{
    TMemDataSet data;
    data.AddField<TStringField>(QStringLiteral("name"), 20);
    data.Open();
    data.AppendRecord({QStringLiteral("a")});
    data.AppendRecord({QStringLiteral("b")});
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(&data);
    TWindow w(source.get());
    TevLayoutGroup* g = w.Layout->Group();
    TField* name = data.FieldByName("name");
    // QPointer only to reach the editor for deletion; stays is the editor that must keep working.
    QPointer<TevDBTextEdit> gone = g->NewDBTextEdit(avTop, ahLeft, name);
    TevDBTextEdit* stays = g->NewDBTextEdit(avTop, ahLeft, name);
    delete gone.data();
    data.First(); // the source must not call the deleted editor
    // First moves the current record to "a", and the remaining editor follows it.
    QCOMPARE(stays->text(), QStringLiteral("a"));
    source.reset(); // nor the editor a source that is gone
    data.Next();
    // With the source gone, stays shows nothing on moving to "b" and turns read-only instead of
    // reading through the freed source.
    QCOMPARE(stays->text(), QString());
    QVERIFY(stays->isReadOnly());
}

void TstLayOutDB::typingThenPostingWritesTheFile_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("Chinese text") << "text" << QString::fromUtf16(u"李小華") << "name"
                                  << QVariant(QString::fromUtf16(u"李小華"));
    // Stored values typed as double are compared numerically, so 4321.25 matches however SQLite
    // keeps the number.
    QTest::newRow("decimal in a text editor") << "text"
                                              << "4321.25"
                                              << "salary" << QVariant(4321.25);
    QTest::newRow("decimal in a spin editor") << "spin"
                                              << "77.5"
                                              << "salary" << QVariant(77.5);
    QTest::newRow("memo") << "memo" << QString::fromUtf16(u"新的備註") << "note"
                          << QVariant(QString::fromUtf16(u"新的備註"));
    // Select-all and Delete empty the editor, and nothing is typed afterwards; the empty text is
    // stored as NULL, not as an empty string.
    QTest::newRow("emptied text is NULL") << "text"
                                          << ""
                                          << "name" << QVariant();
}

void TstLayOutDB::typingThenPostingWritesTheFile()
{
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);

    auto people = OpenPeople();
    TDataSource source;
    source.SetDataSet(people.get());
    TWindow w(&source);
    TField* field = people->FieldByName(column);
    TevLayoutGroup* g = w.Layout->Group();
    QWidget* control = nullptr;
    if (editor == "spin")
        control = g->NewDBSpinEdit(avTop, ahLeft, field);
    else if (editor == "memo")
        control = g->NewDBMemoEdit(avTop, ahLeft, field, true);
    else
        control = g->NewDBTextEdit(avTop, ahLeft, field);
    QVERIFY(w.Show());
    Focus(control);
    // Ctrl+A then Delete removes the current value, so the typed text replaces it rather than
    // joining it.
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Delete);
    Type(control, typed);
    // Typing alone puts the data set into edit state. Post then ends the edit, and ApplyUpdates
    // writes it to the file that Scalar reads through "other".
    QCOMPARE(people->State(), dsEdit);
    people->Post();
    people->ApplyUpdates();

    // id 1 because the data set stays on its first record.
    const QVariant back = Scalar(QStringLiteral("SELECT %1 FROM person WHERE id = 1").arg(column));
    // Compared by kind: a null for NULL, numbers numerically, and everything else as text.
    if (stored.isNull())
        QVERIFY2(back.isNull(), qPrintable(back.toString()));
    else if (stored.typeId() == QMetaType::Double)
        QCOMPARE(back.toDouble(), stored.toDouble());
    else
        QCOMPARE(back.toString(), stored.toString());
    // The other row is untouched.
    QCOMPARE(Scalar("SELECT name FROM person WHERE id = 2").toString(), QString::fromUtf16(u"陳大文"));
}

void TstLayOutDB::badValueFailsThePostAndKeepsTheFile()
{
    auto people = OpenPeople();
    TDataSource source;
    source.SetDataSet(people.get());
    TWindow w(&source);
    TevDBTextEdit* salary = w.Layout->Group()->NewDBTextEdit(avTop, ahLeft, people->FieldByName("salary"));
    QVERIFY(w.Show());
    Focus(salary);
    QTest::keyClick(salary, Qt::Key_A, Qt::ControlModifier);
    // After Ctrl+A the typed "12x" replaces the selected salary.
    QTest::keyClicks(salary, "12x");
    // "12x" is not a number, so Post throws EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, people->Post());
    // Still editing, and the typed text is still there to be mended.
    QCOMPARE(people->State(), dsEdit);
    QCOMPARE(salary->text(), QStringLiteral("12x"));
    // ApplyUpdates never ran, so the file still holds the 1234.50 written by MakeTables.
    QCOMPARE(Scalar("SELECT salary FROM person WHERE id = 1").toDouble(), 1234.5);
}

void TstLayOutDB::oneDigitDecimalBoxStoresOneZeroAndNull_data()
{
    QTest::addColumn<QString>("keys"); // t: tick (space), d: Delete
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shownChecked");
    // One click ticks row 1's NULL and stores 1.
    QTest::newRow("ticked stores 1") << "t" << QVariant(1) << true;
    // A second click unticks it and stores 0, not NULL.
    QTest::newRow("ticked and cleared stores 0") << "tt" << QVariant(0) << false;
    // Delete after a tick stores NULL, shown unchecked because the shared item shows NULL
    // unchecked.
    QTest::newRow("Delete stores NULL") << "td" << QVariant() << false;
}

void TstLayOutDB::oneDigitDecimalBoxStoresOneZeroAndNull()
{
    QFETCH(QString, keys);
    QFETCH(QVariant, stored);
    QFETCH(bool, shownChecked);

    auto people = OpenPeople();
    TField* active = people->FieldByName("active");
    // The active column, declared DECIMAL(1,0), must qualify for the shared check box, or the rows
    // below would test a plain box.
    QVERIFY(IsBcdCheckBoxField(active));
    TDataSource source;
    source.SetDataSet(people.get());
    TWindow w(&source);
    TevDBCheckBox* box = w.Layout->Group()->NewDBCheckBox(avTop, ahLeft, active);
    QVERIFY(w.Show());
    // Row 1 holds NULL: shown unchecked (not grey).
    QCOMPARE(box->checkState(), Qt::Unchecked);
    Focus(box);
    for (const QChar key : keys) {
        // x 8 at half height lands near the left edge, where the shared item's left-aligned
        // indicator sits.
        if (key == u't')
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        else
            QTest::keyClick(box, Qt::Key_Delete);
    }
    QCOMPARE(box->isChecked(), shownChecked);
    people->Post();
    people->ApplyUpdates();
    const QVariant back = Scalar("SELECT active FROM person WHERE id = 1");
    if (stored.isNull())
        QVERIFY2(back.isNull(), qPrintable(back.toString()));
    else
        QCOMPARE(back.toInt(), stored.toInt());

    // Row 2 holds 1: shown checked.
    people->Next();
    // Post has already ended the edit, so the move shows row 2's stored 1 as checked.
    QCOMPARE(box->checkState(), Qt::Checked);
}

void TstLayOutDB::lookupShowsTheNameAndStoresTheKey()
{
    auto people = OpenPeople();
    TSqlDataSet units;
    units.ConnectionName = QStringLiteral("main");
    units.SetSQL(QStringLiteral("SELECT code, name FROM unit ORDER BY code"));
    units.Open();
    TDataSource peopleSource, unitSource;
    peopleSource.SetDataSet(people.get());
    unitSource.SetDataSet(&units);
    TWindow w(&peopleSource);

    // The repository item is created with the layout as owner, and it gets the whole lookup setup
    // below.
    auto* list = new TcxEditRepositoryLookupComboBoxItem(w.Layout);
    list->Properties()->ListSource = &unitSource;
    list->Properties()->KeyFieldNames = QStringLiteral("code");
    // The key column code is what gets stored. Name comes first in the list fields and
    // ListFieldIndex is 0, so the name is what the box shows.
    list->Properties()->SetListFieldNames(QStringLiteral("name;code"));
    list->Properties()->ListFieldIndex = 0;
    TField* unit = people->FieldByName("unit");
    TevDBLookupComboBox* box = w.Layout->Group()->NewDBLookups(avTop, ahLeft, unit, people->FieldByName("name"), list);
    // The caption is "name", which matches the second field passed, not the unit field the box
    // edits.
    QCOMPARE(box->LayoutItem->Caption(), QStringLiteral("name"));
    QVERIFY(w.Show());
    QCOMPARE(box->Text(), QString::fromUtf16(u"大安分隊")); // row 1 holds B2
    people->Next();
    QCOMPARE(box->Text(), QString::fromUtf16(u"中正分隊")); // row 2 holds A1

    // Choosing the other unit stores its code.
    Focus(box);
    // Down moves from A1 to the next unit in the code-ordered list, B2, and puts people into edit.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->Text(), QString::fromUtf16(u"大安分隊"));
    people->Post();
    people->ApplyUpdates();
    QCOMPARE(Scalar("SELECT unit FROM person WHERE id = 2").toString(), QStringLiteral("B2"));
}

void TstLayOutDB::datesShowTheirPartsAndClearToNull()
{
    auto people = OpenPeople();
    TDataSource source;
    source.SetDataSet(people.get());
    TWindow w(&source);
    TevLayoutGroup* g = w.Layout->Group();
    // The date editor takes a TDateTimeField, so born is cast to that type.
    TevDBDateEdit* born = g->NewDBDateEdit(avTop, ahLeft, dynamic_cast<TDateTimeField*>(people->FieldByName("born")));
    TevDBDateTimeEdit* shift = g->NewDBDateTimeEdit(avTop, ahLeft, people->FieldByName("shift"), tfHourMinSec);
    // A second editor on the same shift field, showing only hours and minutes.
    TevDBTimeEdit* time = g->NewDBTimeEdit(avTop, ahLeft, people->FieldByName("shift"), tfHourMin, true);
    QVERIFY(w.Show());
    // Shown with slashes although SQLite holds the value with dashes.
    QCOMPARE(born->text(), QStringLiteral("1980/05/01"));
    QCOMPARE(shift->text(), QStringLiteral("2024/05/01 08:30:00"));
    QCOMPARE(time->text(), QStringLiteral("08:30"));

    // Emptying the date stores NULL; the row below shows its NULL as empty.
    Focus(born);
    // Select-all then Delete empties the whole date.
    born->selectAll();
    QTest::keyClick(born, Qt::Key_Delete);
    QVERIFY(born->IsNull());
    people->Post();
    people->ApplyUpdates();
    QVERIFY(Scalar("SELECT born FROM person WHERE id = 1").isNull());
    // Only born changed; shift on the same row is written back unchanged.
    QCOMPARE(Scalar("SELECT shift FROM person WHERE id = 1").toString(), QStringLiteral("2024-05-01 08:30:00"));
    people->Next();
    // Row 2's NULL shift gives an empty editor; trimmed, in case a blank mask remains.
    QVERIFY(shift->IsNull());
    QCOMPARE(shift->text().trimmed(), QString());
}

void TstLayOutDB::storedValuesAreNeverCutOrRounded_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("stored"); // an SQL literal, written through the other connection
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("keys");  // "end+!", "end-A" (backspace, then A), "up", "type 0.125"
    QTest::addColumn<QString>("after"); // the column as text after Post and ApplyUpdates; empty: Post refused
    // SQLite keeps text longer than its VARCHAR size; the editor shows it whole and Post refuses it.
    QTest::newRow("longer than the size") << "text"
                                          << "VARCHAR(5)" << QString::fromUtf16(u"'台北市中正區重慶南路'")
                                          << QString::fromUtf16(u"台北市中正區重慶南路") << "end-!" << QString();
    // Five characters beyond the 16-bit range are ten UTF-16 units: within the size.
    QTest::newRow("characters, not units")
        << "text"
        << "VARCHAR(5)" << QString::fromUtf16(u"'𠀀𠀁𠀂𠀃𠀄'") << QString::fromUtf16(u"𠀀𠀁𠀂𠀃𠀄") << "end-A"
        << QString::fromUtf16(u"𠀀𠀁𠀂𠀃A");
    // Up adds one, so 1.2345 becomes 2.2345 with all four places kept.
    QTest::newRow("float places") << "spin"
                                  << "REAL"
                                  << "1.2345"
                                  << "1.2345"
                                  << "up"
                                  << "2.2345";
    // Starts from NULL, so nothing is shown, and the typed 0.125 is stored exactly.
    QTest::newRow("float typed") << "spin"
                                 << "REAL"
                                 << "NULL"
                                 << ""
                                 << "type 0.125"
                                 << "0.125";
    QTest::newRow("large integer") << "spin"
                                   << "BIGINT"
                                   << "5000000000000000"
                                   << "5000000000000000"
                                   << "up"
                                   << "5000000000000001";
    // Eighteen digits with four places: Up gives 12345678902.2345 with no digit lost.
    QTest::newRow("decimal") << "spin"
                             << "DECIMAL(18,4)"
                             << "12345678901.2345"
                             << "12345678901.2345"
                             << "up"
                             << "12345678902.2345";
}

void TstLayOutDB::storedValuesAreNeverCutOrRounded()
{
    QFETCH(QString, editor);
    QFETCH(QString, declared);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("other")));
    QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS kept")));
    // A fresh table per row with the row's declared column type, written through "other".
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY, v %1)").arg(declared)));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO kept VALUES (1, %1)").arg(stored)));
    // The starting value as text, used at the end when the post is refused.
    const QString before = Scalar(QStringLiteral("SELECT CAST(v AS TEXT) FROM kept")).toString();
    TSqlDataSet kept;
    kept.ConnectionName = QStringLiteral("main");
    kept.SetSQL(QStringLiteral("SELECT id, v FROM kept"));
    kept.Open();
    TDataSource source;
    source.SetDataSet(&kept);
    TWindow w(&source);
    TField* field = kept.FieldByName(QStringLiteral("v"));
    QWidget* control = nullptr;
    QLineEdit* line = nullptr;
    if (editor == "spin") {
        auto* spin = w.Layout->Group()->NewDBSpinEdit(avTop, ahLeft, field);
        control = spin;
        // A spin editor's text lives in its inner QLineEdit, found by findChild.
        line = spin->findChild<QLineEdit*>();
    } else {
        auto* text = w.Layout->Group()->NewDBTextEdit(avTop, ahLeft, field);
        control = text;
        line = text;
    }
    QVERIFY(w.Show());
    QCOMPARE(line->text().trimmed(), shown);
    Focus(control);
    QCOMPARE(line->text().trimmed(), shown); // the edit text too
    // Showing and focusing must not start an edit; only the keys below do.
    QCOMPARE(kept.State(), dsBrowse);        // showing changed nothing
    // "end-A" traced on the five characters: End, Backspace removes the last whole character, and
    // A is typed, keeping five characters, nine units, within VARCHAR(5). For "end-!", ten
    // characters stay ten, beyond 5, so Post refuses.
    if (keys.startsWith("end-")) {
        QTest::keyClick(control, Qt::Key_End);
        QTest::keyClick(control, Qt::Key_Backspace);
        Type(control, keys.mid(4));
    } else if (keys == "up") {
        QTest::keyClick(control, Qt::Key_Up);
    } else {
        // "type 0.125".mid(5) leaves "0.125" to type.
        Type(control, keys.mid(5));
    }
    QCOMPARE(kept.State(), dsEdit);
    if (after.isEmpty()) {
        // try/catch rather than QVERIFY_THROWS_EXCEPTION, so the message can be checked to name
        // the column 'v'.
        try {
            kept.Post();
            QFAIL("a text longer than its field was posted");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("'v'")), qPrintable(e.Message()));
        }
        // The text keeps all its characters after the refusal: the shown value without its last
        // character, plus the "!" typed.
        QCOMPARE(line->text(), shown.chopped(1) + keys.mid(4)); // kept to be mended, not cut
        // Cancel drops the edit, and the file must still hold the starting text.
        kept.Cancel();
        QCOMPARE(Scalar(QStringLiteral("SELECT CAST(v AS TEXT) FROM kept")).toString(), before);
        return;
    }
    kept.Post();
    kept.ApplyUpdates();
    QCOMPARE(Scalar(QStringLiteral("SELECT CAST(v AS TEXT) FROM kept")).toString(), after);
}

void TstLayOutDB::readOnlyFieldsGiveReadOnlyEditors_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("text") << "text";
    QTest::newRow("memo") << "memo";
    QTest::newRow("spin") << "spin";
    QTest::newRow("check box") << "check";
    QTest::newRow("combo box") << "combo";
}

void TstLayOutDB::readOnlyFieldsGiveReadOnlyEditors()
{
    QFETCH(QString, editor);
    auto people = OpenPeople();
    TDataSource source;
    source.SetDataSet(people.get());
    TWindow w(&source);
    TevLayoutGroup* g = w.Layout->Group();
    TField* name = people->FieldByName("name");
    TField* salary = people->FieldByName("salary");
    TField* active = people->FieldByName("active");
    // Made read-only before any editor is built, because editors take their read-only state at
    // creation.
    for (TField* field : {name, salary, active})
        field->SetReadOnly(true);
    QWidget* control = nullptr;
    bool readOnly = false;
    if (editor == "text") {
        auto* e = g->NewDBTextEdit(avTop, ahLeft, name);
        control = e;
        readOnly = e->isReadOnly();
    } else if (editor == "memo") {
        auto* e = g->NewDBMemoEdit(avTop, ahLeft, name, false);
        control = e;
        readOnly = e->isReadOnly();
    } else if (editor == "spin") {
        auto* e = g->NewDBSpinEdit(avTop, ahLeft, salary);
        control = e;
        readOnly = e->isReadOnly();
    } else if (editor == "check") {
        auto* e = g->NewDBCheckBox(avTop, ahLeft, active);
        control = e;
        // A check box has no read-only flag here; read-only shows as no focus. The combo box shows
        // it by being disabled.
        readOnly = e->focusPolicy() == Qt::NoFocus;
    } else {
        auto* e = g->NewDBComboBox(avTop, ahLeft, name, {QStringLiteral("x")}, true);
        control = e;
        readOnly = !e->isEnabled();
    }
    QVERIFY(readOnly);
    QVERIFY(w.Show());
    // Input reaches none of them: the data set stays browsing, the file unchanged.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
    QTest::keyClicks(control, "9 ");
    QTest::keyClick(control, Qt::Key_Up);
    QCOMPARE(people->State(), dsBrowse);
    // No change is pending, so nothing would reach the file on ApplyUpdates.
    QCOMPARE(people->ChangeCount(), 0);

    // The same field made writable again gives a writable editor.
    name->SetReadOnly(false);
    // Only an editor made after the change is writable; the earlier ones keep their state from
    // creation.
    TevDBTextEdit* writable = g->NewDBTextEdit(avTop, ahLeft, name);
    QVERIFY(!writable->isReadOnly());
}

// QTEST_MAIN builds the application object that the shown widgets need and runs every slot.
QTEST_MAIN(TstLayOutDB)
#include "tst_uLayOutDB.moc"
