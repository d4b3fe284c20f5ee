/*
 * Keeps a data set's records encoded in a record store and shows them through a view of store
 * indexes, which a master's range, a filter expression or a filter event narrows. Rows are
 * positions in that view, and StoreIndex maps them to store positions. The active record is made
 * of one current row, a state and an edit buffer: Edit or Insert fills the buffer, Post encodes it
 * back into the store, and Cancel drops it. Every change reaches the attached data sources through
 * DataEvent, marked quiet while controls are disabled. CheckIdle refuses new changes from inside
 * the events of a change still under way.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataLog.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include "platform/data/Values.h"

#include <QScopedValueRollback>
#include <QtEndian>
#include <exception>

// Follows the master's current record for a detail data set. It hears every
// event, also while the master's controls are disabled: a report that walks
// the master with its controls off still needs the details of each record.
class TMasterLink : public TDataLink
{
public:
    // Holds a reference to the detail, so the detail must outlive the link; the detail's
    // destructor resets the link before anything else.
    explicit TMasterLink(TDataSet& detail) : FDetail(detail) { NotifyWhileDisabled = true; }

protected:
    void ActiveChanged() override { Follow(); }
    void DataSetChanged() override { Follow(); }
    void DataSetScrolled(int) override { Follow(); }
    // A change to one field of the master is ignored; only a change of the whole record, with no
    // field given, makes the detail follow.
    void RecordChanged(TField* field) override
    {
        if (!field)
            Follow();
    }
    void RecordInserted(int) override { Follow(); }
    void RecordDeleted(int) override { Follow(); }
    // The master is about to move or write: the detail's pending edit goes
    // first, and when it cannot be posted the master stays where it is.
    void CheckBrowseMode() override
    {
        // FBusy keeps the detail from being settled while it is itself following the master.
        if (!FBusy && FDetail.Active())
            FDetail.CheckBrowseMode();
    }

private:
    void Follow()
    {
        // FBusy stops re-entry while the detail refilters, since that refilter can raise events
        // that would come back here.
        if (FBusy || !FDetail.Active())
            return;
        // The rollback puts FBusy back even when MasterChanged throws.
        const QScopedValueRollback busy(FBusy, true);
        FDetail.MasterChanged();
    }

    TDataSet& FDetail;
    bool FBusy = false;
};

namespace {

// Runs a block with another state (and record) and puts both back on every path.
class TStateSwap
{
public:
    // Saves the state and record pointer, then points the data set at the given record under the
    // temporary state; while the swap lives, field reads and writes go to that record through
    // GetFieldRaw's dsCalcFields case.
    TStateSwap(TDataSetState& state, TDataSetState temporary, std::vector<QVariant>*& values,
               std::vector<QVariant>* record)
        : FState(state), FSaved(state), FValues(values), FSavedValues(values)
    {
        FState = temporary;
        FValues = record;
    }
    ~TStateSwap()
    {
        FState = FSaved;
        FValues = FSavedValues;
    }
    TStateSwap(const TStateSwap&) = delete;
    TStateSwap& operator=(const TStateSwap&) = delete;

private:
    TDataSetState& FState;
    TDataSetState FSaved;
    std::vector<QVariant>*& FValues;
    std::vector<QVariant>* FSavedValues;
};

bool SameValue(const QVariant& a, const QVariant& b, TLocateOptions options)
{
    const Qt::CaseSensitivity cs = options & loCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // With loPartialKey, text matches when the record's value a begins with the key b; for example
    // a value "Smithson" matches the key "Smith".
    if (options & loPartialKey && a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return a.toString().startsWith(b.toString(), cs);
    // A key typed as text (a lookup's value, a user's entry) matches by the
    // field's kind.
    return Values::Equal(Values::AsKindOf(a, b), Values::AsKindOf(b, a), cs);
}

// Runs steps that must all run, and raises the first error once they have.
class TDeferredError
{
public:
    // Catches whatever a step throws and keeps only the first error; later errors are dropped.
    template <typename F> void Run(F&& step)
    {
        try {
            step();
        } catch (...) {
            if (!FError)
                FError = std::current_exception();
        }
    }
    // Raises the kept error once and clears it, so a second Raise does nothing.
    void Raise()
    {
        if (FError)
            std::rethrow_exception(std::exchange(FError, nullptr));
    }

private:
    std::exception_ptr FError;
};

// A list of values passes as it is; any other value, null included, becomes a one-item list, so a
// single key field takes a bare value.
QVariantList ValueList(const QVariant& values)
{
    return values.metaType().id() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
}

} // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    // The master link goes first, so no master event reaches a detail being destroyed. The sources
    // are told from a copy, since leaving may change FSources while it is walked.
    FMasterLink.reset();
    const QList<TDataSource*> sources = FSources;
    for (TDataSource* source : sources)
        source->LeaveDataSet();
}

QString TDataSet::Describe() const
{
    // The object name, or the class name when there is none; it prefixes every error and log
    // message.
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

void TDataSet::RaiseError(const QString& message) const
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(Describe(), message));
}

// ---- fields

TField* TDataSet::FindField(const QString& name) const
{
    // A linear, case-insensitive search in field order; null when no field has the name.
    for (TField* field : FFieldList)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field)
        RaiseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

QList<TField*> TDataSet::FieldList(const QString& names) const
{
    // Names are separated by ';', trimmed, and empty entries are skipped; for example "Id; Name;"
    // gives two fields. An unknown name raises.
    QList<TField*> result;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        result.append(FieldByName(name.trimmed()));
    return result;
}

TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    // Only allowed while closed, because stored records are encoded by field index.
    if (Active())
        RaiseError(QStringLiteral("Fields cannot be added while the data set is open"));
    if (field->FieldName().isEmpty() || FindField(field->FieldName()))
        RaiseError(QStringLiteral("Field name '%1' is empty or taken").arg(field->FieldName()));
    field->FDataSet = this;
    // A field's index is its position in FFields and in FFieldList, which stay in the same order.
    field->FIndex = int(FFields.size());
    FFieldList.append(field.get());
    FFields.push_back(std::move(field));
    FFilter.reset(); // parsed again, against the fields as they are now
    return FFields.back().get();
}

void TDataSet::RemoveField(TField* field)
{
    if (Active())
        RaiseError(QStringLiteral("Fields cannot be removed while the data set is open"));
    // A field that is not found leaves FFields as it is. The fields that remain are given
    // consecutive indexes again.
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (FFields[i].get() == field) {
            FFields.erase(FFields.begin() + qsizetype(i));
            break;
        }
    }
    FFieldList.removeOne(field);
    for (int i = 0; i < FFieldList.size(); ++i)
        FFieldList[i]->FIndex = i;
    FFilter.reset();
}

void TDataSet::SetFieldsChanged()
{
    DataEvent(deLayoutChange);
}

// ---- open and close

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    FStore.Clear();
    // The range is cleared so the records loaded are not narrowed by the previous master record;
    // MasterChanged sets it again below.
    FRangeFields.clear(); // the master fills them in once the records are there
    FRangeValues.clear();
    try {
        // The calculated-field count is taken before InternalOpen, whose appended records are
        // calculated through EncodeRecord. It is taken again afterwards, in case the open changed
        // the fields.
        FCalcFieldCount = 0;
        for (TField* f : FFieldList)
            FCalcFieldCount += f->FieldKind() != fkData;
        InternalOpen();
        FCalcFieldCount = 0;
        for (TField* f : FFieldList)
            FCalcFieldCount += f->FieldKind() != fkData;
        RebuildView();
    } catch (...) {
        FStore.Clear();
        FView.clear();
        FViewActive = false;
        throw;
    }
    // Opens on the first row, or on no row when the set is empty; Bof is always set, Eof only when
    // there are no rows.
    SetCurrent(ViewCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = ViewCount() == 0;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    if (FMasterLink)
        MasterChanged();
    if (AfterOpen)
        AfterOpen(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // Refuses to close from inside a change's events; a pending edit or insert is dropped, not
    // posted.
    CheckIdle("Close");
    if (BeforeClose)
        BeforeClose(*this);
    if (FState == dsEdit || FState == dsInsert)
        Cancel();
    InternalClose();
    FStore.Clear();
    FView.clear();
    FViewActive = false;
    FCurrent = -1;
    FBof = FEof = true;
    SetState(dsInactive);
    DataEvent(deDataSetChange);
    if (AfterClose)
        AfterClose(*this);
}

QByteArray TDataSet::EncodeRecord(std::vector<QVariant>& values)
{
    // Fills the calculated fields of values before encoding, so that stored records carry them.
    if (FCalcFieldCount > 0)
        CalculateFields(values);
    return RecordCodec::Encode(values.data(), int(values.size()));
}

void TDataSet::AppendRecord(std::vector<QVariant>& values)
{
    // Each appended record gets a new id, which bookmarks and ReplaceStore use to find it again.
    FStore.Records.push_back({EncodeRecord(values), TRecordStore::NewId()});
}

void TDataSet::ReplaceStore(TRecordStore&& store)
{
    // The current record stays current when the new records carry its id.
    const quint64 current = FCurrent >= 0 ? FStore.Records[size_t(StoreIndex(FCurrent))].Id : 0;
    FStore = std::move(store);
    RebuildView();
    int row = -1;
    // A current id of 0 means there was no current row. When the id is gone or hidden by the view,
    // the first row becomes current. For example, a current record filtered out in the new store
    // gives row 0, because std::find returns the end and that position is out of range.
    const int index = current ? FStore.IndexOfId(current) : -1;
    if (index >= 0)
        row = FViewActive ? int(std::find(FView.begin(), FView.end(), index) - FView.begin()) : index;
    SetCurrent(row >= 0 && row < ViewCount() ? row : ViewCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = ViewCount() == 0;
    DataEvent(deDataSetChange);
}

// ---- the active record

QVariant TDataSet::GetFieldRaw(const TField* field) const
{
    const size_t i = size_t(field->FIndex);
    // Reads from whichever record the state points at: the record being calculated, the edit
    // buffer, or the decoded current stored record. A closed set or no current row gives null.
    switch (FState) {
    case dsCalcFields:
        return FCalcValues && i < FCalcValues->size() ? (*FCalcValues)[i] : QVariant();
    case dsEdit:
    case dsInsert:
        return i < FEditValues.size() ? FEditValues[i] : QVariant();
    case dsBrowse:
        return FCurrent < 0 ? QVariant()
                            : RecordCodec::Decode(FStore.Records[size_t(StoreIndex(FCurrent))].Data, int(i));
    case dsInactive:
        break;
    }
    return {};
}

void TDataSet::SetFieldRaw(TField* field, const QVariant& raw)
{
    const size_t i = size_t(field->FIndex);
    // While calculating, only calculated and lookup fields may be set, and they go into the record
    // being calculated.
    if (FState == dsCalcFields) {
        if (field->FieldKind() == fkData)
            RaiseError(QStringLiteral("Field '%1' is not calculated: it cannot be set while calculating")
                           .arg(field->FieldName()));
        (*FCalcValues)[i] = raw;
        return;
    }
    if (FState != dsEdit && FState != dsInsert)
        RaiseError(QStringLiteral("Not in edit or insert mode (field '%1')").arg(field->FieldName()));
    if (field->ReadOnly() || field->FieldKind() != fkData)
        RaiseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    QVariant old = FEditValues[i];
    FEditValues[i] = raw;
    // A change is kept only if OnValidate accepts it; if it throws, the old value is restored and
    // the error passes on.
    try {
        if (field->OnValidate)
            field->OnValidate(*field);
    } catch (...) {
        FEditValues[i] = old;
        throw;
    }
    FModified = true;
    // Calculated fields are refreshed after each change only when AutoCalcFields is on. The field
    // pointer travels as the event's info.
    if (AutoCalcFields && FCalcFieldCount > 0)
        CalculateFields(FEditValues);
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    if (field->OnChange)
        field->OnChange(*field);
}

void TDataSet::CalculateFields(std::vector<QVariant>& values)
{
    // Clears every non-data field, then fills each lookup from its lookup data set using the key
    // fields' values (one key bare, several as a list), then lets OnCalcFields set the rest. While
    // this runs, field reads see values.
    TStateSwap swap(FState, dsCalcFields, FCalcValues, &values);
    for (TField* f : FFieldList)
        if (f->FieldKind() != fkData)
            values[size_t(f->FIndex)] = QVariant();
    for (TField* f : FFieldList) {
        if (f->FieldKind() != fkLookup || !f->LookupDataSet)
            continue;
        QVariantList keys;
        for (TField* k : FieldList(f->KeyFields))
            keys.append(k->Value());
        const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
        values[size_t(f->FIndex)] = f->LookupDataSet->Lookup(f->LookupKeyFields, key, f->LookupResultField);
    }
    if (OnCalcFields)
        OnCalcFields(*this);
}

// ---- the view: filtered and ranged records

int TDataSet::ViewCount() const
{
    // Without an active view every stored record is visible, and a row equals its store index.
    return FViewActive ? int(FView.size()) : int(FStore.Records.size());
}

int TDataSet::StoreIndex(int row) const
{
    return FViewActive ? FView[size_t(row)] : row;
}

bool TDataSet::RecordAccepted(const QByteArray& record)
{
    // A record passes only when it equals every range value. A null range value, as from a closed
    // master, lets nothing pass. When filtered, the record must then also pass the filter
    // expression and OnFilterRecord.
    for (int i = 0; i < FRangeFields.size(); ++i) {
        const TField* f = FRangeFields[i];
        if (!SameValue(f->ValueOf(RecordCodec::Decode(record, f->FIndex)), FRangeValues.value(i), {}) ||
            FRangeValues.value(i).isNull())
            return false;
    }
    if (!FFiltered)
        return true;
    if (FFilter &&
        !FFilter->Accept([&](const TField* f) { return f->ValueOf(RecordCodec::Decode(record, f->FIndex)); }))
        return false;
    if (OnFilterRecord) {
        std::vector<QVariant> values(FFields.size());
        RecordCodec::DecodeAll(record, values);
        // OnFilterRecord reads fields from the decoded record under the calculating state.
        TStateSwap swap(FState, dsCalcFields, FCalcValues, &values);
        bool accept = true;
        OnFilterRecord(*this, accept);
        return accept;
    }
    return true;
}

void TDataSet::RebuildView()
{
    // The filter is parsed here when it was dropped by a field change. The view is active only
    // when something narrows it; otherwise it stays empty and unused.
    if (FFiltered && !FFilterText.trimmed().isEmpty() && !FFilter)
        FFilter = std::make_unique<TDataSetFilter>(FFilterText, *this);
    FViewActive = !FRangeFields.isEmpty() || (FFiltered && (FFilter || OnFilterRecord));
    FView.clear();
    if (!FViewActive)
        return;
    for (size_t i = 0; i < FStore.Records.size(); ++i)
        if (RecordAccepted(FStore.Records[i].Data))
            FView.push_back(int(i));
}

void TDataSet::SetFilter(const QString& expression)
{
    std::unique_ptr<TDataSetFilter> parsed;
    // Parsing first means a bad expression raises before anything changes. With no fields yet, the
    // text is kept and parsed later by RebuildView.
    if (!expression.trimmed().isEmpty() && FieldCount() > 0)
        parsed = std::make_unique<TDataSetFilter>(expression, *this);
    if (Active())
        CheckBrowseMode();
    FFilterText = expression;
    FFilter = std::move(parsed);
    if (Active() && FFiltered)
        Refilter();
}

void TDataSet::SetFiltered(bool value)
{
    // Same as SetFilter: parse first, then settle a pending edit, and only then change what is
    // shown.
    if (value && !FFilter && !FFilterText.trimmed().isEmpty() && FieldCount() > 0)
        FFilter = std::make_unique<TDataSetFilter>(FFilterText, *this);
    if (Active())
        CheckBrowseMode();
    FFiltered = value;
    if (Active())
        Refilter();
}

void TDataSet::Refilter()
{
    if (!Active())
        return;
    // Posts or cancels a pending edit, rebuilds the view and goes to its first row.
    CheckBrowseMode();
    RebuildView();
    SetCurrent(ViewCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = ViewCount() == 0;
    DataEvent(deDataSetChange);
}

// ---- navigation

void TDataSet::SetCurrent(int row)
{
    FCurrent = row;
}

void TDataSet::DoScroll(int row)
{
    // Moving to the same row raises no event.
    if (row == FCurrent)
        return;
    {
        const TChangeScope scope(*this, "Scroll");
        // Sources are asked to finish their pending edits first. The scroll event carries the
        // distance moved; for example, going from row 2 to row 5 gives 3.
        DataEvent(deCheckBrowseMode);
        if (BeforeScroll)
            BeforeScroll(*this);
        const int distance = row - FCurrent;
        SetCurrent(row);
        DataEvent(deDataSetScroll, distance);
    }
    // AfterScroll runs outside the change scope, so it may move or edit the data set.
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    CheckBrowseMode();
    if (ViewCount() > 0)
        DoScroll(0);
    // Bof is always true afterwards; Eof is true only when there are no rows.
    FBof = true;
    FEof = ViewCount() == 0;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    if (ViewCount() > 0)
        DoScroll(ViewCount() - 1);
    FEof = true;
    FBof = ViewCount() == 0;
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (FCurrent + 1 < ViewCount()) {
        DoScroll(FCurrent + 1);
        FBof = FEof = false;
    } else {
        // At the last row the position stays where it is and only Eof is set.
        FEof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (FCurrent > 0) {
        DoScroll(FCurrent - 1);
        FBof = FEof = false;
    } else {
        FBof = true;
    }
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (ViewCount() == 0)
        return 0;
    // Clamps to the rows there are and returns the distance actually moved; for example, at row 8
    // of 10 rows, MoveBy(5) moves 1. Bof or Eof is set only when the move fell short in its own
    // direction.
    const int target = std::clamp(FCurrent + distance, 0, ViewCount() - 1);
    const int moved = target - FCurrent;
    DoScroll(target);
    FBof = distance < 0 && moved != distance;
    FEof = distance > 0 && moved != distance;
    return moved;
}

int TDataSet::RecNo() const
{
    // One-based; zero when closed or when there is no current row.
    return Active() && FCurrent >= 0 ? FCurrent + 1 : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (ViewCount() == 0)
        return;
    // Clamped to 1 through RecordCount; for example, 0 goes to the first record.
    DoScroll(std::clamp(recNo, 1, ViewCount()) - 1);
    FBof = FEof = false;
}

int TDataSet::RecordCount() const
{
    return Active() ? ViewCount() : 0;
}

bool TDataSet::RecordMatches(int storeIndex, const QList<TField*>& fields, const QVariantList& values,
                             TLocateOptions options) const
{
    // Compares the decoded stored values with the given values field by field, in order, using
    // SameValue.
    const QByteArray& record = FStore.Records[size_t(storeIndex)].Data;
    for (int i = 0; i < fields.size(); ++i)
        if (!SameValue(fields[i]->ValueOf(RecordCodec::Decode(record, fields[i]->FIndex)), values[i], options))
            return false;
    return true;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    const QList<TField*> fields = FieldList(keyFields);
    const QVariantList values = ValueList(keyValues);
    // The number of values must equal the number of fields.
    if (values.size() != fields.size())
        RaiseError(QStringLiteral("Locate: %1 fields but %2 values").arg(fields.size()).arg(values.size()));
    CheckBrowseMode();
    // Searches the view from its first row and makes the first match current; with no match the
    // position stays as it is.
    for (int row = 0; row < ViewCount(); ++row) {
        if (RecordMatches(StoreIndex(row), fields, values, options)) {
            DoScroll(row);
            FBof = FEof = false;
            return true;
        }
    }
    return false;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const
{
    const QList<TField*> fields = FieldList(keyFields);
    const TField* result = FieldByName(resultField);
    const QVariantList values = ValueList(keyValues);
    // Unlike Locate, this neither posts nor moves. A closed set or a count mismatch gives null,
    // while an unknown field name still raises. If the match is the current row being edited, its
    // edit value is returned.
    if (values.size() != fields.size() || !Active())
        return {};
    for (int row = 0; row < ViewCount(); ++row)
        if (RecordMatches(StoreIndex(row), fields, values, {}))
            return result->ValueOf(RecordRaw(row, result));
    return {};
}

// ---- editing

void TDataSet::SetState(TDataSetState state)
{
    // Every change of state is heard: it comes this way, or (an insert and a
    // cancelled insert) is told right after the record that comes or goes with it.
    if (FState == state)
        return;
    FState = state;
    DataEvent(deUpdateState);
}

void TDataSet::CheckIdle(const char* what) const
{
    // FChanging holds the name of the change under way and is null when idle.
    if (FChanging)
        RaiseError(QStringLiteral("%1 was called from inside an event of a %2 that is still under way; "
                                  "do it after the change (in an After... event)")
                       .arg(QLatin1String(what), QLatin1String(FChanging)));
}

void TDataSet::CheckBrowseMode()
{
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    CheckIdle("A move of the data set");
    // Every move first settles a pending edit: it is posted when modified, and cancelled
    // otherwise.
    if (FState != dsEdit && FState != dsInsert)
        return;
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

void TDataSet::UpdateRecord()
{
    if (FState != dsEdit && FState != dsInsert)
        RaiseError(QStringLiteral("Not in edit or insert mode"));
    // Lets the sources write their controls' pending values into the edit buffer before it is
    // read; DataEvent never makes this event quiet.
    DataEvent(deUpdateRecord);
}

void TDataSet::Edit()
{
    // Calling Edit while already editing or inserting does nothing.
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckIdle("Edit");
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    if (!CanModify())
        RaiseError(QStringLiteral("The data set cannot be modified"));
    // On an empty set, Edit turns into an insert.
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    {
        const TChangeScope scope(*this, "Edit");
        if (BeforeEdit)
            BeforeEdit(*this);
        FEditValues.assign(FFields.size(), QVariant());
        // The edit buffer is a decoded copy of the current record; the store is untouched until
        // Post.
        RecordCodec::DecodeAll(FStore.Records[size_t(StoreIndex(FCurrent))].Data, FEditValues);
        FModified = false;
        SetState(dsEdit);
    }
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Insert()
{
    // Inserts before the current row, or at the start when there is no current row.
    InsertAt(FCurrent < 0 ? 0 : FCurrent, false);
}

void TDataSet::Append()
{
    // When appending, the row is ignored and the record goes after the last row.
    InsertAt(0, true);
}

void TDataSet::InsertAt(int row, bool append)
{
    CheckBrowseMode();
    if (!CanModify())
        RaiseError(QStringLiteral("The data set cannot be modified"));
    {
        const TChangeScope scope(*this, "Insert");
        DataEvent(deCheckBrowseMode);
        if (BeforeInsert)
            BeforeInsert(*this);
        if (BeforeScroll)
            BeforeScroll(*this);
        InsertRecordAt(row, append);
    }
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::InsertRecordAt(int row, bool append)
{
    // A view row past the end, or an append, adds the record at the end of the store; otherwise
    // the record takes the store place of the row it goes before. For example, with view [0,2,5]
    // and row 1, the store index is 2; the indexes at or after 2 shift to [0,3,6], and then 2 is
    // inserted, giving [0,2,3,6].
    if (append || row >= ViewCount())
        row = ViewCount();
    const int storeIndex = append || row >= ViewCount() ? int(FStore.Records.size()) : StoreIndex(row);
    std::vector<QVariant> values(FFields.size());
    // A detail record belongs to the master's current record.
    for (int i = 0; i < FRangeFields.size(); ++i)
        values[size_t(FRangeFields[i]->FIndex)] = FRangeFields[i]->RawOf(FRangeValues.value(i));
    // The record is stored at once holding only the range values, so the row exists for links;
    // Post writes the real values over it.
    TRecord record{RecordCodec::Encode(values.data(), int(values.size())), TRecordStore::NewId()};
    DataEvent(deRecordInserting, row);
    FStore.Records.insert(FStore.Records.begin() + storeIndex, std::move(record));
    if (FViewActive) {
        for (int& index : FView)
            if (index >= storeIndex)
                ++index;
        FView.insert(FView.begin() + row, storeIndex);
    }
    FEditValues = std::move(values);
    SetCurrent(row);
    FBof = FEof = false;
    FModified = false;
    // The record is in and current, and links hear of it in insert state
    // (a grid's new-item row takes it as its own then); the state change is
    // heard right after, whatever a link throws.
    FState = dsInsert;
    TDeferredError error;
    error.Run([&] { DataEvent(deRecordInserted, row); });
    error.Run([&] { DataEvent(deUpdateState); });
    error.Raise();
    if (OnNewRecord)
        OnNewRecord(*this);
    // Values set by OnNewRecord count as defaults: the record is unmodified afterwards, so a move
    // with no edits cancels the insert.
    FModified = false;
    if (FCalcFieldCount > 0)
        CalculateFields(FEditValues);
}

void TDataSet::Post()
{
    if (FState != dsEdit && FState != dsInsert)
        RaiseError(QStringLiteral("Not in edit or insert mode"));
    CheckIdle("Post");
    {
        const TChangeScope scope(*this, "Post");
        UpdateRecord();
        if (BeforePost)
            BeforePost(*this);
        // A required data field that is null raises here, inside the scope, and the edit stays
        // pending.
        for (TField* f : FFieldList)
            if (f->Required() && f->FieldKind() == fkData && FEditValues[size_t(f->FIndex)].isNull())
                RaiseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
        // Details post their own pending edits before this record changes under them.
        DataEvent(deCheckBrowseMode);
        if (FCalcFieldCount > 0)
            CalculateFields(FEditValues);
        const int index = StoreIndex(FCurrent);
        QByteArray data = RecordCodec::Encode(FEditValues.data(), int(FEditValues.size()));
        // For an insert, the placeholder stored by InsertRecordAt is overwritten and marked
        // inserted; for an edit, the new data goes to MarkModified.
        if (FState == dsInsert) {
            FStore.Records[size_t(index)].Data = std::move(data);
            FStore.MarkInserted(index);
        } else {
            FStore.MarkModified(index, std::move(data));
        }
        FModified = false;
        FEditValues.clear();
        // Written: what the links do with the news cannot undo it, so the
        // post succeeds and their errors are logged.
        NotifyWritten({deUpdateState, deRecordChange});
    }
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    CheckIdle("Cancel");
    {
        const TChangeScope scope(*this, "Cancel");
        if (BeforeCancel)
            BeforeCancel(*this);
        // Cancelling outside edit and insert does nothing, as the check above returns. A cancelled
        // insert takes its record out of the store and the view.
        const bool inserting = FState == dsInsert;
        const int row = FCurrent;
        FModified = false;
        FEditValues.clear();
        // The record taken out, then the state: every link hears of each,
        // whatever one of them throws (a cancelled insert used to change the
        // state without a word).
        TDeferredError error;
        if (inserting) {
            error.Run([&] { DataEvent(deRecordDeleting, row); });
            RemoveRow(row, false);
            // For example, cancelling an insert at the last of 5 rows leaves row 3 of the 4
            // remaining rows current; cancelling the only row leaves -1.
            SetCurrent(std::min(row, ViewCount() - 1));
            FState = dsBrowse;
            error.Run([&] { DataEvent(deRecordDeleted, row); });
            error.Run([&] { DataEvent(deUpdateState); });
        } else {
            error.Run([&] { SetState(dsBrowse); });
        }
        FBof = FCurrent <= 0;
        FEof = ViewCount() == 0;
        error.Run([&] { DataEvent(deRecordChange); });
        error.Raise();
    }
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::RemoveRow(int row, bool markDeleted)
{
    const int storeIndex = StoreIndex(row);
    // markDeleted chooses MarkDeleted, as for a delete, over Discard, as for a cancelled insert.
    // View indexes above the removed record shift down by one.
    if (markDeleted)
        FStore.MarkDeleted(storeIndex);
    else
        FStore.Discard(storeIndex);
    if (FViewActive) {
        FView.erase(FView.begin() + row);
        for (int& index : FView)
            if (index > storeIndex)
                --index;
    }
}

void TDataSet::Delete()
{
    if (!Active())
        RaiseError(QStringLiteral("The data set is not open"));
    // Deleting a pending insert cancels it; a pending edit is dropped before the delete.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        RaiseError(QStringLiteral("Cannot delete from an empty data set"));
    if (!CanModify())
        RaiseError(QStringLiteral("The data set cannot be modified"));
    CheckIdle("Delete");
    if (FState == dsEdit)
        Cancel();
    {
        const TChangeScope scope(*this, "Delete");
        DataEvent(deCheckBrowseMode);
        if (BeforeDelete)
            BeforeDelete(*this);
        const int row = FCurrent;
        DataEvent(deRecordDeleting, row);
        RemoveRow(row, true);
        // The row after the deleted one becomes current, or the new last row, or -1 when none are
        // left.
        SetCurrent(std::min(row, ViewCount() - 1));
        FBof = FCurrent <= 0;
        FEof = ViewCount() == 0;
        DataEvent(deRecordDeleted, row);
    }
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// ---- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || FCurrent < 0)
        return {};
    // 12 bytes: the record's id in 8 bytes, then its store index in 4 bytes, both little-endian.
    // The bookmark is empty when there is no current row.
    TBookmark bookmark(12, Qt::Uninitialized);
    qToLittleEndian<quint64>(FStore.Records[size_t(StoreIndex(FCurrent))].Id, bookmark.data());
    qToLittleEndian<qint32>(StoreIndex(FCurrent), bookmark.data() + 8);
    return bookmark;
}

namespace {
int BookmarkIndex(const TRecordStore& store, const TBookmark& bookmark)
{
    // Anything that is not 12 bytes long is invalid; IndexOfId is given both the id and the store
    // index saved with it.
    if (bookmark.size() != 12)
        return -1;
    return store.IndexOfId(qFromLittleEndian<quint64>(bookmark.constData()),
                           qFromLittleEndian<qint32>(bookmark.constData() + 8));
}
} // namespace

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    const int index = Active() ? BookmarkIndex(FStore, bookmark) : -1;
    if (index < 0)
        return false;
    // A bookmark is valid only while its record is in the store and, when a view is active,
    // visible in that view.
    return !FViewActive || std::find(FView.begin(), FView.end(), index) != FView.end();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // Posts or cancels a pending edit first; raises when the record is gone or filtered out.
    CheckBrowseMode();
    const int index = BookmarkIndex(FStore, bookmark);
    int row = index;
    if (index >= 0 && FViewActive) {
        const auto at = std::find(FView.begin(), FView.end(), index);
        row = at == FView.end() ? -1 : int(at - FView.begin());
    }
    if (row < 0)
        RaiseError(QStringLiteral("Record not found: the bookmark is no longer valid"));
    DoScroll(row);
    FBof = FEof = false;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    const int x = BookmarkIndex(FStore, a), y = BookmarkIndex(FStore, b);
    // Orders by present store position; an invalid bookmark counts as -1, which comes before every
    // valid one.
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---- notifications

void TDataSet::DisableControls()
{
    // Calls nest: each DisableControls needs a matching EnableControls.
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // Extra calls are ignored. When the last call enables controls and something happened
    // meanwhile, the sources get a state change and a whole-set change in place of the events they
    // missed.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        DataEvent(deUpdateState);
        DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    // Events while disabled are passed as quiet, except deUpdateRecord, which is needed to read
    // the controls' values before a post.
    const bool quiet = FDisableCount > 0 && event != deUpdateRecord;
    if (quiet)
        FChangedWhileDisabled = true;
    // Every source hears of the event even when one throws; the first error
    // is raised once all were told.
    std::exception_ptr error;
    // The sources are walked from a copy, and a source removed during the walk is skipped.
    const QList<TDataSource*> sources = FSources;
    for (TDataSource* source : sources) {
        if (!FSources.contains(source))
            continue;
        try {
            source->DataEvent(event, info, quiet);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TDataSet::NotifyWritten(std::initializer_list<TDataEvent> events)
{
    // Each event runs even when an earlier one fails. deUpdateState goes through SetState, so the
    // state is browse before the record change is told.
    for (const TDataEvent event : events) {
        try {
            if (event == deUpdateState)
                SetState(dsBrowse);
            else
                DataEvent(event);
        } catch (const std::exception& e) {
            qCWarning(lcData) << Describe() << "a link failed after the record was posted:" << e.what();
        } catch (...) {
            qCWarning(lcData) << Describe() << "a link failed after the record was posted";
        }
    }
}

void TDataSet::AddSource(TDataSource* source)
{
    // A source is added only once; a duplicate is ignored.
    if (!FSources.contains(source))
        FSources.append(source);
}

void TDataSet::RemoveSource(TDataSource* source)
{
    FSources.removeOne(source);
}

// ---- master/detail

void TDataSet::SetMasterSource(TDataSource* source)
{
    // A null source detaches the master: the range goes and all records show again.
    if (!source) {
        FMasterLink.reset();
        FRangeFields.clear();
        FRangeValues.clear();
        if (Active())
            Refilter();
        return;
    }
    // The link is created once and re-pointed after that; an open detail follows the new master at
    // once.
    if (!FMasterLink)
        FMasterLink = std::make_unique<TMasterLink>(*this);
    FMasterLink->SetDataSource(source);
    if (Active())
        MasterChanged();
}

TDataSource* TDataSet::MasterSource() const
{
    return FMasterLink ? FMasterLink->DataSource() : nullptr;
}

void TDataSet::MasterChanged()
{
    if (!Active() || !FMasterLink)
        return;
    if (FState == dsEdit || FState == dsInsert)
        CheckBrowseMode();
    TDataSet* master = FMasterLink->DataSet();
    FRangeFields = FieldList(DetailFields);
    FRangeValues.clear();
    // Detail and master fields pair by position. A missing master field, or a closed or absent
    // master, gives a null value, which shows no records. For example, DetailFields "OrderId" with
    // MasterFields "Id" shows the records whose OrderId equals the master's current Id.
    const QList<TField*> masterFields = master ? master->FieldList(MasterFields) : QList<TField*>();
    for (int i = 0; i < FRangeFields.size(); ++i)
        FRangeValues.append(master && master->Active() && i < masterFields.size() ? masterFields[i]->Value()
                                                                                  : QVariant());
    Refilter();
}

// ---- pending changes

TUpdateStatus TDataSet::UpdateStatus() const
{
    // An insert not yet posted counts as inserted; otherwise the store's status of the current
    // record is returned.
    if (FState == dsInsert)
        return usInserted;
    if (!Active() || FCurrent < 0)
        return usUnmodified;
    return FStore.StatusOf(StoreIndex(FCurrent));
}

void TDataSet::CancelUpdates()
{
    if (!Active())
        return;
    // Drops a pending edit and every change in the store, then rebuilds the view and goes to its
    // first row.
    Cancel();
    FStore.Revert();
    Refilter();
}

void TDataSet::MergeChangeLog()
{
    // Accepts the store's changes as they stand, raising no event; the view and the position stay.
    FStore.Accept();
}

// ---- any record, for views

QVariant TDataSet::RecordRaw(int row, const TField* field) const
{
    if (!Active() || row < 0 || row >= ViewCount() || !field)
        return {};
    // The current row being edited shows its edit buffer, so views show values not yet posted;
    // other rows are decoded from the store.
    if (row == FCurrent && (FState == dsEdit || FState == dsInsert))
        return FEditValues[size_t(field->FIndex)];
    return RecordCodec::Decode(FStore.Records[size_t(StoreIndex(row))].Data, field->FIndex);
}

QString TDataSet::RecordText(int row, const TField* field, bool display) const
{
    // Formats any row's value through its field; a null field gives an empty string.
    return field ? field->TextOf(RecordRaw(row, field), display) : QString();
}
