#pragma once

// The item model a grid view's site shows: a row per line of the view (its
// rows, or the group rows and the rows of expanded groups, and the new-item
// row), a column per view column, texts and values from the data controller.

#include <QAbstractTableModel>

class TcxGridTableView;
class TcxGridColumn;
struct TcxGridLine;

class TcxGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TcxGridModel(TcxGridTableView& view) : FView(view) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void ValuesChanged();

    // The data set's row a line shows; -1 for a group row or an empty new-item row.
    int RecordOfLine(int line) const;

private:
    QVariant OtherLineData(const TcxGridLine& line, const TcxGridColumn* column, int role) const;
    Qt::ItemFlags NewItemFlags(const TcxGridColumn* column) const;
    TcxGridTableView& FView;
};
