#pragma once

// A Qt item model over a data source, for table and tree views: a row per
// record in the data set's order, a column per field. DisplayRole is the
// field's DisplayText, EditRole its value; setData writes through the field
// (the data set enters edit state and posts when another record becomes
// current, or on Post). The model's current row follows the data set's
// current record and the other way round.

#include "platform/data/DataSource.h"

#include <QAbstractTableModel>
#include <memory>

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The field a cell shows, as a role of data().
    static constexpr int FieldRole = Qt::UserRole + 1;

    explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const;
    TField* FieldAt(int column) const;
    int ColumnOf(const TField* field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The data set's current record as a row; -1 when there is none.
    int CurrentRow() const;
    // Makes the record of this row current (posting a pending edit).
    void SetCurrentRow(int row);

signals:
    void CurrentRowChanged(int row);

private:
    class TModelLink;
    friend class TModelLink;
    std::unique_ptr<TModelLink> FLink;
    int FRows = 0;
    int FColumns = 0;
};
