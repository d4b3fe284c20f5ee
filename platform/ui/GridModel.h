#pragma once

// The item model a grid view's site shows: a row per view row, a column per
// view column, texts and values from the view's data controller.

#include <QAbstractTableModel>

class TcxGridTableView;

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

private:
    TcxGridTableView& FView;
};
