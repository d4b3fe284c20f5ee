/*
 * Carries notifications from a data set to the editors and views that show it: the data set calls
 * its sources' DataEvent, each source runs its own handlers and signals and then forwards the
 * event to every registered link, and each link turns it into virtual calls that subclasses
 * override. A source and a link know each other both ways, the link storing its source and the
 * source keeping the link in FLinks, and SetDataSource together with both destructors keeps the
 * two sides matched. A link's Active and Editing flags are cached and recomputed from the source's
 * State, so ActiveChanged and EditingChanged fire only on real changes. TFieldDataLink adds a
 * field found by name and a Modified flag that decides whether the editor's value is written back
 * when the record is updated.
 */
#include "platform/data/DataSource.h"

#include "platform/data/DataLog.h"
#include "platform/data/DataSet.h"

#include <exception>

// ---- TDataLink

TDataLink::~TDataLink()
{
    // Detaching removes the link from its source's list, so the source does not call a destroyed
    // link.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    // Setting the same source again does nothing, so a link is never listed twice.
    if (FDataSource == source)
        return;
    if (FDataSource)
        FDataSource->FLinks.removeOne(this);
    FDataSource = source;
    if (FDataSource)
        FDataSource->FLinks.append(this);
    // Recomputes Active and Editing for the new source; moving from an open source to none fires
    // ActiveChanged with Active false.
    UpdateState();
}

TDataSet* TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Edit()
{
    // Only a browsing data set is asked to edit; the answer is the cached FEditing flag, which
    // changes only through UpdateState, so a refused edit returns false.
    if (!ReadOnly && FDataSource && FDataSource->State() == dsBrowse)
        FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    // FUpdating keeps a deUpdateRecord that arrives while UpdateData is writing from starting a
    // second update; it is cleared on both paths so a throwing UpdateData does not leave the link
    // ignoring later updates.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::DataSetScrolled(int)
{
    // Scrolls, inserts and deletes are treated as a whole change unless a subclass handles them
    // more finely.
    DataSetChanged();
}

void TDataLink::RecordInserted(int)
{
    DataSetChanged();
}

void TDataLink::RecordDeleted(int)
{
    DataSetChanged();
}

void TDataLink::UpdateState()
{
    // State is dsInactive without a data set or with the source disabled, so both make the link
    // inactive; editing implies active.
    const bool active = FDataSource && FDataSource->State() != dsInactive;
    const bool editing = active && (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert);
    // Active is updated before Editing, so an EditingChanged handler already sees the new Active.
    if (active != FActive) {
        FActive = active;
        ActiveChanged();
    }
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    switch (event) {
    case deUpdateState:
        UpdateState();
        break;
    case deFieldChange:
        // For deFieldChange the info argument carries the TField pointer; the row events carry an
        // int position.
        RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
        RecordChanged(nullptr);
        break;
    case deDataSetChange:
        UpdateState();
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(int(info));
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        // Ignored while this link is already updating its record.
        if (!FUpdating)
            UpdateRecord();
        break;
    case deRecordInserting:
        RecordInserting(int(info));
        break;
    case deRecordInserted:
        RecordInserted(int(info));
        break;
    case deRecordDeleting:
        RecordDeleting(int(info));
        break;
    case deRecordDeleted:
        RecordDeleted(int(info));
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    }
}

// ---- TDataSource

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    LeaveDataSet();
    // The data set is left first so the links still attached hear it go; the links are then
    // detached from a copy of the list, since SetDataSource removes each one from FLinks.
    const QList<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (FDataSet == dataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddSource(this);
    // deUpdateState lets links recompute Active; deDataSetChange makes them reread everything for
    // the new data set.
    DataEvent(deUpdateState, 0, false);
    DataEvent(deDataSetChange, 0, false);
}

void TDataSource::LeaveDataSet() noexcept
{
    // Every link has been told when a detail that cannot post its edit raises
    // here; the detail keeps the edit, and a destructor must not throw.
    try {
        SetDataSet(nullptr);
    } catch (const std::exception& e) {
        qCWarning(lcData) << "a link failed as its data set went away:" << e.what();
    } catch (...) {
        qCWarning(lcData) << "a link failed as its data set went away";
    }
}

void TDataSource::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    // Both events are sent even when disabling, and DataEvent lets just these two through while
    // disabled, so links go inactive now and reload in full once enabled.
    DataEvent(deUpdateState, 0, false);
    DataEvent(deDataSetChange, 0, false);
}

TDataSetState TDataSource::State() const
{
    return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    // Does nothing without AutoEdit or when the data set is not browsing, including when the
    // source is disabled.
    if (AutoEdit && State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent event, qintptr info, bool quiet)
{
    // While disabled only state changes and whole-data-set changes pass; everything else is
    // dropped.
    if (!FEnabled && event != deUpdateState && event != deDataSetChange)
        return;
    // Every handler and link is told even when one throws; the first error is
    // raised after.
    std::exception_ptr error;
    // Runs one handler and keeps only the first exception, so later handlers and links are still
    // called.
    auto tell = [&](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    };
    // A quiet event skips the source's own handlers and signals and reaches only links that set
    // NotifyWhileDisabled.
    if (!quiet) {
        // Comparing with FLastState makes OnStateChange and StateChanged fire once per real change
        // even when deUpdateState is sent repeatedly; FLastState is stored before the handler
        // runs, so a nested event raised by it does not report the change again.
        if (event == deUpdateState && State() != FLastState) {
            FLastState = State();
            if (OnStateChange && FDataSet)
                tell([&] { OnStateChange(*FDataSet); });
            emit StateChanged();
        }
        if (event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll ||
            event == deRecordInserted || event == deRecordDeleted) {
            // Only deFieldChange carries a field; every other data-changing event is reported with
            // null, meaning the whole record.
            TField* field = event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr;
            if (OnDataChange)
                tell([&] { OnDataChange(field); });
            emit DataChanged(field);
        }
    }
    // A link may leave (or a new one come) while others are told.
    const QList<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        if (FLinks.contains(link) && (!quiet || link->NotifyWhileDisabled))
            tell([&] { link->DataEvent(event, info); });
    // If two links throw, both were still called and the first error is raised here.
    if (error)
        std::rethrow_exception(error);
}

// ---- TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (FFieldName == name)
        return;
    FFieldName = name;
    UpdateField();
}

void TFieldDataLink::UpdateField()
{
    // The field is looked up only while active, so a closed data set or an empty name gives no
    // field; Modified is dropped because the editor reloads through OnDataChange.
    TDataSet* dataSet = Active() ? DataSet() : nullptr;
    FField = dataSet && !FFieldName.isEmpty() ? dataSet->FindField(FFieldName) : nullptr;
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

bool TFieldDataLink::CanModify() const
{
    // Lookup and calculated fields are never modifiable here, since only fkData passes.
    return !ReadOnly && FField && !FField->ReadOnly() && FField->FieldKind() == fkData && DataSet() &&
           DataSet()->CanModify();
}

void TFieldDataLink::Reset()
{
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

QString TFieldDataLink::DisplayText() const
{
    return FField ? FField->DisplayText() : QString();
}

QString TFieldDataLink::EditText() const
{
    return FField ? FField->EditText() : QString();
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // A change to another field is ignored; null means the whole record, which reloads the editor
    // and drops Modified.
    if (field && field != FField)
        return;
    FModified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::LayoutChanged()
{
    UpdateField();
}

void TFieldDataLink::UpdateData()
{
    // Writes only when the editor marked a change and a field exists. If OnUpdateData throws,
    // FModified stays set and the error leaves through UpdateRecord.
    if (FModified && FField && OnUpdateData)
        OnUpdateData();
    FModified = false;
}
