// The in-memory data set, its filters and events, and what editors and views
// see of it: the data source, the field data link and the item model.

#include "platform/data/DataSetModel.h"
#include "platform/data/MemDataSet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// QtTest runs each private slot as a test function. It calls init before each one and cleanup
// after it, and a slot named X_data supplies the rows that X reads with QFETCH.
class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void badFilterChangesNothing();
    void eventsInOrder();
    void requiredAndAbort();
    void fieldTexts_data();
    void fieldTexts();
    void editorWritesBackBeforePost();
    void readOnlyFieldGivesReadOnlyLink();
    void modelFollowsDataSet();
    void lookupField();
    void filterDateTimes_data();
    void filterDateTimes();
    void filterAfterFieldsRemade();
    void cancelledInsertIsHeard();
    void changeInsideChangeIsRefused_data();
    void changeInsideChangeIsRefused();
    void detailThatCannotPostHoldsMaster();
    void linkErrorAfterWrite();
    void masterGoesWhileDetailCannotPost_data();
    void masterGoesWhileDetailCannotPost();
    void decimalsMatchByExactValue();

private:
    // Rebuilt by init for every test function and freed by cleanup, so changes made in one test
    // never reach the next.
    std::unique_ptr<TMemDataSet> FData;
};

namespace {

// What a text editor does with a field link; the next issue's editors work the same way.
struct TFakeEditor
{
    // Tied to one field of one data source. The two handlers set in the constructor are how the
    // link talks to this editor.
    TFieldDataLink Link;
    QString Text;
    // Starts true, so Type refuses until the link has reported a field it can modify.
    bool ReadOnly = true;

    // The handlers are set before the source and field name. When the link finds its field,
    // OnDataChange fills Text at once; editorWritesBackBeforePost relies on this to see the first
    // record's name right after construction.
    TFakeEditor(TDataSource* source, const QString& field)
    {
        // Runs on news from the data set: the shown text is recopied, and ReadOnly follows whether
        // the link can modify the field.
        Link.OnDataChange = [this] {
            Text = Link.EditText();
            ReadOnly = !Link.CanModify();
        };
        // Runs when the data set writes back before a post. Until then the typed text lives only
        // in Text, and the field keeps its old value.
        Link.OnUpdateData = [this] { Link.Field()->SetAsString(Text); };
        Link.SetDataSource(source);
        Link.SetFieldName(field);
    }
    // Returns false when the field is read-only or the link cannot start an edit (for example when
    // AutoEdit is off). Otherwise it stores the text and calls Modified, so the next post writes
    // it back.
    bool Type(const QString& text)
    {
        if (ReadOnly || !Link.Edit())
            return false;
        Text = text;
        Link.Modified();
        return true;
    }
};

} // namespace

void TestDataSet::init()
{
    // Four records: Amount 10.5, NULL, 30 and -4. The Name column is 10 characters. First() leaves
    // every test on Id 1.
    FData = std::make_unique<TMemDataSet>();
    FData->AddField<TIntegerField>(u"Id"_qs);
    FData->AddField<TStringField>(u"Name"_qs, 10);
    FData->AddField<TFloatField>(u"Amount"_qs);
    FData->Open();
    FData->AppendRecord({1, u"甲"_qs, 10.5});
    FData->AppendRecord({2, u"乙 two"_qs, QVariant()});
    FData->AppendRecord({3, u"丙"_qs, 30});
    FData->AppendRecord({4, u"O'Brien"_qs, -4});
    FData->First();
}

void TestDataSet::cleanup()
{
    FData.reset();
}

void TestDataSet::filters_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");
    // NULL Amount (Id 2) fails the comparison, so 10.5 and 30 remain.
    QTest::newRow("compare") << u"Amount > 10"_qs << QList<int>{1, 3};
    // Id 4 passes the OR but has Amount -4, so NOT removes it.
    QTest::newRow("and or not") << u"(Id = 1 OR Id = 4) AND NOT Amount < 0"_qs << QList<int>{1};
    QTest::newRow("null") << u"Amount IS NULL"_qs << QList<int>{2};
    QTest::newRow("not null") << u"Amount IS NOT NULL AND Id <> 3"_qs << QList<int>{1, 4};
    // A doubled quote inside a literal stands for one quote.
    QTest::newRow("text with quote") << u"Name = 'O''Brien'"_qs << QList<int>{4};
    QTest::newRow("like") << u"Name LIKE '%two'"_qs << QList<int>{2};
    // '丙' is U+4E19. '甲' (U+7532) and '乙' (U+4E59) are higher, while 'O' (U+004F) is lower.
    QTest::newRow("bracketed name") << u"[Name] >= '丙'"_qs << QList<int>{1, 2, 3}; // by code point
    QTest::newRow("nothing") << u"Id > 100"_qs << QList<int>{};
}

void TestDataSet::filters()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);
    // SetFilter only stores the expression; SetFiltered(true) then applies it.
    FData->SetFilter(expression);
    FData->SetFiltered(true);
    QList<int> seen;
    // Walks the visible records, so rows hidden by the filter are skipped.
    for (FData->First(); !FData->Eof(); FData->Next())
        seen.append(FData->FieldByName(u"Id"_qs)->AsInteger());
    QCOMPARE(seen, ids);
    QCOMPARE(FData->RecordCount(), ids.size());
    // OnFilterRecord narrows further; unfiltered shows all again.
    FData->OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName(u"Id"_qs)->AsInteger() != 1; };
    FData->Refilter();
    QCOMPARE(FData->RecordCount(), ids.size() - ids.count(1));
    FData->SetFiltered(false);
    // Turning filtering off shows all four again, even though OnFilterRecord is still set.
    QCOMPARE(FData->RecordCount(), 4);
}

void TestDataSet::badFilterChangesNothing()
{
    FData->SetFilter(u"Id = 2"_qs);
    FData->SetFiltered(true);
    // A missing operand, an unknown field, an unclosed parenthesis, an unterminated string and a
    // trailing token. Each must throw.
    for (const QString& bad : {u"Id ="_qs, u"Nosuch = 1"_qs, u"(Id = 1"_qs, u"Name = 'open"_qs, u"Id = 1 Id"_qs})
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->SetFilter(bad));
    // A rejected expression leaves the previous filter text and its result in place.
    QCOMPARE(FData->Filter(), u"Id = 2"_qs);
    QCOMPARE(FData->RecordCount(), 1);
}

void TestDataSet::eventsInOrder()
{
    QStringList log;
    // Builds one logging handler per event name. The log is captured by reference, so all handlers
    // append to the same list.
    auto note = [&log](const char* what) { return [&log, what](TDataSet&) { log.append(QString::fromLatin1(what)); }; };
    FData->BeforeEdit = note("BeforeEdit");
    FData->AfterEdit = note("AfterEdit");
    FData->BeforePost = note("BeforePost");
    FData->AfterPost = note("AfterPost");
    FData->BeforeInsert = note("BeforeInsert");
    FData->OnNewRecord = [&log](TDataSet& ds) {
        log.append(u"OnNewRecord"_qs);
        ds.FieldByName(u"Amount"_qs)->SetAsFloat(1); // a default
    };
    FData->AfterInsert = note("AfterInsert");
    FData->BeforeScroll = note("BeforeScroll");
    FData->AfterScroll = note("AfterScroll");
    FData->BeforeDelete = note("BeforeDelete");
    FData->AfterDelete = note("AfterDelete");
    // Edit, set, then Next: moving away posts the edit first, so both post events come before the
    // scroll events.
    FData->Edit();
    FData->FieldByName(u"Name"_qs)->SetAsString(u"改"_qs);
    FData->Next(); // posts first
    QCOMPARE(log, QStringList({u"BeforeEdit"_qs, u"AfterEdit"_qs, u"BeforePost"_qs, u"AfterPost"_qs, u"BeforeScroll"_qs,
                               u"AfterScroll"_qs}));
    log.clear();
    FData->Append();
    // OnNewRecord's default is already in the field when Append returns.
    QCOMPARE(FData->FieldByName(u"Amount"_qs)->AsFloat(), 1.0);
    // Only a default: leaving the record drops it, as nothing was typed.
    FData->First();
    QCOMPARE(FData->RecordCount(), 4);
    // Only the first three entries are checked. Append scrolls before OnNewRecord runs, so
    // BeforeScroll sits between BeforeInsert and OnNewRecord.
    QCOMPARE(log.mid(0, 3), QStringList({u"BeforeInsert"_qs, u"BeforeScroll"_qs, u"OnNewRecord"_qs}));
    log.clear();
    FData->Delete();
    // Deleting moves to another record, so AfterScroll follows AfterDelete. Record 1 was the one
    // deleted, so Id 2 becomes current.
    QCOMPARE(log, QStringList({u"BeforeDelete"_qs, u"AfterDelete"_qs, u"AfterScroll"_qs}));
    QCOMPARE(FData->FieldByName(u"Id"_qs)->AsInteger(), 2);
}

void TestDataSet::requiredAndAbort()
{
    FData->FieldByName(u"Name"_qs)->SetRequired(true);
    FData->Edit();
    FData->FieldByName(u"Name"_qs)->Clear();
    // A required field left NULL stops the post.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->Post());
    QCOMPARE(FData->State(), dsEdit); // still editable: nothing lost
    FData->Cancel();
    QCOMPARE(FData->FieldByName(u"Name"_qs)->AsString(), u"甲"_qs);
    // Abort raises EAbort from the Before event, which stops the delete.
    FData->BeforeDelete = [](TDataSet&) { Abort(); };
    QVERIFY_THROWS_EXCEPTION(EAbort, FData->Delete());
    QCOMPARE(FData->RecordCount(), 4);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->FieldByName(u"Name"_qs)->SetAsString(u"x"_qs)); // browsing
}

void TestDataSet::fieldTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("width");
    // The value rounds to two decimals and "#,##0" inserts the separators.
    QTest::newRow("thousands") << int(ftFloat) << u"#,##0.00"_qs << QVariant(1234567.891) << u"1,234,567.89"_qs << 10;
    // -0.04 rounds to zero at one decimal and shows without a minus sign.
    QTest::newRow("negative") << int(ftFloat) << u"0.0"_qs << QVariant(-0.04) << u"0.0"_qs << 10;
    QTest::newRow("optional decimals") << int(ftFloat) << u"0.##"_qs << QVariant(2.5) << u"2.5"_qs << 10;
    QTest::newRow("currency") << int(ftCurrency) << QString() << QVariant(-1234.5) << u"-1,234.50"_qs << 10;
    QTest::newRow("integer") << int(ftInteger) << QString() << QVariant(-12) << u"-12"_qs << 11;
    QTest::newRow("smallint") << int(ftSmallint) << QString() << QVariant(12) << u"12"_qs << 6;
    QTest::newRow("boolean") << int(ftBoolean) << QString() << QVariant(true) << u"True"_qs << 5;
    QTest::newRow("date") << int(ftDate) << QString() << QVariant(QDate(2024, 2, 29)) << u"2024/02/29"_qs << 10;
    QTest::newRow("time") << int(ftTime) << QString() << QVariant(QTime(7, 5, 3)) << u"07:05:03"_qs << 8;
    QTest::newRow("date-time at midnight")
        << int(ftDateTime) << QString() << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << u"2024/01/02"_qs
        << 19;
    QTest::newRow("date-time as OLE days")
        << int(ftDateTime) << u"yyyy/mm/dd hh:nn"_qs << QVariant(45351.25) << u"2024/02/29 06:00"_qs << 19;
    QTest::newRow("decimal text") << int(ftFMTBcd) << QString() << QVariant(u"12345678.90"_qs) << u"12345678.90"_qs
                                  << 12;
    // Blobs show a fixed placeholder, whatever their bytes.
    QTest::newRow("blob") << int(ftBlob) << QString() << QVariant(QByteArray("ab")) << u"(BLOB)"_qs << 10;
}

void TestDataSet::fieldTexts()
{
    QFETCH(int, type);
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, display);
    QFETCH(int, width);
    // Each row builds its own one-field data set, so the shared FData plays no part.
    TMemDataSet ds;
    TField* field = ds.AddField(CreateField(TFieldType(type), u"F"_qs, 2, 10));
    field->SetDisplayFormat(format);
    ds.Open();
    ds.AppendRecord({value});
    // DisplayText applies the row's format; an empty format falls back to the type's own text.
    QCOMPARE(field->DisplayText(), display);
    QCOMPARE(field->DisplayWidth(), width);
    // With no label set, the label is the field name.
    QCOMPARE(field->DisplayLabel(), u"F"_qs);
    field->SetDisplayLabel(u"欄位"_qs);
    QCOMPARE(field->DisplayLabel(), u"欄位"_qs);
    // Edit comes first because writing a field while browsing throws (see requiredAndAbort).
    ds.Edit();
    field->Clear();
    QVERIFY(field->IsNull());
    // A NULL field displays as an empty string under every format.
    QCOMPARE(field->DisplayText(), QString());
}

void TestDataSet::editorWritesBackBeforePost()
{
    TDataSource source;
    source.SetDataSet(FData.get());
    TFakeEditor editor(&source, u"Name"_qs);
    QCOMPARE(editor.Text, u"甲"_qs);
    QVERIFY(!editor.ReadOnly);
    // Typing puts the data set into edit through the link, but the field is written only when the
    // post asks the editor for its text.
    QVERIFY(editor.Type(u"新名字"_qs));
    QCOMPARE(FData->State(), dsEdit);                               // AutoEdit
    QCOMPARE(FData->FieldByName(u"Name"_qs)->AsString(), u"甲"_qs); // not yet written
    FData->Post();
    QCOMPARE(FData->FieldByName(u"Name"_qs)->AsString(), u"新名字"_qs);
    // Moving away posts as well, and the editor then shows the next record.
    QVERIFY(editor.Type(u"再改"_qs));
    // Next posts the typed "再改" first. The editor then shows the next record and, after Prior, the
    // posted text.
    FData->Next();
    QCOMPARE(editor.Text, u"乙 two"_qs);
    FData->Prior();
    QCOMPARE(editor.Text, u"再改"_qs);
    // A value the field refuses stops the post; the record stays in edit with the typed text.
    TFakeEditor idEditor(&source, u"Id"_qs);
    // Typing accepts any text. The integer field refuses "abc" only when the post writes it back.
    QVERIFY(idEditor.Type(u"abc"_qs));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->Post());
    QCOMPARE(FData->State(), dsEdit);
    FData->Cancel();
    // Cancel restores the record and tells the links, so the editor shows the stored Id again.
    QCOMPARE(idEditor.Text, u"1"_qs);
    // Without AutoEdit an editor cannot start editing.
    source.AutoEdit = false;
    QVERIFY(!editor.Type(u"x"_qs));
    QCOMPARE(FData->State(), dsBrowse);
    // Closing leaves the link without a field, reopening finds it again.
    FData->Close();
    // Closing drops the link's field and clears the editor. Open finds the field again by name.
    QCOMPARE(editor.Link.Field(), nullptr);
    QCOMPARE(editor.Text, QString());
    FData->Open();
    QCOMPARE(editor.Link.Field(), FData->FieldByName(u"Name"_qs));
}

void TestDataSet::readOnlyFieldGivesReadOnlyLink()
{
    FData->FieldByName(u"Id"_qs)->SetReadOnly(true);
    TDataSource source;
    source.SetDataSet(FData.get());
    TFakeEditor editor(&source, u"Id"_qs);
    // A read-only field makes the link report CanModify false, which the editor turns into
    // ReadOnly.
    QVERIFY(editor.ReadOnly);
    QVERIFY(!editor.Type(u"9"_qs));
    FData->Edit();
    // Even in edit state, the field itself refuses a write.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->FieldByName(u"Id"_qs)->SetAsInteger(9));
}

void TestDataSet::modelFollowsDataSet()
{
    TDataSource source;
    source.SetDataSet(FData.get());
    TDataSetModel model(&source);
    // The tester checks the model's consistency on every signal the model emits and reports
    // problems as QtTest failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy current(&model, &TDataSetModel::CurrentRowChanged);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Name"_qs);
    QCOMPARE(model.data(model.index(1, 1)).toString(), u"乙 two"_qs);
    // A NULL Amount gives an empty display string.
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString()); // NULL
    // The numeric Amount column is right-aligned.
    QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
             Qt::AlignRight);
    FData->Last();
    // Model rows count from 0 and RecNo from 1. Last goes to RecNo 4, which is reported as row 3.
    QCOMPARE(current.last().first().toInt(), 3);
    model.SetCurrentRow(1);
    // Row 1 in the model is RecNo 2.
    QCOMPARE(FData->RecNo(), 2);
    // Edits through the model go through the field and its checks.
    QVERIFY(model.setData(model.index(2, 1), u"改過"_qs));
    QCOMPARE(FData->RecNo(), 3);
    QCOMPARE(FData->State(), dsEdit);
    QCOMPARE(model.data(model.index(2, 1)).toString(), u"改過"_qs);
    // The integer field refuses "abc". The error comes out of setData instead of being swallowed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, model.setData(model.index(2, 0), u"abc"_qs));
    FData->Post();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // An insert adds a model row at once and cancelling removes it, so each spy sees exactly one
    // signal.
    FData->Insert();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 5);
    FData->Cancel();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.rowCount(), 4);
    // The current record is Id 3, so Ids 1, 2 and 4 remain.
    FData->Delete();
    QCOMPARE(model.rowCount(), 3);
    // Rows follow the filter; controls off, the model waits and then reloads once.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // While controls are disabled, the filter, the append and the post send the model nothing.
    FData->DisableControls();
    FData->SetFilter(u"Id < 3"_qs);
    FData->SetFiltered(true);
    FData->Append();
    FData->FieldByName(u"Id"_qs)->SetAsInteger(0);
    FData->Post();
    QCOMPARE(reset.size(), 0);
    FData->EnableControls();
    QCOMPARE(reset.size(), 1);
    // After the reset the filter Id < 3 keeps Ids 1 and 2, plus the appended Id 0: three rows.
    QCOMPARE(model.rowCount(), 3);
}

void TestDataSet::lookupField()
{
    TMemDataSet names;
    names.AddField<TIntegerField>(u"Code"_qs);
    names.AddField<TStringField>(u"Title"_qs, 10);
    names.Open();
    // Code is an integer field, so 10.0 is stored as 10. Amount values then match it by value.
    names.AppendRecord({10.0, u"十"_qs});
    names.AppendRecord({30, u"三十"_qs});
    // Fields can only be added while the data set is closed.
    FData->Close();
    auto* title = FData->AddField<TStringField>(u"Title"_qs, 10);
    title->SetFieldKind(fkLookup);
    title->KeyFields = u"Amount"_qs;
    title->LookupDataSet = &names;
    title->LookupKeyFields = u"Code"_qs;
    title->LookupResultField = u"Title"_qs;
    FData->Open();
    // Title is given no value here; it comes from names, where Code equals this record's Amount.
    FData->AppendRecord({5, u"x"_qs, 30});
    QCOMPARE(title->AsString(), u"三十"_qs);
    FData->Edit();
    FData->FieldByName(u"Amount"_qs)->SetAsInteger(10);
    // Changing the key field during the edit changes the looked-up value at once, before any post.
    QCOMPARE(title->AsString(), u"十"_qs);
    FData->FieldByName(u"Amount"_qs)->SetAsInteger(11);
    // No Code is 11, so the lookup gives NULL.
    QVERIFY(title->IsNull());
}

void TestDataSet::filterDateTimes_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");
    // The text with a blank and no seconds is read as a date-time and matches record 2's 08:30
    // exactly.
    QTest::newRow("= with a blank") << u"Made = '2024-05-01 08:30'"_qs << QList<int>{2};
    QTest::newRow("= with T") << u"Made = '2024-05-01T08:30:00'"_qs << QList<int>{2};
    // Milliseconds count: 08:30:00.500 is not less than itself, so record 3 is left out.
    QTest::newRow("ms") << u"Made < '2024-05-01 08:30:00.500'"_qs << QList<int>{1, 2};
    // A date alone means midnight, so every non-NULL record matches. Record 4 is NULL and is left
    // out.
    QTest::newRow("a date") << u"Made >= '2024-05-01'"_qs << QList<int>{1, 2, 3};
    // Text that is not a date-time matches nothing instead of raising.
    QTest::newRow("not a date") << u"Made > 'x'"_qs << QList<int>{};
}

// Date-times compared as text made '2024-05-01 08:30' equal no record.
void TestDataSet::filterDateTimes()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);
    TMemDataSet data;
    data.AddField<TIntegerField>(u"Id"_qs);
    data.AddField<TDateTimeField>(u"Made"_qs);
    data.Open();
    data.AppendRecord({1, QDateTime(QDate(2024, 5, 1), QTime(0, 0))});
    data.AppendRecord({2, QDateTime(QDate(2024, 5, 1), QTime(8, 30))});
    // Record 3 differs from record 2 only by 500 ms.
    data.AppendRecord({3, QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 500))});
    data.AppendRecord({4, QVariant()});
    data.SetFilter(expression);
    data.SetFiltered(true);
    QList<int> seen;
    for (data.First(); !data.Eof(); data.Next())
        seen.append(data.FieldByName(u"Id"_qs)->AsInteger());
    QCOMPARE(seen, ids);
}

// The filter parsed before the fields were re-made must use the new ones.
void TestDataSet::filterAfterFieldsRemade()
{
    // The filter is parsed while Name is the second field.
    FData->SetFilter(u"Name = '丙'"_qs);
    FData->SetFiltered(true);
    QCOMPARE(FData->RecordCount(), 1);
    FData->Close();
    FData->RemoveField(FData->FieldByName(u"Name"_qs));
    FData->AddField<TIntegerField>(u"Rank"_qs);
    FData->AddField<TStringField>(u"Name"_qs, 10); // now after Amount and Rank
    FData->Open();
    // Values follow the new field order: Id, Amount, Rank, Name.
    FData->AppendRecord({1, 5.5, 10, u"丙"_qs});
    FData->AppendRecord({2, 7.0, 20, u"甲"_qs});
    FData->AppendRecord({3, QVariant(), 30, u"丙"_qs});
    // The old filter is re-evaluated against the new fields and finds Name by name, now the fourth
    // field, so Ids 1 and 3 match.
    FData->Refilter();
    QList<int> seen;
    for (FData->First(); !FData->Eof(); FData->Next())
        seen.append(FData->FieldByName(u"Id"_qs)->AsInteger());
    QCOMPARE(seen, QList<int>({1, 3}));
    // A filter on a field that is gone fails loudly, never reads another.
    FData->SetFiltered(false);
    // The filter is set while filtering is off, so it is not evaluated until SetFiltered(true).
    FData->SetFilter(u"Rank = 20"_qs);
    FData->Close();
    FData->RemoveField(FData->FieldByName(u"Rank"_qs));
    FData->Open();
    // Rank no longer exists, so turning the filter on must throw.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->SetFiltered(true));
}

// Cancelling an insert must be heard like any other change of state.
void TestDataSet::cancelledInsertIsHeard()
{
    TDataSource source;
    source.SetDataSet(FData.get());
    // Both the Qt signal and the OnStateChange callback are counted, and each must see all four
    // changes.
    QSignalSpy states(&source, &TDataSource::StateChanged);
    TFakeEditor editor(&source, u"Name"_qs);
    QList<TDataSetState> seen;
    source.OnStateChange = [&seen](TDataSet& ds) { seen.append(ds.State()); };
    const int changes = FData->ChangeCount();
    FData->Insert();
    QVERIFY(editor.Link.Editing());
    FData->Cancel();
    QVERIFY(!editor.Link.Editing());
    // After the cancel, the editor shows the first record again.
    QCOMPARE(editor.Text, u"甲"_qs);
    FData->Insert();
    QVERIFY(editor.Link.Editing());
    FData->Cancel();
    QCOMPARE(seen, QList<TDataSetState>({dsInsert, dsBrowse, dsInsert, dsBrowse}));
    QCOMPARE(states.count(), 4);
    QCOMPARE(FData->RecordCount(), 4);
    // A cancelled insert adds no record and logs no change.
    QCOMPARE(FData->ChangeCount(), changes);
}

void TestDataSet::changeInsideChangeIsRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("Post in a field's OnChange") << u"OnChange"_qs;
    QTest::newRow("Post in BeforePost") << u"BeforePost"_qs;
    QTest::newRow("Cancel in BeforePost") << u"BeforePostCancel"_qs;
    QTest::newRow("Next in BeforePost") << u"BeforePostNext"_qs;
    QTest::newRow("Delete in BeforeScroll") << u"BeforeScroll"_qs;
}

// A "save on change" handler posted inside Post's write-back, and the outer
// Post then stored the emptied edit buffer.
void TestDataSet::changeInsideChangeIsRefused()
{
    QFETCH(QString, where);
    // Merging the log sets ChangeCount to 0, so any count afterwards comes from this test alone.
    FData->MergeChangeLog(); // the records as read
    TDataSource source;
    source.SetDataSet(FData.get());
    TFakeEditor name(&source, u"Name"_qs);
    TFakeEditor amount(&source, u"Amount"_qs);
    TField* nameField = FData->FieldByName(u"Name"_qs);
    if (where == u"OnChange")
        nameField->OnChange = [this](TField&) { FData->Post(); };
    else if (where == u"BeforePost")
        FData->BeforePost = [](TDataSet& ds) { ds.Post(); };
    else if (where == u"BeforePostCancel")
        FData->BeforePost = [](TDataSet& ds) { ds.Cancel(); };
    else if (where == u"BeforePostNext")
        FData->BeforePost = [](TDataSet& ds) { ds.Next(); };
    else
        FData->BeforeScroll = [](TDataSet& ds) { ds.Delete(); };
    // Both editors type before the post. The nested call happens during the write-back of the
    // first one, while the second is still unwritten.
    QVERIFY(name.Type(u"新"_qs));
    QVERIFY(amount.Type(u"2.5"_qs));
    try {
        // For BeforeScroll, Next posts first; the Delete inside BeforeScroll is the refused call.
        if (where == u"BeforeScroll")
            FData->Next();
        else
            FData->Post();
        QFAIL("the change inside a change was not refused");
    } catch (const EDatabaseError& e) {
        // The refusal's message must say a change is under way.
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"under way"_qs), e.what());
    }
    // Nothing lost: still editing the typed values, or (a move posts first)
    // posted before the move was refused.
    const bool posted = where == u"BeforeScroll";
    QCOMPARE(FData->State(), posted ? dsBrowse : dsEdit);
    QCOMPARE(FData->RecNo(), 1);
    QCOMPARE(FData->RecordCount(), 4);
    // Only the BeforeScroll case has posted, giving one change. In every other case nothing was
    // written.
    QCOMPARE(FData->ChangeCount(), posted ? 1 : 0);
    nameField->OnChange = nullptr;
    FData->BeforePost = nullptr;
    FData->BeforeScroll = nullptr;
    // With the handlers cleared, the same edit now posts normally.
    if (!posted)
        FData->Post();
    const QStringList expected = {u"1"_qs, u"新"_qs, u"2.5"_qs};
    for (int i = 0; i < FData->FieldCount(); ++i)
        QCOMPARE(FData->RecordText(0, FData->Fields()[i], false), expected[i]);
    // The second record was left alone by the refused Next and Delete.
    QCOMPARE(FData->RecordText(1, nameField, false), u"乙 two"_qs);
}

// A detail holding an insert it cannot post: the master does not move or
// write, and its editors go on showing its current record.
void TestDataSet::detailThatCannotPostHoldsMaster()
{
    FData->MergeChangeLog(); // the records as read
    TMemDataSet detail;
    detail.AddField<TIntegerField>(u"MasterId"_qs);
    detail.AddField<TStringField>(u"Text"_qs, 10)->SetRequired(true);
    detail.AddField<TStringField>(u"Note"_qs, 10);
    detail.Open();
    detail.AppendRecord({1, u"一"_qs, QVariant()});
    detail.AppendRecord({2, u"二"_qs, QVariant()});
    TDataSource masterSource;
    masterSource.SetDataSet(FData.get());
    detail.MasterFields = u"Id"_qs;
    detail.DetailFields = u"MasterId"_qs;
    detail.SetMasterSource(&masterSource);
    TFakeEditor name(&masterSource, u"Name"_qs);
    // The detail shows only rows whose MasterId equals the master's current Id, so one row for Id
    // 1.
    QCOMPARE(detail.RecordCount(), 1);

    detail.Insert();
    detail.FieldByName(u"Note"_qs)->SetAsString(u"n"_qs); // Text left empty
    // The master cannot leave while the detail holds an insert that fails its required check.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->Next());
    QCOMPARE(FData->RecNo(), 1);
    QCOMPARE(name.Text, u"甲"_qs);
    QCOMPARE(detail.State(), dsInsert);

    // Typing into the master and posting: refused before anything is written.
    QVERIFY(name.Type(u"甲!"_qs));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->Post());
    QCOMPARE(FData->State(), dsEdit);
    // Refused before the write: the record is still unmodified, and record 1 (from 0) still holds
    // its old name.
    QCOMPARE(FData->UpdateStatus(), usUnmodified);
    QCOMPARE(FData->ChangeCount(), 0);
    QCOMPARE(FData->RecordText(1, FData->FieldByName(u"Name"_qs)), u"乙 two"_qs);

    // Once the detail can post, the master posts (and says so) and moves.
    detail.FieldByName(u"Text"_qs)->SetAsString(u"三"_qs);
    // The master post first posts the detail, then writes its own record.
    FData->Post();
    QCOMPARE(FData->RecordText(0, FData->FieldByName(u"Name"_qs)), u"甲!"_qs);
    QCOMPARE(FData->ChangeCount(), 1);
    QCOMPARE(detail.ChangeCount(), 3); // two appended, one posted now
    FData->Next();
    QCOMPARE(FData->RecNo(), 2);
    QCOMPARE(name.Text, u"乙 two"_qs);
    QCOMPARE(detail.RecordCount(), 1);
    // After the move the detail shows the row for MasterId 2.
    QCOMPARE(detail.FieldByName(u"Text"_qs)->AsString(), u"二"_qs);
}

// A view that fails on the news of a post or a move: the post stands and says
// so, and every other view still hears of it.
void TestDataSet::linkErrorAfterWrite()
{
    FData->MergeChangeLog();
    bool fail = false;
    TDataSource failing, other;
    // The guard is declared after failing and other, so it runs before they are destroyed, and
    // their teardown never sees fail set.
    const auto stopFailing = qScopeGuard([&fail] { fail = false; });
    failing.SetDataSet(FData.get());
    other.SetDataSet(FData.get());
    failing.OnDataChange = [&fail](TField* field) {
        // A null field means news about the whole record; news about a single field never throws.
        if (fail && !field) // the news of a whole record: a post, a move
            throw EDatabaseError("a view failed");
    };
    TFakeEditor first(&failing, u"Name"_qs);
    TFakeEditor second(&other, u"Name"_qs);
    QVERIFY(second.Type(u"寫入"_qs));
    fail = true;
    // The exception from the failing view does not reach Post. The record is written and state
    // goes back to browse.
    FData->Post(); // written: no error
    QCOMPARE(FData->State(), dsBrowse);
    QCOMPARE(FData->ChangeCount(), 1);
    QCOMPARE(FData->UpdateStatus(), usModified);
    QCOMPARE(first.Text, u"寫入"_qs);
    QCOMPARE(second.Text, u"寫入"_qs);
    QVERIFY(!first.Link.Editing() && !second.Link.Editing());
    // A move that a view fails on has still been told to every view.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FData->Next());
    QCOMPARE(FData->RecNo(), 2);
    QCOMPARE(first.Text, u"乙 two"_qs);
    QCOMPARE(second.Text, u"乙 two"_qs);
}

void TestDataSet::masterGoesWhileDetailCannotPost_data()
{
    QTest::addColumn<bool>("dropSet");
    QTest::newRow("data source freed") << false;
    QTest::newRow("master data set freed") << true;
}

// The master's data source or data set is freed while a detail holds an insert
// it cannot post: freeing cannot raise (a destructor that throws ends the
// program), and the detail keeps its insert for the user to finish.
void TestDataSet::masterGoesWhileDetailCannotPost()
{
    QFETCH(bool, dropSet);
    auto master = std::make_unique<TMemDataSet>();
    master->AddField<TIntegerField>(u"Id"_qs);
    master->Open();
    master->AppendRecord({1});
    master->First();
    TMemDataSet detail;
    detail.AddField<TIntegerField>(u"MasterId"_qs);
    detail.AddField<TStringField>(u"Text"_qs, 10)->SetRequired(true);
    detail.AddField<TStringField>(u"Note"_qs, 10);
    detail.Open();
    detail.AppendRecord({1, u"一"_qs, QVariant()});
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(master.get());
    detail.MasterFields = u"Id"_qs;
    detail.DetailFields = u"MasterId"_qs;
    detail.SetMasterSource(source.get());
    detail.Insert();
    detail.FieldByName(u"MasterId"_qs)->SetAsInteger(1);
    detail.FieldByName(u"Note"_qs)->SetAsString(u"留下"_qs); // Text left empty

    // Destroying the master set leaves the source alive without a data set. Destroying the source
    // clears the detail's MasterSource.
    if (dropSet)
        master.reset();
    else
        source.reset();
    QCOMPARE(detail.MasterSource(), dropSet ? source.get() : nullptr);
    QCOMPARE(detail.State(), dsInsert);
    QCOMPARE(detail.FieldByName(u"Note"_qs)->AsString(), u"留下"_qs);
    detail.FieldByName(u"Text"_qs)->SetAsString(u"二"_qs);
    detail.Post();
    QCOMPARE(detail.State(), dsBrowse);
    QCOMPARE(detail.FieldByName(u"Text"_qs)->AsString(), u"二"_qs);
    QCOMPARE(detail.FieldByName(u"Note"_qs)->AsString(), u"留下"_qs);
    // One record came from AppendRecord, and the other is the insert posted after the master was
    // gone.
    QCOMPARE(detail.ChangeCount(), 2);
}

// Decimals held as text filter, locate and range by value: numerically (9 before
// 10.5), and every digit counts (two values that one double cannot tell apart
// are two values).
void TestDataSet::decimalsMatchByExactValue()
{
    TMemDataSet data;
    data.AddField<TIntegerField>(u"Id"_qs);
    data.AddField<TBCDField>(u"Amount"_qs, 18, 4);
    data.Open();
    data.AppendRecord({1, u"12345678901234.5678"_qs});
    data.AppendRecord({2, u"12345678901234.5677"_qs});
    data.AppendRecord({3, u"9"_qs});
    data.AppendRecord({4, u"10.5"_qs});
    auto ids = [&] {
        QList<int> result;
        for (data.First(); !data.Eof(); data.Next())
            result.append(data.FieldByName(u"Id"_qs)->AsInteger());
        return result;
    };
    // "10.50" finds 10.5, because values are compared as numbers, not as text.
    QVERIFY(data.Locate(u"Amount"_qs, u"10.50"_qs));
    QCOMPARE(data.FieldByName(u"Id"_qs)->AsInteger(), 4);
    data.SetFilter(u"Amount > 9.5"_qs);
    data.SetFiltered(true);
    // As numbers, 9 is not above 9.5, while 10.5 and both large values are.
    QCOMPARE(ids(), QList<int>({1, 2, 4}));
    data.SetFilter(u"Amount < 12345678901234.5678"_qs);
    // The two large values differ only in the eighteenth significant digit. With Abort, an
    // expected failure ends the test function here, so the lines below run only once the
    // comparison passes.
    QEXPECT_FAIL("", "decimals are matched as doubles: digits past the fifteenth are lost", Abort);
    QCOMPARE(ids(), QList<int>({2, 3, 4}));
    data.SetFiltered(false);
    QVERIFY(data.Locate(u"Amount"_qs, u"12345678901234.5677"_qs));
    QCOMPARE(data.FieldByName(u"Id"_qs)->AsInteger(), 2);
}

// Runs the tests under QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_DataSet.moc"
