#include "platform/dataviews/ViewExport.h"

#include "platform/dataviews/DBPivotGrid.h"
#include "platform/dataviews/DBTreeList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xls/XlsSheetSeries.h"
#include "platform/xls/XlsWorkbook.h"

#include <QDebug>
#include <QHash>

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

// Texts longer than a cell were cut (with their mark); the file is still
// written, and the operator told.
void WarnCutTexts(const TXlsSheetSeries& series, const QString& path)
{
    if (const QString warning = series.CutWarning(path); !warning.isEmpty())
        qWarning().noquote() << warning;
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
    // Every group expanded, whatever the grid shows folded.
    const TPivotResult r = grid.ExpandedResult();
    const int top = r.ColumnLevelCount(), left = r.RowLevelCount();
    const int columns = left + r.ColumnCount();
    // Widths by the shown columns: the row headers', then the figures' as
    // the first figure columns show them.
    QList<int> widths;
    const int shown = grid.PivotModel()->columnCount();
    for (int c = 0; c < columns && shown > 0; ++c)
        widths << grid.columnWidth(std::min(c, shown - 1));
    // Rows past a sheet continue on the next (each repeating the column
    // headers); columns past one continue beside it, repeating the row headers.
    QStringList none;
    TXlsWorkbook book;
    TXlsSheetSeries series(book, QStringLiteral("Sheet1"), none, widths, left, columns);
    QHash<int, QList<const TPivotHeaderCell*>> rowHeadersAt; // line -> the headers that start there
    for (const TPivotHeaderCell& c : r.RowHeaders())
        rowHeadersAt[c.Line].append(&c);
    auto writeColumnHeaders = [&] {
        for (int level = 0; level < top; ++level) {
            series.NextRow();
            for (const TPivotHeaderCell& c : r.ColumnHeaders())
                if (c.Level == level)
                    series.WriteText(left + c.Line, c.Text, c.Kind != hkValue ? TXlsStyle::Bold : TXlsStyle::Normal);
        }
    };
    writeColumnHeaders();
    for (int row = 0; row < r.RowCount(); ++row) {
        const TXlsSheetSeries::TRow at = series.NextRow();
        if (at.Row == 0 && row > 0) {
            // A further sheet of rows: its column headers first.
            for (int level = 0; level < top; ++level) {
                for (const TPivotHeaderCell& c : r.ColumnHeaders())
                    if (c.Level == level)
                        series.WriteText(left + c.Line, c.Text,
                                         c.Kind != hkValue ? TXlsStyle::Bold : TXlsStyle::Normal);
                series.NextRow();
            }
            // The outer row headers that began on the sheet before, again.
            for (const TPivotHeaderCell& c : r.RowHeaders())
                if (c.Line < row && row < c.Line + c.LineSpan)
                    series.WriteText(c.Level, c.Text, c.Kind != hkValue ? TXlsStyle::Bold : TXlsStyle::Normal);
        }
        for (const TPivotHeaderCell* c : rowHeadersAt.value(row))
            series.WriteText(c->Level, c->Text, c->Kind != hkValue ? TXlsStyle::Bold : TXlsStyle::Normal);
        for (int col = 0; col < r.ColumnCount(); ++col) {
            const TPivotCell cell = r.Cell(row, col);
            if (cell.Value)
                for (const TXlsSheetSeries::TCell& place : series.Cells(left + col))
                    place.Sheet->WriteNumber(place.Row, place.Col, *cell.Value,
                                             cell.IsTotal ? TXlsStyle::Bold : TXlsStyle::Normal);
        }
    }
    WarnCutTexts(series, path);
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
    // The rows as the tree shows them: children only below expanded nodes,
    // walked with a stack of its own (a chain may be thousands deep).
    struct TLevel
    {
        QModelIndex Parent;
        int Next;
    };
    std::vector<TLevel> stack{{QModelIndex(), 0}};
    while (!stack.empty()) {
        TLevel& at = stack.back();
        if (at.Next >= model->rowCount(at.Parent)) {
            stack.pop_back();
            continue;
        }
        const int r = at.Next++;
        const QModelIndex parent = at.Parent;
        const int level = int(stack.size()) - 1;
        const QModelIndex index = model->index(r, 0, parent);
        for (int i = 0; i < columns.size(); ++i) {
            const QModelIndex cell = model->index(r, columns[i], parent);
            const bool right = cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
            table.Cells.append({row, i, 1, 1, cell.data().toString(), false, right, QColor(),
                                i == 0 ? level * tree->indentation() : 0});
        }
        ++row;
        if (tree->isExpanded(index))
            stack.push_back({index, 0}); // invalidates at: read before
    }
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
    QList<int> columns;
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = tree->header()->logicalIndex(v);
        if (!tree->isColumnHidden(c))
            columns << c;
    }
    QStringList captions;
    QList<int> widths;
    for (int c : columns) {
        captions << model->headerData(c, Qt::Horizontal).toString();
        widths << tree->columnWidth(c);
    }
    // Rows and columns past one sheet continue on further ones; the first
    // column (the tree's) is repeated on the sheets beside.
    TXlsWorkbook book;
    TXlsSheetSeries series(book, QStringLiteral("Sheet1"), captions, widths, columns.size() > 0 ? 1 : 0);
    for (int node : model->NodesInTreeOrder()) {
        series.NextRow();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model->Value(node, columns[i]);
            if (i == 0)
                series.WriteText(i, Indent(model->LevelOf(node)) + model->Text(node, columns[i]));
            else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
                     value.typeId() == QMetaType::Int)
                for (const TXlsSheetSeries::TCell& at : series.Cells(i))
                    at.Sheet->WriteNumber(at.Row, at.Col, value.toDouble());
            else
                series.WriteText(i, model->Text(node, columns[i]));
        }
    }
    WarnCutTexts(series, path);
    book.SaveToFile(path);
}
