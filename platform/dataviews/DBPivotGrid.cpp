/*
 * Shows a pivot table of a data source in a table view: an engine holds the field layout, and a
 * table model holds the computed result. Field objects are thin handles that reach the engine's
 * settings by index. Each setter marks the layout stale and schedules work, and data changes mark
 * the data stale as well. Schedule folds a run of changes into one zero-delay timer,
 * BeginUpdate/EndUpdate hold it back, and Result recomputes at once when asked. Recompute reads
 * the data set only when stale, computes the result, then reapplies the cell spans and column
 * widths.
 */
#include "platform/dataviews/DBPivotGrid.h"

#include "platform/dataviews/DataSetPivotSource.h"

#include <QHeaderView>
#include <QTimer>

TcxDBPivotGridField::TcxDBPivotGridField(TcxDBPivotGrid* grid, int index) : QObject(grid), FGrid(grid), FIndex(index) {}

const TPivotField& TcxDBPivotGridField::Props() const
{
    // FIndex is the position returned by the engine when the field was added, so it keeps pointing
    // at the same field while the engine's fields are only appended.
    return FGrid->FEngine.Field(FIndex);
}

TPivotField& TcxDBPivotGridField::Props()
{
    return FGrid->FEngine.Field(FIndex);
}

void TcxDBPivotGridField::SetFieldName(const QString& name)
{
    Props().FieldName = name;
    FGrid->LayoutChanged();
}

void TcxDBPivotGridField::SetCaption(const QString& caption)
{
    Props().Caption = caption;
    FGrid->LayoutChanged();
}

void TcxDBPivotGridField::SetArea(TcxPivotGridFieldArea area)
{
    Props().Area = area;
    // At the end of its new area, as a field added there would be.
    int last = -1;
    // If other fields in the target area have AreaIndex 0 and 2, this field gets 3; in an empty
    // area it gets 0. Its own old index is ignored, so moving to the area it is already in puts it
    // last.
    for (int i = 0; i < FGrid->FEngine.FieldCount(); ++i)
        if (i != FIndex && FGrid->FEngine.Field(i).Area == area)
            last = std::max(last, FGrid->FEngine.Field(i).AreaIndex);
    Props().AreaIndex = last + 1;
    FGrid->LayoutChanged();
}

void TcxDBPivotGridField::SetSummaryType(TcxPivotGridSummaryType type)
{
    Props().SummaryType = type;
    FGrid->LayoutChanged();
}

void TcxDBPivotGridField::SetVisible(bool visible)
{
    Props().Visible = visible;
    FGrid->LayoutChanged();
}

void TcxDBPivotGridField::ExpandAll()
{
    SetAllExpanded(true);
}

void TcxDBPivotGridField::CollapseAll()
{
    SetAllExpanded(false);
}

void TcxDBPivotGridField::SetAllExpanded(bool expanded)
{
    TPivotGrid& engine = FGrid->FEngine;
    const TcxPivotGridFieldArea area = Props().Area;
    // Filter and data fields have no expandable values, so nothing changes for them.
    if (area != faRow && area != faColumn)
        return;
    Props().Expanded = expanded;
    // Values toggled one by one at this field's level follow the field again.
    const int level = int(engine.AreaFields(area).indexOf(FIndex));
    const QList<QVariantList> toggled = engine.ToggledPaths(area);
    for (const QVariantList& path : toggled)
        if (path.size() == level + 1)
            engine.SetExpanded(area, path, expanded);
    FGrid->LayoutChanged();
}

TcxDBPivotGrid::TcxDBPivotGrid(QWidget* parent)
    : QTableView(parent), OptionsView(FEngine.OptionsView), FModel(new TPivotTableModel(this))
{
    setModel(FModel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Data changes invalidate both the data and the layout through DataChanged.
    FLink.OnChange = [this] { DataChanged(); };
    connect(this, &QAbstractItemView::clicked, this, &TcxDBPivotGrid::HeaderClicked);
}

TcxDBPivotGrid::~TcxDBPivotGrid()
{
    FLink.OnChange = nullptr;
    FLink.SetDataSource(nullptr);
}

void TcxDBPivotGrid::SetDataSource(TDataSource* source)
{
    FLink.SetDataSource(source);
    DataChanged();
}

int TcxDBPivotGrid::RecordCount() const
{
    const TDataSet* ds = OpenDataSet(DataSource());
    return ds ? ds->RecordCount() : 0;
}

TcxDBPivotGridField* TcxDBPivotGrid::CreateField()
{
    FEngine.AddField(QString(), faFilter, stSum);
    // The engine appends, so the new field's index is the last one.
    auto* field = new TcxDBPivotGridField(this, FEngine.FieldCount() - 1);
    FFields.append(field);
    LayoutChanged();
    return field;
}

void TcxDBPivotGrid::DataChanged()
{
    FDataValid = false;
    FLayoutValid = false;
    Schedule();
}

void TcxDBPivotGrid::LayoutChanged()
{
    FLayoutValid = false;
    Schedule();
}

void TcxDBPivotGrid::Schedule()
{
    // A timer already pending will pick up this change. Inside an update, EndUpdate schedules
    // instead.
    if (FScheduled || FUpdateCount > 0)
        return;
    FScheduled = true;
    // Several changes in a row compute once; the timer dies with the grid.
    QTimer::singleShot(0, this, [this] {
        FScheduled = false;
        // Checked again when the timer fires, because Result may have computed already or
        // BeginUpdate may have been called since.
        if (FLayoutValid || FUpdateCount > 0)
            return;
        try {
            Recompute();
        } catch (const std::exception&) {
            // A field naming no column: show nothing until the layout is fixed.
            FModel->SetResult({});
            // Marking the layout valid stops the grid from retrying until the next change. Result
            // called directly still computes and raises.
            FLayoutValid = true;
        }
    });
}

const TPivotResult& TcxDBPivotGrid::Result()
{
    if (!FLayoutValid)
        Recompute();
    return FModel->Result();
}

TPivotResult TcxDBPivotGrid::ExpandedResult()
{
    Result(); // the data read and the layout checked
    if (FData.FieldCount() == 0)
        return {};
    // Works on a copy of the engine, so the grid's own expanded and collapsed state stays
    // untouched.
    TPivotGrid expanded = FEngine;
    expanded.ExpandAll();
    return expanded.Compute(FData);
}

void TcxDBPivotGrid::Recompute()
{
    if (!FDataValid) {
        const TDataSet* ds = OpenDataSet(DataSource());
        FData = ds ? TPivotData::FromSource(TDataSetPivotSource(*ds)) : TPivotData();
        FDataValid = true;
    }
    // A closed data set has no fields to check the layout against.
    TPivotResult result = FData.FieldCount() > 0 ? FEngine.Compute(FData) : TPivotResult();
    FModel->SetResult(std::move(result));
    FLayoutValid = true;
    ApplySpans();
    ApplyWidths();
}

void TcxDBPivotGrid::ApplySpans()
{
    // Spans from the previous result are cleared first, because the new result's header cells can
    // merge differently.
    clearSpans();
    FSpans = FModel->Spans();
    for (const auto& s : FSpans)
        setSpan(s.Row, s.Column, s.Rows, s.Columns);
}

void TcxDBPivotGrid::ApplyWidths()
{
    const QList<int> rowFields = FEngine.AreaFields(faRow);
    for (int level = 0; level < FModel->HeaderColumns(); ++level) {
        // Header columns beyond the row fields, and fields without a handle, get 100 pixels.
        const TcxDBPivotGridField* field = level < rowFields.size() ? FFields.value(rowFields[level]) : nullptr;
        setColumnWidth(level, field ? field->Width : 100);
    }
    const TPivotResult& result = FModel->Result();
    for (int c = 0; c < result.ColumnCount(); ++c) {
        // A negative DataField means the column belongs to no data field; otherwise it indexes the
        // result's data fields, which in turn name an engine field.
        const int dataField = result.ColumnLine(c).DataField;
        int width = 100;
        if (dataField >= 0) {
            const int field = result.DataFields().at(dataField).Field;
            if (const TcxDBPivotGridField* f = FFields.value(field))
                width = f->Width;
        }
        setColumnWidth(FModel->HeaderColumns() + c, width);
    }
}

void TcxDBPivotGrid::ApplyBestFit()
{
    Result();
    resizeColumnsToContents();
}

void TcxDBPivotGrid::SetExpanded(TcxPivotGridFieldArea area, const QVariantList& path, bool expanded)
{
    FEngine.SetExpanded(area, path, expanded);
    LayoutChanged();
}

void TcxDBPivotGrid::BeginUpdate()
{
    ++FUpdateCount;
}

void TcxDBPivotGrid::EndUpdate()
{
    // A stray EndUpdate without a matching BeginUpdate leaves the count at zero. Only the
    // outermost EndUpdate schedules, and only when a change is pending.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && !FLayoutValid)
        Schedule();
}

void TcxDBPivotGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Work scheduled while an update was open, or refused by it, is started when the grid is
    // shown.
    if (!FLayoutValid)
        Schedule();
}

void TcxDBPivotGrid::HeaderClicked(const QModelIndex& index)
{
    TcxPivotGridFieldArea area = faRow;
    // Clicks on data cells and non-expandable headers return nothing or a non-expandable cell and
    // are ignored.
    const TPivotHeaderCell* cell = FModel->HeaderAt(index.row(), index.column(), &area);
    if (!cell || !cell->Expandable)
        return;
    const QVariantList path = cell->Path;
    const bool expanded = !cell->Expanded;
    SetExpanded(area, path, expanded);
}
