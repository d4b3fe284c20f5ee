#pragma once

#include "platform/pivot/PivotResult.h"

#include <QAbstractTableModel>
#include <QHash>

// A computed pivot as one table: the column header's levels on top, the row
// header's levels on the left, the figures in the block they leave. Header
// cells cover several table cells; Spans() says which, for the view.
class TPivotTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The figure of a data cell as a number (empty for none).
    static constexpr int ValueRole = Qt::UserRole + 1;
    // What a table cell is: one of TPart.
    static constexpr int PartRole = Qt::UserRole + 2;
    enum TPart
    {
        ptCorner,
        ptColumnHeader,
        ptRowHeader,
        ptData
    };

    using QAbstractTableModel::QAbstractTableModel;

    void SetResult(TPivotResult result);
    const TPivotResult& Result() const { return FResult; }

    int HeaderRows() const { return FResult.ColumnLevelCount(); }
    int HeaderColumns() const { return FResult.RowLevelCount(); }
    // The header cell shown at a table cell; null outside the headers.
    const TPivotHeaderCell* HeaderAt(int row, int column, TcxPivotGridFieldArea* area = nullptr) const;

    struct TSpan
    {
        int Row, Column, Rows, Columns;
    };
    QList<TSpan> Spans() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TPivotResult FResult;
    // Table cell to header cell: (row << 32 | column) -> index into the
    // row (>= 0) or column (< 0, ~index) headers, for the top-left cell of each.
    QHash<qint64, int> FHeaderAt;
};
