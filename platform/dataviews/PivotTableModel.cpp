/*
 * Lays a computed pivot out as one flat table. SetResult indexes every header cell by its top-left
 * table position, and HeaderAt and data look cells up through that index. Spans reports the
 * covered areas to the view. data sorts each cell into the corner, a header or the figures by
 * comparing its position with the header row and column counts.
 */
#include "platform/dataviews/PivotTableModel.h"

#include <QBrush>
#include <QFont>
#include <algorithm>

namespace {

// Packs the row into the upper 32 bits and the column, taken as unsigned, into the lower 32 bits,
// so each pair gives a distinct key.
qint64 Key(int row, int column)
{
    return (qint64(row) << 32) | quint32(column);
}

QString HeaderText(const TPivotHeaderCell& cell)
{
    // Expandable headers get a prefix showing whether they are open or closed.
    if (!cell.Expandable)
        return cell.Text;
    return (cell.Expanded ? QStringLiteral("\u2212 ") : QStringLiteral("+ ")) + cell.Text;
}

} // namespace

void TPivotTableModel::SetResult(TPivotResult result)
{
    beginResetModel();
    FResult = std::move(result);
    FHeaderAt.clear();
    const int top = HeaderRows(), left = HeaderColumns();
    const auto& columns = FResult.ColumnHeaders();
    for (int i = 0; i < columns.size(); ++i)
        FHeaderAt.insert(Key(columns[i].Level, left + columns[i].Line), ~i);
    const auto& rows = FResult.RowHeaders();
    for (int i = 0; i < rows.size(); ++i)
        FHeaderAt.insert(Key(top + rows[i].Line, rows[i].Level), i);
    endResetModel();
}

const TPivotHeaderCell* TPivotTableModel::HeaderAt(int row, int column, TcxPivotGridFieldArea* area) const
{
    const auto it = FHeaderAt.constFind(Key(row, column));
    if (it == FHeaderAt.constEnd())
        return nullptr;
    if (area)
        *area = *it >= 0 ? faRow : faColumn;
    // Turns the stored value back into a reference into the row headers, or, after ~, into the
    // column headers.
    return *it >= 0 ? &FResult.RowHeaders().at(*it) : &FResult.ColumnHeaders().at(~*it);
}

QList<TPivotTableModel::TSpan> TPivotTableModel::Spans() const
{
    QList<TSpan> spans;
    const int top = HeaderRows(), left = HeaderColumns();
    for (const TPivotHeaderCell& c : FResult.ColumnHeaders())
        if (c.LevelSpan > 1 || c.LineSpan > 1)
            spans.append({c.Level, left + c.Line, c.LevelSpan, c.LineSpan});
    for (const TPivotHeaderCell& c : FResult.RowHeaders())
        if (c.LevelSpan > 1 || c.LineSpan > 1)
            spans.append({top + c.Line, c.Level, c.LineSpan, c.LevelSpan});
    // Merges the corner block into one cell when it is larger than one cell. With zero levels on a
    // side, it still covers at least one row or column.
    if (top > 1 || left > 1)
        spans.append({0, 0, std::max(top, 1), std::max(left, 1)});
    return spans;
}

int TPivotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : HeaderRows() + FResult.RowCount();
}

int TPivotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : HeaderColumns() + FResult.ColumnCount();
}

QVariant TPivotTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int top = HeaderRows(), left = HeaderColumns();
    const int row = index.row(), column = index.column();
    // A cell is data only when it lies past both header blocks. Cells above the figures are column
    // headers, and cells left of them are row headers.
    const bool isData = row >= top && column >= left;
    const TPart part = isData                       ? ptData
                       : row < top && column < left ? ptCorner
                       : row < top                  ? ptColumnHeader
                                                    : ptRowHeader;
    if (role == PartRole)
        return int(part);
    if (part == ptData) {
        const TPivotCell cell = FResult.Cell(row - top, column - left);
        switch (role) {
        case Qt::DisplayRole:
            return cell.Text;
        case ValueRole:
            // Cells with no figure give an empty variant, not 0.
            return cell.Value ? QVariant(*cell.Value) : QVariant();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole:
            if (cell.IsTotal) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
        }
    }
    if (part == ptCorner) {
        // The corner shows a caption only when exactly one data field exists, and then only in its
        // top-left cell.
        if (role == Qt::DisplayRole && row == 0 && column == 0 && FResult.DataFields().size() == 1)
            return FResult.DataFields().first().Caption;
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(236, 236, 236));
        return {};
    }
    // Covered cells inside a span find no entry and show no text, but still get the header
    // background.
    const TPivotHeaderCell* cell = HeaderAt(row, column);
    switch (role) {
    case Qt::DisplayRole:
        return cell ? HeaderText(*cell) : QVariant();
    case Qt::BackgroundRole:
        return QBrush(QColor(236, 236, 236));
    case Qt::FontRole:
        // Header cells other than plain value headers, presumably totals, are drawn in bold.
        if (cell && cell->Kind != hkValue) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}
