/*
 * Turns the data set's records into view rows (filtered, then sorted and grouped) and those rows
 * into screen lines, and decides how much of that to redo after each kind of change. Signals from
 * the source model lead to DataChanged or to a value redraw. Rebuild filters the records, calls
 * SortAndGroup, fills the record-to-row map and then calls RebuildLines, before the grid model is
 * reset and SyncSite runs. Between BeginUpdate and EndUpdate, changes are only flagged and
 * replayed as one DataChanged at the end. The selection is a list of view rows in selection order:
 * DataChanged clears it and RowsRearranged maps it again through the records.
 */
#include "platform/grid/GridView.h"

#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Values.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridSite.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <cmath>

TcxGrid* TcxCustomGridView::Control() const
{
    return FLevel ? FLevel->Grid() : nullptr;
}

TcxGridLevel* TcxCustomGridView::Level() const
{
    return FLevel;
}

void TcxCustomGridView::ExportToXls(const QString&, bool, bool)
{
    // Every view that does not override this raises; the table view hands itself to
    // WriteGridViewXls.
    throw Exception(QStringLiteral("The grid's view has nothing to export"));
}

void TcxGridTableView::ExportToXls(const QString& path, bool saveAll, bool nativeFormat)
{
    WriteGridViewXls(path, *this, saveAll, nativeFormat);
}

TcxGridSite* TcxGridTableView::GridSite() const
{
    return FSite;
}

// ---- TcxGridDataController ----

void TcxGridDataController::SetDataSource(TDataSource* source)
{
    FDataSource = source;
    FView.FSourceModel = std::make_unique<TDataSetModel>(source);
    TDataSetModel* model = FView.FSourceModel.get();
    TcxGridTableView* view = &FView;
    // The source model lives exactly as long as these connections: it is
    // replaced only here and freed with the view.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, &TcxGridTableView::DataChanged);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, &TcxGridTableView::DataChanged);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, &TcxGridTableView::DataChanged);
    // A changed value only reaches the grid model, with no rebuild, so an edited row keeps its
    // place until DataSetStateChanged sees the edit end.
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, [view] { view->FModel->ValuesChanged(); });
    // The state changes are how the view learns that an insert or edit was posted or cancelled.
    if (source)
        QObject::connect(source, &TDataSource::StateChanged, view, &TcxGridTableView::DataSetStateChanged);
    // The site follows the data set's current record first; the signal then carries the view row,
    // which is -1 when that record is filtered out or is the new-item record.
    QObject::connect(model, &TDataSetModel::CurrentRowChanged, view, [view] {
        if (view->FSite)
            view->FSite->FollowDataSet();
        emit view->FocusedRowChanged(view->DataSetRow());
    });
    // The kept filter text is parsed again against the new data set; with no data set there is no
    // filter until a later SetDataSource.
    FFilter.reset();
    if (!FFilterText.isEmpty() && DataSet())
        FFilter = std::make_unique<TDataSetFilter>(FFilterText, *DataSet());
    FView.DataChanged();
}

TDataSet* TcxGridDataController::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TcxGridDataController::SetFilterText(const QString& text)
{
    std::unique_ptr<TDataSetFilter> filter;
    if (!text.trimmed().isEmpty() && DataSet())
        filter = std::make_unique<TDataSetFilter>(text, *DataSet()); // raises before anything changes
    // Text that is only whitespace is stored as empty, so FilterText then reads empty and the next
    // SetDataSource builds no filter.
    FFilterText = text.trimmed().isEmpty() ? QString() : text;
    FFilter = std::move(filter);
    // RowsRearranged rather than DataChanged, so the selected records stay selected where the
    // filter still shows them.
    FView.RowsRearranged();
}

int TcxGridDataController::RowOfRecord(int record) const
{
    // Records past the map, and records that the filter or the new-item row leaves out, give -1.
    return record >= 0 && record < int(FRowOf.size()) ? FRowOf[record] : -1;
}

void TcxGridDataController::Rebuild()
{
    FRows.clear();
    FRowOf.clear();
    FGroups.Clear();
    FNewItemRecord = -1;
    TDataSet* dataSet = DataSet();
    // The record the new-item row added is its own until it is posted or
    // cancelled (a cancelled insert reports no state change).
    if (!dataSet || !dataSet->Active() || dataSet->State() != dsInsert)
        FView.FNewItemAppending = false;
    else if (FView.FNewItemAppending)
        FNewItemRecord = dataSet->CurrentRow();
    // With no active data set there are no rows, but the lines are still rebuilt so the new-item
    // row can show.
    if (!dataSet || !dataSet->Active()) {
        RebuildLines();
        return;
    }
    const int count = dataSet->RecordCount();
    const bool ignoreTime = FView.DateTimeHandling.IgnoreTimeForFiltering;
    FRows.reserve(count);
    for (int record = 0; record < count; ++record) {
        // The new-item record is shown on its own line, never among the rows.
        if (record == FNewItemRecord)
            continue;
        if (FFilter && !FFilter->Accept([&](const TField* field) {
                const QVariant value = field->ValueOf(dataSet->RecordRaw(record, field));
                // The day alone, when the view filters date-times by their
                // date: a date, so that '2024-01-05' names the whole day.
                if (ignoreTime && value.typeId() == QMetaType::QDateTime && !value.isNull())
                    return QVariant(value.toDateTime().date());
                return value;
            }))
            continue;
        FRows.push_back(record);
    }
    // Sorted with or without groups by one path, so both order alike.
    if (!GroupingFields().empty() || (FSortColumn && FSortColumn->Field()))
        SortAndGroup(*dataSet);
    // The map covers every record, with -1 for those not shown; for example, 5 records with rows
    // {3,0,4} give [1,-1,-1,0,2].
    FRowOf.assign(count, -1);
    for (int row = 0; row < int(FRows.size()); ++row)
        FRowOf[FRows[row]] = row;
    RebuildLines();
}

std::vector<TcxGridColumn*> TcxGridDataController::GroupingFields() const
{
    std::vector<TcxGridColumn*> columns;
    // Grouping columns bound to no field are skipped, so they neither group nor sort.
    for (TcxGridColumn* column : FView.GroupingColumns())
        if (column->Field())
            columns.push_back(column);
    return columns;
}

void TcxGridDataController::SortAndGroup(TDataSet& dataSet)
{
    // Each row's values read once: the grouping columns', then the sort column's.
    std::vector<TcxGridColumn*> columns;
    std::vector<Qt::SortOrder> orders;
    for (TcxGridColumn* column : GroupingFields()) {
        columns.push_back(column);
        // A grouping column that is also the sort column orders its groups in the chosen
        // direction; the other grouping columns order theirs ascending.
        orders.push_back(column == FSortColumn ? FSortOrder : Qt::AscendingOrder);
    }
    const size_t levels = columns.size();
    // The sort column joins as a last key only when it does not group, because a grouping sort
    // column is already among the keys.
    if (FSortColumn && FSortColumn->GroupIndex() < 0 && FSortColumn->Field()) {
        columns.push_back(FSortColumn);
        orders.push_back(FSortOrder);
    }
    const size_t rows = FRows.size();
    // Values are indexed first by key column, then by position in FRows.
    std::vector<std::vector<QVariant>> values(columns.size(), std::vector<QVariant>(rows));
    for (size_t c = 0; c < columns.size(); ++c) {
        const TField* field = columns[c]->Field();
        for (size_t i = 0; i < rows; ++i)
            values[c][i] = field->ValueOf(dataSet.RecordRaw(FRows[i], field));
    }
    std::vector<int> order(rows);
    for (size_t i = 0; i < rows; ++i)
        order[i] = int(i);
    // The first key column that differs decides the order. For example, grouping by city ascending
    // and sorting by amount descending turns (B,5),(A,2),(A,7) into (A,7),(A,2),(B,5). Because the
    // sort is stable, ties keep their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const int compared = TcxGridGroups::Compare(values[c][size_t(a)], values[c][size_t(b)]);
            if (compared != 0)
                return orders[c] == Qt::DescendingOrder ? compared > 0 : compared < 0;
        }
        return false;
    });
    std::vector<int> sorted(rows);
    std::vector<std::vector<QVariant>> groupValues(levels, std::vector<QVariant>(rows));
    std::vector<std::vector<QString>> groupTexts(levels, std::vector<QString>(rows));
    for (size_t i = 0; i < rows; ++i) {
        const int from = order[i];
        sorted[i] = FRows[size_t(from)];
        for (size_t l = 0; l < levels; ++l) {
            // Only the grouping levels' values are kept, moved into sorted order; the sort
            // column's values are no longer needed.
            groupValues[l][i] = std::move(values[l][size_t(from)]);
            groupTexts[l][i] = dataSet.RecordText(sorted[i], columns[l]->Field(), true);
        }
    }
    FRows = std::move(sorted);
    // The groups are built only from the grouping columns (the first levels entries), never from
    // the sort column.
    FGroups.Build(std::vector<TcxGridColumn*>(columns.begin(), columns.begin() + long(levels)), groupValues,
                  groupTexts);
}

void TcxGridDataController::RebuildLines()
{
    FLines.clear();
    FLineOf.clear();
    // A flat view without a new-item row keeps no line list, because there a line is the row
    // itself.
    FLinesActive = Grouped() || FView.OptionsView.NewItemRow;
    if (!FLinesActive)
        return;
    if (FView.OptionsView.NewItemRow)
        FLines.push_back({-1, -1, true});
    if (Grouped()) {
        // Here the groups' own expanded state decides which rows get lines; ExpandedLines asks for
        // every group expanded.
        const std::vector<TcxGridLine> lines = FGroups.Lines(RowCount(), false);
        FLines.insert(FLines.end(), lines.begin(), lines.end());
    } else {
        for (int row = 0; row < RowCount(); ++row)
            FLines.push_back({row, -1, false});
    }
    // Rows inside collapsed groups keep -1.
    FLineOf.assign(FRows.size(), -1);
    for (int line = 0; line < int(FLines.size()); ++line)
        if (FLines[size_t(line)].Row >= 0)
            FLineOf[size_t(FLines[size_t(line)].Row)] = line;
}

int TcxGridDataController::LineOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return -1;
    return FLinesActive ? FLineOf[size_t(row)] : row;
}

std::vector<TcxGridLine> TcxGridDataController::ExpandedLines(const std::vector<bool>* rowFilter) const
{
    // When rowFilter is given, it is indexed by view row and needs RowCount entries.
    if (Grouped())
        return FGroups.Lines(RowCount(), true, rowFilter);
    std::vector<TcxGridLine> lines;
    lines.reserve(FRows.size());
    for (int row = 0; row < RowCount(); ++row)
        if (!rowFilter || (*rowFilter)[size_t(row)])
            lines.push_back({row, -1, false});
    return lines;
}

QString TcxGridDataController::GroupRowText(int group) const
{
    const TcxGridGroupRow& row = FGroups[group];
    // The group's text combines the grouping column's caption, the group's value text and its
    // record count.
    return TcxGridGroups::RowText(row.Column->Caption(), row.Text, row.RecordCount);
}

void TcxGridDataController::SetGroupExpanded(int group, bool value)
{
    // An index out of range, or no change, is ignored without a reset.
    if (group < 0 || group >= FGroups.Count() || FGroups.Expanded(group) == value)
        return;
    FGroups.SetExpanded(group, value);
    // Only the lines change: rows and the selection stay as they are.
    FView.LinesChanged();
}

void TcxGridDataController::FullExpand()
{
    FGroups.FullExpand();
    FView.LinesChanged();
}

void TcxGridDataController::FullCollapse()
{
    FGroups.FullCollapse();
    FView.LinesChanged();
}

int TcxGridDataController::FocusedRowIndex() const
{
    return FView.DataSetRow();
}

void TcxGridDataController::SetFocusedRowIndex(int row)
{
    // Focus moves by making the view row's record current in the data set; the view hears of it
    // again through CurrentRowChanged.
    if (row < 0 || row >= RowCount() || !FView.FSourceModel)
        return;
    FView.FSourceModel->SetCurrentRow(FRows[row]);
}

void TcxGridDataController::ClearSelection()
{
    FView.FSelected.clear();
    if (FView.FSite) {
        // Because selectionChanged is blocked, SelectionFromSite does not read the cleared table
        // back, and the table is not told to repaint either, hence the explicit update.
        const QSignalBlocker guard(FView.FSite->Table()->selectionModel());
        FView.FSite->Table()->selectionModel()->clearSelection();
        FView.FSite->Table()->viewport()->update();
    }
}

QVariant TcxGridDataController::Value(int row, const TcxGridColumn* column) const
{
    // An unbound boolean column keeps its ticks by row key, not in any field.
    if (column->DataBinding().ValueTypeClass == vtBoolean && column->DataBinding().FieldName.isEmpty())
        return Checked(row);
    // at() throws for a row out of range.
    return RecordValue(FRows.at(row), column);
}

QString TcxGridDataController::DisplayText(int row, const TcxGridColumn* column) const
{
    if (column->DataBinding().ValueTypeClass == vtBoolean && column->DataBinding().FieldName.isEmpty())
        return Checked(row) ? QStringLiteral("True") : QStringLiteral("False");
    return RecordText(FRows.at(row), column);
}

QVariant TcxGridDataController::RecordValue(int record, const TcxGridColumn* column) const
{
    TDataSet* dataSet = DataSet();
    TField* field = column->Field();
    return field && dataSet ? field->ValueOf(dataSet->RecordRaw(record, field)) : QVariant();
}

QString TcxGridDataController::RecordText(int record, const TcxGridColumn* column) const
{
    TDataSet* dataSet = DataSet();
    TField* field = column->Field();
    return field && dataSet ? dataSet->RecordText(record, field, true) : QString();
}

QString TcxGridDataController::RowKey(int row) const
{
    TDataSet* dataSet = DataSet();
    if (!dataSet)
        return {};
    // Without key fields the record's place stands in for its key.
    if (KeyFieldNames.isEmpty())
        return QString::number(FRows.at(row));
    QStringList parts;
    for (TField* field : dataSet->FieldList(KeyFieldNames))
        parts << dataSet->RecordText(FRows.at(row), field, false);
    // The parts are joined by the control character U+001F, so the field texts of a multi-field
    // key stay apart.
    return parts.join(QChar(0x1f));
}

void TcxGridDataController::SetChecked(int row, bool value)
{
    FChecks.insert(RowKey(row), value);
    // Only the values change, so rows and lines stay as they are.
    FView.FModel->ValuesChanged();
}

void TcxGridDataController::SortBy(TcxGridColumn* column, Qt::SortOrder order)
{
    FSortColumn = column;
    FSortOrder = order;
    // A null column returns the rows to the data set's order; the selection is kept by record.
    FView.RowsRearranged();
}

// ---- records and controller ----

bool TcxGridRecord::Focused() const
{
    return IsValid() && FView->DataSetRow() == FRow;
}

void TcxGridRecord::SetFocused(bool value)
{
    // SetFocused(false) does nothing: focus can only be moved to a record, not taken away.
    if (IsValid() && value)
        FView->DataController().SetFocusedRowIndex(FRow);
}

bool TcxGridRecord::Selected() const
{
    return IsValid() && std::find(FView->FSelected.begin(), FView->FSelected.end(), FRow) != FView->FSelected.end();
}

void TcxGridRecord::SetSelected(bool value)
{
    if (!IsValid() || value == Selected())
        return;
    // A new selection goes at the end, which keeps the list in selection order.
    if (value)
        FView->FSelected.push_back(FRow);
    else
        std::erase(FView->FSelected, FRow);
    FView->SyncSite();
}

int TcxGridController::SelectedRecordCount() const
{
    return int(FView.FSelected.size());
}

TcxGridRecord TcxGridController::SelectedRecords(int i) const
{
    // at() throws when i is not below SelectedRecordCount.
    return {&FView, FView.FSelected.at(i)};
}

TcxGridRecord TcxGridController::FocusedRecord() const
{
    return {&FView, FView.DataSetRow()};
}

// ---- TcxGridTableView ----

TcxGridTableView::TcxGridTableView(QObject* owner)
    : TcxCustomGridView(owner), FModel(std::make_unique<TcxGridModel>(*this))
{}

TcxGridTableView::~TcxGridTableView()
{
    // The site is freed here; if it was destroyed elsewhere, the QPointer is already null.
    delete FSite.data();
}

TcxGridColumn* TcxGridTableView::CreateColumn()
{
    auto* column = new TcxGridColumn(this);
    FColumns.push_back(column);
    // Whoever deletes the column, this handler drops it from FColumns and redraws.
    connect(column, &QObject::destroyed, this, [this, column] {
        std::erase(FColumns, column);
        ColumnChanged();
    });
    ColumnChanged();
    return column;
}

void TcxGridTableView::ClearItems()
{
    BeginUpdate();
    // The loop runs over a copy because each delete erases from FColumns through the destroyed
    // handler. Begin/EndUpdate merges the per-column ColumnChanged calls into one DataChanged.
    const std::vector<TcxGridColumn*> doomed = FColumns;
    for (TcxGridColumn* column : doomed)
        delete column;
    EndUpdate();
}

TcxGridColumn* TcxGridTableView::GetColumnByFieldName(const QString& name) const
{
    for (TcxGridColumn* column : FColumns)
        if (!name.isEmpty() && column->DataBinding().FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

QList<TcxGridColumn*> TcxGridTableView::GroupingColumns() const
{
    QList<TcxGridColumn*> result;
    for (TcxGridColumn* column : FColumns)
        if (column->GroupIndex() >= 0)
            result << column;
    std::sort(result.begin(), result.end(),
              [](const TcxGridColumn* a, const TcxGridColumn* b) { return a->GroupIndex() < b->GroupIndex(); });
    return result;
}

void TcxGridTableView::SetColumnGroupIndex(TcxGridColumn* column, int index)
{
    // For example, with A(0), B(1) and C(2), SetColumnGroupIndex(C,0) gives [C,A,B], renumbered
    // C0, A1 and B2. An index past the end appends the column, and a negative index ungroups it.
    QList<TcxGridColumn*> grouping = GroupingColumns();
    grouping.removeOne(column);
    if (index >= 0)
        grouping.insert(std::min<qsizetype>(index, grouping.size()), column);
    // The column is reset to -1 first, so a removed column ends ungrouped; a column put back in
    // gets its new index in the loop.
    column->FGroupIndex = -1;
    for (int i = 0; i < grouping.size(); ++i)
        grouping[i]->FGroupIndex = i;
    RowsRearranged();
}

bool TcxGridTableView::BeginNewItem()
{
    TDataSet* dataSet = FDataController.DataSet();
    // An open new-item row is reused, never appended a second time.
    if (NewItemOpen())
        return true;
    if (!OptionsView.NewItemRow || !OptionsData.Inserting || !dataSet || !dataSet->Active() || !dataSet->CanModify())
        return false;
    // A pending edit elsewhere is posted first, so that only the append
    // below is taken for the new-item row's.
    dataSet->CheckBrowseMode();
    // The flag is set before Append, so any rebuild that Append triggers already takes the data
    // set's current row as the new-item record.
    FNewItemAppending = true;
    try {
        dataSet->Append();
    } catch (...) {
        FNewItemAppending = false;
        DataChanged();
        throw;
    }
    if (dataSet->State() != dsInsert) {
        FNewItemAppending = false;
        return false;
    }
    // This rebuild happens once the data set is inserting, so Rebuild records FNewItemRecord.
    DataChanged();
    return NewItemOpen();
}

void TcxGridTableView::DataSetStateChanged()
{
    TDataSet* dataSet = FDataController.DataSet();
    const int state = dataSet ? int(dataSet->State()) : int(dsInactive);
    // The previous state tells whether an insert or edit has just ended.
    const int last = std::exchange(FLastState, state);
    // Entering an insert or edit moves no rows.
    if (state == dsInsert || state == dsEdit)
        return;
    // A posted or cancelled record: the new-item row is free again, and an
    // edited value may move a row to another place or group, or out of (or
    // into) what the view's filter shows.
    const bool wasNewItem = std::exchange(FNewItemAppending, false);
    // A flat view with no sort and no filter needs no rebuild; its values were already redrawn
    // through dataChanged.
    if (wasNewItem ||
        ((last == dsInsert || last == dsEdit) &&
         (FDataController.Grouped() || FDataController.SortColumn() != nullptr || FDataController.FFilter != nullptr)))
        RowsRearranged();
}

QList<TcxGridColumn*> TcxGridTableView::VisibleColumns() const
{
    QList<TcxGridColumn*> result;
    for (TcxGridColumn* column : FColumns)
        if (column->Visible())
            result << column;
    return result;
}

void TcxGridTableView::EndUpdate()
{
    // Only the outermost EndUpdate acts, and only when something changed. Any kind of change is
    // replayed as a full DataChanged, which clears the selection. An EndUpdate with no matching
    // BeginUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && std::exchange(FChangedWhileUpdating, false))
        DataChanged();
}

void TcxGridTableView::LayoutChanged()
{
    if (IsUpdating())
        FChangedWhileUpdating = true;
    else if (FDataController.FLinesActive != (FDataController.Grouped() || OptionsView.NewItemRow))
        DataChanged(); // the new-item row came or went
    else
        SyncSite();
}

void TcxGridTableView::LinesChanged()
{
    if (IsUpdating()) {
        FChangedWhileUpdating = true;
        return;
    }
    // The grid model is reset because the number of lines changes, even though the rows do not.
    FDataController.RebuildLines();
    FModel->Reset();
    SyncSite();
}

void TcxGridTableView::ColumnChanged()
{
    if (IsUpdating()) {
        FChangedWhileUpdating = true;
        return;
    }
    // Column changes keep the rows; regrouping goes through SetColumnGroupIndex and RowsRearranged
    // instead.
    FModel->Reset();
    SyncSite();
}

void TcxGridTableView::DataChanged()
{
    if (IsUpdating()) {
        FChangedWhileUpdating = true;
        return;
    }
    FDataController.Rebuild();
    // Rows may have moved: a selection of view rows would now name others.
    FSelected.clear();
    FModel->Reset();
    SyncSite();
}

void TcxGridTableView::RowsRearranged()
{
    if (IsUpdating()) {
        FChangedWhileUpdating = true;
        return;
    }
    // The same records, in another order or fewer of them: the selection is
    // kept by record, in the order it was made, less the records now hidden.
    std::vector<int> records;
    for (int row : FSelected)
        if (row >= 0 && row < FDataController.RowCount())
            records.push_back(FDataController.RecordIndex(row));
    FDataController.Rebuild();
    FSelected.clear();
    for (int record : records)
        if (const int row = FDataController.RowOfRecord(record); row >= 0)
            FSelected.push_back(row);
    FModel->Reset();
    SyncSite();
}

void TcxGridTableView::SyncSite()
{
    if (FSite)
        FSite->Sync();
}

void TcxGridTableView::SelectionFromSite()
{
    if (!FSite || FSyncingSelection)
        return;
    // The table's rows are lines: group lines and the new-item line have Row -1 and are dropped.
    QList<int> now;
    for (const QModelIndex& index : FSite->Table()->selectionModel()->selectedRows())
        if (const int row = FDataController.Line(index.row()).Row; row >= 0)
            now << row;
    // Rows still selected keep their order, and newly selected rows are added in ascending order;
    // for example, [5,2] with the table now selecting 1, 2 and 3 gives [2,1,3].
    std::erase_if(FSelected, [&](int row) { return !now.contains(row); });
    std::sort(now.begin(), now.end());
    for (int row : now)
        if (std::find(FSelected.begin(), FSelected.end(), row) == FSelected.end())
            FSelected.push_back(row);
}

QWidget* TcxGridTableView::Site()
{
    if (!FSite) {
        FSite = new TcxGridSite(*this);
        // The model is set before connecting, because setModel gives the table a new selection
        // model.
        FSite->Table()->setModel(FModel.get());
        connect(FSite->Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TcxGridTableView::SelectionFromSite);
        connect(FSite->Table()->selectionModel(), &QItemSelectionModel::currentRowChanged, FSite.data(),
                [site = FSite.data()](const QModelIndex& current) { site->CurrentLineChanged(current.row()); });
        // The new site gets its rows and lines at once.
        DataChanged();
    }
    return FSite;
}

int TcxGridTableView::DataSetRow() const
{
    TDataSet* dataSet = FDataController.DataSet();
    // RecNo counts from 1, and 0 or less means no record; RecNo 4 is record 3, shown as whatever
    // row RowOfRecord gives it.
    return dataSet && dataSet->Active() && dataSet->RecNo() > 0 ? FDataController.RowOfRecord(dataSet->RecNo() - 1)
                                                                : -1;
}

int TcxGridTableView::BestFitWidth(const TcxGridColumn* column) const
{
    // Without a site, the widths are measured in the default font.
    const QFont font = FSite ? FSite->Table()->font() : QFont();
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(column->Caption()) + 16;
    for (int row = 0; row < FDataController.RowCount(); ++row) {
        const QString text = FDataController.DisplayText(row, column);
        int widest = 0;
        // A multi-line text is as wide as its widest line.
        for (const QStringView line : QStringView(text).split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        width = std::max(width, widest + 8);
    }
    // The cap is applied before MinWidth, so MinWidth wins: a fit of 128 with a cap of 100 and
    // MinWidth 110 gives 110.
    if (column->BestFitMaxWidth > 0)
        width = std::min(width, column->BestFitMaxWidth);
    return std::max(width, column->MinWidth());
}

void TcxGridTableView::ApplyBestFit(TcxGridColumn* column)
{
    BeginUpdate();
    // The catch makes EndUpdate run even when measuring or setting a width throws, so updates are
    // not left blocked.
    try {
        for (TcxGridColumn* each : FColumns)
            if (each == column || (!column && each->Visible()))
                each->SetWidth(BestFitWidth(each));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QVariant TcxGridTableView::FooterValue(const TcxGridColumn* column) const
{
    const TcxSummaryKind kind = column->Summary.FooterKind;
    if (kind == skNone)
        return {};
    // The summaries cover every view row, including rows inside collapsed groups; skCount counts
    // rows even where the value is null.
    const int rows = FDataController.RowCount();
    if (kind == skCount)
        return rows;
    double sum = 0;
    int counted = 0;
    QVariant best;
    for (int row = 0; row < rows; ++row) {
        const QVariant value = FDataController.Value(row, column);
        if (value.isNull() || !value.isValid())
            continue;
        if (kind == skMin || kind == skMax) {
            // The first non-null value becomes the best, and later ones replace it only when
            // strictly smaller or larger.
            const int order = best.isValid() ? Values::Compare(value, best) : -1;
            if (!best.isValid() || (kind == skMin ? order < 0 : order > 0))
                best = value;
            continue;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Values that do not convert to a number are skipped for sum and average.
        if (ok) {
            sum += number;
            ++counted;
        }
    }
    if (kind == skMin || kind == skMax)
        return best;
    if (kind == skSum)
        return sum;
    // An average over no numbers is invalid, which FooterText shows as empty; a sum over none is
    // 0.
    return counted ? QVariant(sum / counted) : QVariant();
}

QString TcxGridTableView::FooterText(const TcxGridColumn* column) const
{
    const QVariant value = FooterValue(column);
    if (!value.isValid() || value.isNull())
        return {};
    const QString& format = column->Summary.FooterFormat;
    const bool numeric = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
                         value.typeId() == QMetaType::LongLong;
    if (numeric) {
        if (!format.isEmpty())
            return FormatFloat(format, value.toDouble());
        const double number = value.toDouble();
        // Whole numbers below 1e15 show with no decimals, and others with two; for example 3.0
        // gives "3" and 2.5 gives "2.50".
        return number == std::floor(number) && std::abs(number) < 1e15 ? QString::number(qint64(number))
                                                                       : QString::number(number, 'f', 2);
    }
    // A minimum or maximum of dates or texts: the field's own text of it.
    if (TField* field = column->Field())
        return field->TextOf(field->RawOf(value), true);
    return value.toString();
}
