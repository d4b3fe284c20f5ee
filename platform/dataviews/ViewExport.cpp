#include "platform/dataviews/ViewExport.h"

#include "platform/dataviews/DBPivotGrid.h"
#include "platform/dataviews/DBTreeList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xls/XlsWorkbook.h"

#include <QHeaderView>
#include <QTreeView>

namespace {

const QColor HeaderColor(236, 236, 236);

// The header cells and figures of a computed pivot, in table coordinates.
template <typename THeader, typename TFigure> void WalkPivot(TPivotTableModel& model, THeader header, TFigure figure)
{
    const TPivotResult& r = model.Result();
    const int top = model.HeaderRows(), left = model.HeaderColumns();
    for (const TPivotHeaderCell& c : r.ColumnHeaders())
        header(c.Level, left + c.Line, c.LevelSpan, c.LineSpan, c);
    for (const TPivotHeaderCell& c : r.RowHeaders())
        header(top + c.Line, c.Level, c.LineSpan, c.LevelSpan, c);
    for (int row = 0; row < r.RowCount(); ++row)
        for (int col = 0; col < r.ColumnCount(); ++col)
            figure(top + row, left + col, r.Cell(row, col));
}

QString Indent(int level)
{
    return QString(level * 2, u' ');
}

} // namespace

TPrintTable PivotPrintTable(TcxDBPivotGrid& grid)
{
    grid.Result();
    TPivotTableModel& model = *grid.PivotModel();
    TPrintTable table;
    table.RowCount = model.rowCount();
    table.HeaderRows = model.HeaderRows();
    table.HeaderColumns = model.HeaderColumns(); // the row labels on every page across
    for (int c = 0; c < model.columnCount(); ++c)
        table.ColumnWidths << grid.columnWidth(c);
    if (model.HeaderRows() > 0 && model.HeaderColumns() > 0)
        table.Cells.append({0, 0, model.HeaderRows(), model.HeaderColumns(), model.index(0, 0).data().toString(), true,
                            false, HeaderColor, 0});
    WalkPivot(
        model,
        [&](int row, int col, int rows, int cols, const TPivotHeaderCell& c) {
            table.Cells.append({row, col, rows, cols, c.Text, c.Kind != hkValue, false, HeaderColor, 0});
        },
        [&](int row, int col, const TPivotCell& cell) {
            if (!cell.Text.isEmpty())
                table.Cells.append({row, col, 1, 1, cell.Text, cell.IsTotal, true, QColor(), 0});
        });
    return table;
}

void SavePivotXls(TcxDBPivotGrid& grid, const QString& path)
{
    grid.Result();
    TPivotTableModel& model = *grid.PivotModel();
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < model.columnCount(); ++c)
        sheet.SetColumnWidthPixels(c, grid.columnWidth(c));
    WalkPivot(
        model,
        [&](int row, int col, int, int, const TPivotHeaderCell& c) {
            sheet.WriteString(row, col, c.Text, c.Kind != hkValue ? TXlsStyle::Bold : TXlsStyle::Normal);
        },
        [&](int row, int col, const TPivotCell& cell) {
            if (cell.Value)
                sheet.WriteNumber(row, col, *cell.Value, cell.IsTotal ? TXlsStyle::Bold : TXlsStyle::Normal);
        });
    book.SaveToFile(path);
}

TPrintTable TreeListPrintTable(const TcxDBTreeList& list)
{
    TPrintTable table;
    const QTreeView* tree = list.TreeView();
    const TTreeListModel* model = list.TreeModel();
    QList<int> columns; // visible, in header order
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = tree->header()->logicalIndex(v);
        if (!tree->isColumnHidden(c))
            columns << c;
    }
    for (int c : columns)
        table.ColumnWidths << tree->columnWidth(c);
    int row = 0;
    if (list.OptionsView.Bands && list.BandCount() > 0) {
        // A band covers the run of its columns next to each other.
        for (int i = 0; i < columns.size();) {
            const TcxTreeListBand* band = list.Column(columns[i])->Band;
            int j = i;
            while (j < columns.size() && list.Column(columns[j])->Band == band)
                ++j;
            table.Cells.append({row, i, 1, j - i, band ? band->Caption : QString(), true, false, HeaderColor, 0});
            i = j;
        }
        ++row;
    }
    if (list.OptionsView.Headers) {
        for (int i = 0; i < columns.size(); ++i)
            table.Cells.append(
                {row, i, 1, 1, model->headerData(columns[i], Qt::Horizontal).toString(), true, false, HeaderColor, 0});
        ++row;
    }
    table.HeaderRows = row;
    // The rows as the tree shows them: children only below expanded nodes.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            for (int i = 0; i < columns.size(); ++i) {
                const QModelIndex cell = model->index(r, columns[i], parent);
                const bool right = cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
                table.Cells.append({row, i, 1, 1, cell.data().toString(), false, right, QColor(),
                                    i == 0 ? level * tree->indentation() : 0});
            }
            ++row;
            if (tree->isExpanded(index))
                walk(index, level + 1);
        }
    };
    walk(QModelIndex(), 0);
    if (list.OptionsView.Footer) {
        for (int i = 0; i < columns.size(); ++i)
            table.Cells.append({row, i, 1, 1, list.FooterText(columns[i]), true, true, HeaderColor, 0});
        ++row;
    }
    table.RowCount = row;
    return table;
}

void SaveTreeListXls(const TcxDBTreeList& list, const QString& path)
{
    if (!list.isVisible())
        throw Exception(QStringLiteral("Control must be visible for export"));
    const TTreeListModel* model = list.TreeModel();
    const QTreeView* tree = list.TreeView();
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet(QStringLiteral("Sheet1"));
    QList<int> columns;
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = tree->header()->logicalIndex(v);
        if (!tree->isColumnHidden(c))
            columns << c;
    }
    for (int i = 0; i < columns.size(); ++i) {
        sheet.SetColumnWidthPixels(i, tree->columnWidth(columns[i]));
        sheet.WriteString(0, i, model->headerData(columns[i], Qt::Horizontal).toString(), TXlsStyle::Bold);
    }
    int row = 1;
    for (int node : model->NodesInTreeOrder()) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model->Value(node, columns[i]);
            if (i == 0)
                sheet.WriteString(row, i, Indent(model->LevelOf(node)) + model->Text(node, columns[i]));
            else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
                     value.typeId() == QMetaType::Int)
                sheet.WriteNumber(row, i, value.toDouble());
            else
                sheet.WriteString(row, i, model->Text(node, columns[i]));
        }
        ++row;
    }
    book.SaveToFile(path);
}
