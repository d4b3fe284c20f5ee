/*
 * Adapts a grid table view to Qt's item model. Row and column counts, texts and values come from
 * the view's data controller and its columns. Edits go back either to the controller's per-row
 * check flag for unbound columns or to the bound field's cell in the source dataset model. Check
 * columns show a check state instead of text. Reset and ValuesChanged let the view make attached
 * Qt views reread everything.
 */
#include "platform/ui/GridModel.h"

#include "platform/data/DataSetModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Repository.h"

int TcxGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FView.DataController().RowCount();
}

int TcxGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FView.ColumnCount();
}

namespace {
// A column counts as a check column when its properties class is a checkbox or when it has any
// repository item at all.
bool IsCheckColumn(const TcxGridColumn* column)
{
    return column->PropertiesClass == pcCheckBox || column->RepositoryItem;
}
} // namespace

QVariant TcxGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TcxGridColumn* column = FView.Columns(index.column());
    const TcxGridDataController& data = FView.DataController();
    switch (role) {
    case Qt::DisplayRole:
        return IsCheckColumn(column) ? QVariant() : QVariant(data.DisplayText(index.row(), column));
    case Qt::EditRole:
        return data.Value(index.row(), column);
    case Qt::CheckStateRole: {
        if (!IsCheckColumn(column))
            return {};
        const QVariant value = data.Value(index.row(), column);
        const auto* item = qobject_cast<const TcxEditRepositoryCheckBoxItem*>(column->RepositoryItem);
        // With a checkbox repository item, only a non-null value equal to ValueChecked ticks the
        // box; without one, the value's boolean form decides.
        const bool checked = item ? (!value.isNull() && value == item->ValueChecked) : value.toBool();
        return checked ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole:
        if (column->Styles.Content && column->Styles.Content->Color)
            return *column->Styles.Content->Color;
        return {};
    case Qt::TextAlignmentRole:
        // Cells align like their field: right or centred as the field asks, left otherwise, and
        // always at the top. A column without a field gives no alignment.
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

bool TcxGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() decides what may change, so setData refuses any cell that flags() would not let the
    // user edit or tick.
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TcxGridColumn* column = FView.Columns(index.column());
    TcxGridDataController& data = FView.DataController();
    // An unbound column has no field value. Ticking it sets the controller's check flag for that
    // row, and any other role is refused.
    if (column->DataBinding().FieldName.isEmpty()) {
        if (role != Qt::CheckStateRole)
            return false;
        data.SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    TDataSetModel* source = FView.FSourceModel.get();
    TField* field = column->Field();
    if (!source || !field)
        return false;
    // The view row becomes a source record through RecordIndex, and the field's index picks the
    // source column.
    const QModelIndex target = source->index(data.RecordIndex(index.row()), field->Index());
    if (role == Qt::CheckStateRole) {
        const auto* item = qobject_cast<const TcxEditRepositoryCheckBoxItem*>(column->RepositoryItem);
        const bool on = value.toInt() == Qt::Checked;
        // A tick writes the repository item's checked or unchecked value, or plain true or false
        // when there is no item.
        return source->setData(target, item ? (on ? item->ValueChecked : item->ValueUnchecked) : QVariant(on));
    }
    return source->setData(target, value, Qt::EditRole);
}

QVariant TcxGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    // Unbound check columns tick in any view; field cells only where cells are edited.
    const bool unbound = column->DataBinding().FieldName.isEmpty();
    // For example, a bound column with Options.Editing set stays read-only while the view selects
    // whole rows rather than cells.
    const bool editable =
        column->Options.Editing &&
        (unbound || (FView.OptionsSelection.CellSelect && FView.OptionsData.Editing && column->Field()));
    if (!editable)
        return result;
    if (IsCheckColumn(column))
        return result | Qt::ItemIsUserCheckable;
    // A bound non-check cell is editable only when the source model also allows editing that
    // record's field.
    if (FView.FSourceModel && column->Field()) {
        const QModelIndex target =
            FView.FSourceModel->index(FView.DataController().RecordIndex(index.row()), column->Field()->Index());
        if (FView.FSourceModel->flags(target) & Qt::ItemIsEditable)
            result |= Qt::ItemIsEditable;
    }
    return result;
}

void TcxGridModel::ValuesChanged()
{
    // Signals one change covering the whole table. An empty table emits nothing, since
    // index(rowCount() - 1, ...) would be invalid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
