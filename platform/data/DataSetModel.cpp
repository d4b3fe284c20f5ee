/*
 * Exposes a data set reached through a data source as a Qt table model and keeps Qt views in step
 * with it. A private link subclass receives the data source's notifications and turns them into
 * model resets, bracketed row inserts and removals, dataChanged and CurrentRowChanged. The row and
 * column counts are cached in FRows and FColumns and change only in those handlers or in the
 * constructor, so views never see counts that disagree with the begin/end calls they were given.
 * Cells are read from the data set by row, while writes move the data set to the row, enter edit
 * state through the link and then set the field.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/DataSet.h"

// Turns the data set's notifications into the model's signals. The model
// keeps its own row count: while controls are disabled the data set changes
// unheard, and the model reloads once they are enabled again.
class TDataSetModel::TModelLink : public TDataLink
{
public:
    // The link is owned by the model through FLink and keeps a reference back to it, so it is
    // destroyed with the model.
    explicit TModelLink(TDataSetModel& model) : FModel(model) {}

protected:
    // Opening or closing, any whole change and a change of fields all end in a full reset, since
    // both counts may differ afterwards.
    void ActiveChanged() override { Reset(); }
    void DataSetChanged() override { Reset(); }
    void LayoutChanged() override { Reset(); }
    // Scrolling changes no cell, only which record is current, so views are told just the new row
    // (-1 when none).
    void DataSetScrolled(int) override { emit FModel.CurrentRowChanged(FModel.CurrentRow()); }
    void RecordChanged(TField* field) override
    {
        const int row = FModel.CurrentRow();
        // A row outside the cached count, such as -1 with no current record, is ignored rather
        // than signalled with an invalid index.
        if (row < 0 || row >= FModel.FRows)
            return;
        const int column = field ? FModel.ColumnOf(field) : -1;
        // Calculated fields follow any change, so the whole row is redrawn.
        emit FModel.dataChanged(FModel.index(row, 0), FModel.index(row, qMax(0, FModel.FColumns - 1)));
        Q_UNUSED(column);
    }
    // Inserting and inserted come as a pair with nothing between them, so this begin and the end
    // in RecordInserted bracket exactly one row at this 0-based position.
    void RecordInserting(int row) override { FModel.beginInsertRows({}, row, row); }
    void RecordInserted(int) override
    {
        // FRows grows only after the data set has added the record, so rowCount matches what
        // endInsertRows announces.
        ++FModel.FRows;
        FModel.endInsertRows();
        emit FModel.CurrentRowChanged(FModel.CurrentRow());
    }
    // Removal is bracketed the same way, paired with RecordDeleted.
    void RecordDeleting(int row) override { FModel.beginRemoveRows({}, row, row); }
    void RecordDeleted(int) override
    {
        --FModel.FRows;
        FModel.endRemoveRows();
        emit FModel.CurrentRowChanged(FModel.CurrentRow());
    }

private:
    // Counts are taken inside beginResetModel/endResetModel so views re-read everything; an
    // inactive link (closed data set or disabled source) gives an empty 0 by 0 model.
    void Reset()
    {
        FModel.beginResetModel();
        TDataSet* dataSet = Active() ? DataSet() : nullptr;
        FModel.FRows = dataSet ? dataSet->RecordCount() : 0;
        FModel.FColumns = dataSet ? dataSet->FieldCount() : 0;
        FModel.endResetModel();
        emit FModel.CurrentRowChanged(FModel.CurrentRow());
    }

    TDataSetModel& FModel;
};

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), FLink(std::make_unique<TModelLink>(*this))
{
    FLink->SetDataSource(source);
    // Counts are read here as well, so the model starts in line with the data set whether or not
    // attaching caused a reset.
    TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
    FRows = dataSet ? dataSet->RecordCount() : 0;
    FColumns = dataSet ? dataSet->FieldCount() : 0;
}

TDataSetModel::~TDataSetModel() = default;

TDataSource* TDataSetModel::DataSource() const
{
    return FLink->DataSource();
}

TField* TDataSetModel::FieldAt(int column) const
{
    TDataSet* dataSet = FLink->DataSet();
    // The column is checked against both the data set's field count and the cached FColumns, so a
    // column a view still shows after the fields shrank, before the reset arrives, yields null
    // rather than a field out of range.
    return dataSet && column >= 0 && column < dataSet->FieldCount() && column < FColumns ? dataSet->Fields().at(column)
                                                                                         : nullptr;
}

int TDataSetModel::ColumnOf(const TField* field) const
{
    TDataSet* dataSet = FLink->DataSet();
    // A field of another data set gives -1; otherwise the field's own index is its column, since
    // columns follow the data set's field order.
    return dataSet && field && field->DataSet() == dataSet ? field->Index() : -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FColumns;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    TField* field = FieldAt(index.column());
    TDataSet* dataSet = FLink->DataSet();
    // Every role answers an empty QVariant for a cell outside the cached counts or without a field
    // or data set.
    if (!field || !dataSet || index.row() < 0 || index.row() >= FRows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return dataSet->RecordText(index.row(), field, true);
    case Qt::EditRole:
        // EditRole is the field's typed value for that row's raw data, while DisplayRole is its
        // display text.
        return field->ValueOf(dataSet->RecordRaw(index.row(), field));
    case Qt::TextAlignmentRole: {
        // Right-justified fields (integer and numeric ones set this) give AlignRight; anything
        // neither right nor centered is left-aligned, always vertically centered.
        const Qt::Alignment horizontal = field->Alignment() == taRightJustify ? Qt::AlignRight
                                         : field->Alignment() == taCenter     ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    case FieldRole:
        // The field pointer travels as void*, so a view reads it back with value<void*>() and
        // casts to TField*.
        return QVariant::fromValue(static_cast<void*>(field));
    default:
        return {};
    }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* field = FieldAt(index.column());
    TDataSet* dataSet = FLink->DataSet();
    // Edits are refused unless flags() marks the cell editable, which already requires AutoEdit, a
    // modifiable data set and a plain data field.
    if (role != Qt::EditRole || !field || !dataSet || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // RecNo is 1-based while rows are 0-based: row 4 is record 5. The record is moved only when it
    // is not already current.
    if (dataSet->RecNo() != index.row() + 1)
        dataSet->SetRecNo(index.row() + 1);
    // Edit reports whether the link is now editing; when the data set did not enter edit or insert
    // state the cell is left unwritten.
    if (!FLink->Edit())
        return false;
    // Typed text goes in as text, so the field reads it with its own formats.
    if (value.metaType().id() == QMetaType::QString)
        field->SetAsString(value.toString());
    else
        field->SetValue(value);
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to Qt's defaults.
    if (orientation == Qt::Vertical || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const TField* field = FieldAt(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const TField* field = FieldAt(index.column());
    const TDataSet* dataSet = FLink->DataSet();
    // AutoEdit is read from the link's source, so a cell counts as editable only when setData
    // could put the data set into edit state itself.
    if (field && dataSet && dataSet->CanModify() && !field->ReadOnly() && field->FieldKind() == fkData &&
        FLink->DataSource()->AutoEdit)
        result |= Qt::ItemIsEditable;
    return result;
}

int TDataSetModel::CurrentRow() const
{
    TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
    // A RecNo of 0 or less means no current record, reported as -1.
    return dataSet && dataSet->RecNo() > 0 ? dataSet->RecNo() - 1 : -1;
}

void TDataSetModel::SetCurrentRow(int row)
{
    TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
    // Rows out of range and the row already current are ignored, so they cause no move of the
    // record and no post of a pending edit.
    if (dataSet && row >= 0 && row < FRows && row != CurrentRow())
        dataSet->SetRecNo(row + 1);
}
