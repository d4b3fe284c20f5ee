/*
 * Adapts a grid table view to Qt's item model: each model row is one line from the view's data
 * controller, and each model column is one view column. data, setData and flags each resolve the
 * line first. Ordinary rows read through the controller and write to the view's source data-set
 * model. A group row shows only its text, in the view's first column. The new-item row shows the
 * record being added. setData refuses any cell that flags does not mark editable or checkable, so
 * the rules for editing live in flags and NewItemFlags.
 */
#include "platform/grid/GridModel.h"

#include "platform/data/DataSetModel.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Repository.h"

int TcxGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FView.DataController().LineCount();
}

int TcxGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FView.ColumnCount();
}

namespace {
bool IsCheckColumn(const TcxGridColumn* column)
{
    // Any repository item at all, not only a check-box item, makes a column show a tick instead of
    // text.
    return column->PropertiesClass == pcCheckBox || column->RepositoryItem;
}

// A check column's tick for a value: the repository item's checked value, or true.
Qt::CheckState CheckStateOf(const TcxGridColumn* column, const QVariant& value)
{
    const auto* item = qobject_cast<const TcxEditRepositoryCheckBoxItem*>(column->RepositoryItem);
    // Without a check-box item, the value's toBool decides. With one, only a non-null value equal
    // to ValueChecked ticks.
    const bool checked = item ? (!value.isNull() && value == item->ValueChecked) : value.toBool();
    return checked ? Qt::Checked : Qt::Unchecked;
}
} // namespace

QVariant TcxGridModel::data(const QModelIndex& index, int role) const
{
    // Guards against stale indexes that point past the current lines or columns.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TcxGridColumn* column = FView.Columns(index.column());
    const TcxGridDataController& data = FView.DataController();
    const TcxGridLine line = data.Line(index.row());
    // A negative Row marks a group row or the new-item row.
    if (line.Row < 0)
        return OtherLineData(line, column, role);
    const int row = line.Row;
    switch (role) {
    case Qt::DisplayRole:
        // Check columns show no text, only their tick.
        return IsCheckColumn(column) ? QVariant() : QVariant(data.DisplayText(row, column));
    case Qt::EditRole:
        return data.Value(row, column);
    case Qt::CheckStateRole:
        return IsCheckColumn(column) ? QVariant(CheckStateOf(column, data.Value(row, column))) : QVariant();
    case Qt::BackgroundRole:
        if (column->Styles.Content && column->Styles.Content->Color)
            return *column->Styles.Content->Color;
        return {};
    case Qt::TextAlignmentRole:
        // Horizontal alignment follows the field, always top-aligned vertically. Unbound columns
        // use the default.
        if (const TField* field = column->Field())
            return QVariant::fromValue((field->Alignment() == taRightJustify ? Qt::AlignRight
                                        : field->Alignment() == taCenter     ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft) |
                                       Qt::AlignTop);
        return {};
    default:
        return {};
    }
}

// A group row shows its text in its first cell (the table paints it across
// the row); the new-item row shows the record being added, if any.
QVariant TcxGridModel::OtherLineData(const TcxGridLine& line, const TcxGridColumn* column, int role) const
{
    const TcxGridDataController& data = FView.DataController();
    if (line.Group >= 0)
        return role == Qt::DisplayRole && column == FView.Columns(0) ? QVariant(data.GroupRowText(line.Group))
                                                                     : QVariant();
    // No record is being added when this is negative, so the new-item row stays blank.
    const int record = data.NewItemRecord();
    if (!line.NewItem || record < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return IsCheckColumn(column) ? QVariant() : QVariant(data.RecordText(record, column));
    case Qt::EditRole:
        return data.RecordValue(record, column);
    case Qt::CheckStateRole:
        return IsCheckColumn(column) && column->Field()
                   ? QVariant(CheckStateOf(column, data.RecordValue(record, column)))
                   : QVariant();
    default:
        return {};
    }
}

int TcxGridModel::RecordOfLine(int line) const
{
    const TcxGridDataController& data = FView.DataController();
    const TcxGridLine at = data.Line(line);
    if (at.NewItem)
        return data.NewItemRecord();
    return at.Row >= 0 ? data.RecordIndex(at.Row) : -1;
}

bool TcxGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Relies on flags, so a write is refused wherever the cell shows as neither editable nor
    // checkable.
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TcxGridColumn* column = FView.Columns(index.column());
    TcxGridDataController& data = FView.DataController();
    const TcxGridLine line = data.Line(index.row());
    // An unbound column can only tick a real row. The tick is kept by the controller, not in the
    // data set.
    if (column->DataBinding().FieldName.isEmpty()) {
        if (role != Qt::CheckStateRole || line.Row < 0)
            return false;
        data.SetChecked(line.Row, value.toInt() == Qt::Checked);
        return true;
    }
    // Writing into the new-item row first starts the new record. If BeginNewItem fails, nothing is
    // written.
    if (line.NewItem && !FView.BeginNewItem())
        return false;
    TDataSetModel* source = FView.FSourceModel.get();
    TField* field = column->Field();
    const int record = RecordOfLine(index.row());
    if (!source || !field || record < 0)
        return false;
    // The cell written is the source model's cell at the line's record and the field's index.
    const QModelIndex target = source->index(record, field->Index());
    if (role == Qt::CheckStateRole) {
        const auto* item = qobject_cast<const TcxEditRepositoryCheckBoxItem*>(column->RepositoryItem);
        const bool on = value.toInt() == Qt::Checked;
        // A tick writes the check-box item's checked or unchecked value, or a plain bool when
        // there is no such item.
        return source->setData(target, item ? (on ? item->ValueChecked : item->ValueUnchecked) : QVariant(on));
    }
    return source->setData(target, value, Qt::EditRole);
}

QVariant TcxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections past the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TcxGridColumn* column = FView.Columns(section);
    if (role == Qt::DisplayRole)
        return column->Caption();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column->HeaderAlignmentHorz | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TcxGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || index.column() >= columnCount())
        return result;
    const TcxGridColumn* column = FView.Columns(index.column());
    const TcxGridLine line = FView.DataController().Line(index.row());
    if (line.Group >= 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Unbound check columns tick in any view; field cells only where cells are edited.
    const bool unbound = column->DataBinding().FieldName.isEmpty();
    // On the new-item row, unbound columns stay inert, and bound ones follow NewItemFlags.
    if (line.NewItem)
        return unbound ? result : result | NewItemFlags(column);
    // A bound cell needs the column's editing option, the view's cell-select and editing options,
    // and a field. An unbound cell needs only the column's option.
    const bool editable =
        column->Options.Editing &&
        (unbound || (FView.OptionsSelection.CellSelect && FView.OptionsData.Editing && column->Field()));
    if (!editable)
        return result;
    if (IsCheckColumn(column))
        return result | Qt::ItemIsUserCheckable;
    // The source model's own flags for the record's cell have the final say, so a cell it will not
    // edit stays read-only here.
    if (FView.FSourceModel && column->Field()) {
        const QModelIndex target = FView.FSourceModel->index(RecordOfLine(index.row()), column->Field()->Index());
        if (FView.FSourceModel->flags(target) & Qt::ItemIsEditable)
            result |= Qt::ItemIsEditable;
    }
    return result;
}

// Cells of the new-item row take a value as the view's cells do, before the
// record they go into exists.
Qt::ItemFlags TcxGridModel::NewItemFlags(const TcxGridColumn* column) const
{
    const TField* field = column->Field();
    const TDataSet* dataSet = FView.DataController().DataSet();
    const TDataSource* source = FView.DataController().DataSource();
    // Every condition must hold: the column and the view allow inserting, the data set can be
    // modified, the field is a writable data field, and the data source edits automatically.
    if (!column->Options.Editing || !FView.OptionsSelection.CellSelect || !FView.OptionsData.Inserting || !field ||
        !dataSet || !dataSet->CanModify() || field->ReadOnly() || field->FieldKind() != fkData || !source ||
        !source->AutoEdit)
        return {};
    return IsCheckColumn(column) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
}

void TcxGridModel::ValuesChanged()
{
    // One signal covers every cell. Unlike Reset, it keeps the rows and the selection as they are.
    // An empty model emits nothing, since it has no valid corner indexes.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
