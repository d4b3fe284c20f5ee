/*
 * Lays out a TPrintTable in 96-dpi layout units and paints it onto the pages of a paged device.
 * TTableLayout shapes every cell's text once, cached per text and weight, and from those widths
 * gives each column's natural width and each cell's wrapped lines. PrintTable bounds and
 * optionally scales the widths, wraps the cells, derives each row's line count (spanning cells
 * included) and hands rows and columns to PageRows and PageColumns. It then walks every page
 * across and, within it, every page down, filling the shared left and placed arrays before
 * drawCell paints each cell from them and records what is still cut.
 */
#include "platform/print/TablePrinter.h"

#include "platform/print/CutMark.h"
#include "platform/print/TablePaging.h"
#include "platform/rtl/Exceptions.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Layout unit: 96 per inch; the painter's scale is the device's dpi divided by this.
constexpr double LayoutDpi = 96.0;
// Space between a cell's frame and its text on each side, in layout units; also the row padding of
// TRowMetrics.
constexpr double Pad = 3;
const QColor FrameColor(128, 128, 128);

// Text is measured on a 96-dpi device, the unit the layout works in.
const QImage& MeasureDevice()
{
    // Built once on first use; 96 dpi is about 3779.5 dots per meter, stored as 3780.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
        return image;
    }();
    return device;
}

// A cell's text broken into the lines it prints as.
struct TLine
{
    // Start and Length index the cell's own Text: Wrap replaces each newline with one separator
    // character, so offsets stay the same.
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool Cut = false; // wider than its box (a single word wider than the page)
    double Width = 0; // printed width
};

// Measures a table's texts in the print font; holds a reference to the table, which must outlive
// it.
class TTableLayout
{
public:
    TTableLayout(const TPrintTable& table, const TPrintOptions& options)
        : FTable(table), FFont(options.Font), FBold(options.Font), FMetrics(FFont, &MeasureDevice()),
          FBoldMetrics(FBold, &MeasureDevice())
    {
        // FBoldMetrics was built in the initializer list before the bold flag was set, so it is
        // rebuilt here.
        FBold.setBold(true);
        FBoldMetrics = QFontMetricsF(FBold, &MeasureDevice());
        // One line pitch for both weights keeps the lines of regular and bold cells on the same
        // rows.
        FLine = std::max(FMetrics.lineSpacing(), FBoldMetrics.lineSpacing());
        // Each text measured once: the widths and the wrapping both need it,
        // and shaping is most of the time a printout takes.
        // A column's texts often repeat (units, kinds, dates): each distinct
        // one is shaped once.
        QHash<QString, double> known[2];
        // Bold and regular widths of the same text differ, hence a cache per weight: known[1] for
        // bold, known[0] for regular.
        auto advance = [&](const QString& text, bool bold) {
            QHash<QString, double>& cache = known[bold ? 1 : 0];
            const auto found = cache.constFind(text);
            if (found != cache.constEnd())
                return *found;
            const double width = (bold ? FBoldMetrics : FMetrics).horizontalAdvance(text);
            cache.insert(text, width);
            return width;
        };
        // Entries start at zero, so the max below yields the widest line; for "ab\nabcdef" it is
        // the width of "abcdef".
        FAdvance.resize(table.Cells.size());
        for (qsizetype index = 0; index < table.Cells.size(); ++index) {
            const TPrintCell& cell = table.Cells[index];
            if (!cell.Text.contains(u'\n'))
                FAdvance[index] = advance(cell.Text, cell.Bold);
            else
                for (const QString& line : cell.Text.split(u'\n'))
                    FAdvance[index] = std::max(FAdvance[index], advance(line, cell.Bold));
        }
    }

    const QFont& Font(bool bold) const { return bold ? FBold : FFont; }
    const QFontMetricsF& Metrics(bool bold) const { return bold ? FBoldMetrics : FMetrics; }
    double Line() const { return FLine; }

    // The widest line of every column's own cells, at least the view's width.
    QList<double> NaturalWidths() const
    {
        // Each column starts at the view's width, raised to 1 when that is zero or negative.
        QList<double> widths(FTable.ColumnWidths.size());
        for (qsizetype column = 0; column < widths.size(); ++column)
            widths[column] = std::max(1, FTable.ColumnWidths[column]);
        for (qsizetype index = 0; index < FTable.Cells.size(); ++index) {
            const TPrintCell& cell = FTable.Cells[index];
            // Only cells in one column within the table count here; spanning cells are handled
            // after, against these widths.
            if (cell.Columns != 1 || cell.Column < 0 || cell.Column >= widths.size())
                continue;
            // Text width rounded up plus indent, padding on both sides and 2 more: an advance of
            // 40.3 with no indent gives 41 + 0 + 6 + 2 = 49.
            widths[cell.Column] = std::max(widths[cell.Column], std::ceil(FAdvance[index]) + cell.Indent + 2 * Pad + 2);
        }
        // A cell across columns (a group row) widens the last of them when
        // its own text needs more than they give.
        for (qsizetype index = 0; index < FTable.Cells.size(); ++index) {
            const TPrintCell& cell = FTable.Cells[index];
            // The span is clipped to the table: a cell at column 2 across 3 columns of 4 ends at
            // column 3.
            const int last = std::min(int(widths.size()), cell.Column + cell.Columns) - 1;
            // Multi-line texts of spanning cells never widen columns.
            if (cell.Columns <= 1 || cell.Column < 0 || last < cell.Column || cell.Text.contains(u'\n'))
                continue;
            double have = 0;
            for (int column = cell.Column; column <= last; ++column)
                have += widths[column];
            const double need = std::ceil(FAdvance[index]) + cell.Indent + 2 * Pad + 2;
            // With 100 across its columns and 130 needed, the last one grows by 30; later spanning
            // cells then see that width.
            if (need > have)
                widths[last] += need - have;
        }
        return widths;
    }

    // The text's lines in a box of that inner width.
    QList<TLine> Wrap(qsizetype index, double width) const
    {
        // Fast path: a single-line text that fits is one whole line, with no text layout shaped.
        const TPrintCell& cell = FTable.Cells[index];
        const QFontMetricsF& metrics = cell.Bold ? FBoldMetrics : FMetrics;
        if (FAdvance[index] <= width && !cell.Text.contains(u'\n'))
            return {TLine{0, cell.Text.size(), false, FAdvance[index]}};
        QString text = cell.Text;
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, Font(cell.Bold), &MeasureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QList<TLine> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A word longer than the width cannot break, so the line runs past it; the check below
            // marks such a line Cut, with half a unit of slack for rounding.
            line.setLineWidth(width);
            qsizetype length = line.textLength();
            // The separator or spaces that end a line are not printed.
            while (length > 0 && (text[line.textStart() + length - 1].isSpace()))
                --length;
            // Measured with the same metrics drawCell places text by, so Width matches what is
            // drawn.
            const double advance = metrics.horizontalAdvance(cell.Text.mid(line.textStart(), length));
            lines.append(TLine{line.textStart(), length, advance > width + 0.5, advance});
        }
        layout.endLayout();
        // Every wrapped cell keeps at least one line.
        if (lines.isEmpty())
            lines.append(TLine{});
        return lines;
    }

private:
    const TPrintTable& FTable;
    QFont FFont, FBold;
    QFontMetricsF FMetrics, FBoldMetrics;
    double FLine = 0;
    QList<double> FAdvance; // by cell: its widest line
};

// Where each table row sits on the page being drawn; refilled for every page and read by drawCell.
struct TPlacedRows
{
    QList<double> Top;    // by row: top on this page, or negative when not on it
    QList<double> Height; // by row
    // By row: the lines of that row printed on this page; header rows always take all of theirs.
    QList<TRowPiece> Piece;
};

} // namespace

QFont DefaultPrintFont()
{
    QFont font = QGuiApplication::font();
    // Pixel size counts at 96 dpi, the layout unit.
    font.setPixelSize(13);
    return font;
}

TPrintResult PrintTable(QPagedPaintDevice& device, const TPrintTable& table, const TPrintOptions& options)
{
    const TTableLayout layout(table, options);
    const int columnCount = int(table.ColumnWidths.size());
    const int rowCount = table.RowCount;
    // Out-of-range header counts are clamped to [0, RowCount].
    const int headerRows = std::clamp(table.HeaderRows, 0, rowCount);

    const int dpi = device.logicalDpiX();
    const QRect paint = device.pageLayout().paintRectPixels(dpi);
    // Page size in layout units: a 600-dpi device gives scale 6.25, and a paint rect 4800 pixels
    // wide is 768 units.
    double scale = dpi / LayoutDpi;
    double pageWidth = paint.width() / scale;
    double pageHeight = paint.height() / scale;

    // No column wider than the page: the leading ones take at most a third
    // each, the others (wrapping their text) at most 60 % of what the leading
    // ones leave, so a long text prints beside its neighbours.
    QList<double> widths = layout.NaturalWidths();
    double fixed = 0;
    // Leading columns get at most a third of the page each; their sum is the width taken before
    // the others.
    for (int column = 0; column < std::min(table.HeaderColumns, columnCount); ++column) {
        widths[column] = std::min(widths[column], pageWidth / 3);
        fixed += widths[column];
    }
    // With a page of 768 and 200 taken by leading columns, the others may reach max(256, 0.6 *
    // 568) = 340.8; with 700 taken, 256.
    for (int column = std::max(0, table.HeaderColumns); column < columnCount; ++column)
        widths[column] = std::min(widths[column], std::max(pageWidth / 3, 0.6 * (pageWidth - fixed)));
    // Fitted: the whole width scaled down to the page's.
    double total = 0;
    for (double width : widths)
        total += width;
    // With 1000 of columns on a 768-wide page, shrink is 0.768; the scale shrinks by it and the
    // page grows to 1000 units wide, and taller in the same ratio, so more rows fit.
    if (options.Fit && total > pageWidth) {
        const double shrink = pageWidth / total;
        scale *= shrink;
        pageWidth /= shrink;
        pageHeight /= shrink;
    }

    // Every cell's lines, and every row's line count from its own cells.
    auto spanWidth = [&](const TPrintCell& cell) {
        double width = 0;
        for (int column = cell.Column; column < std::min(columnCount, cell.Column + cell.Columns); ++column)
            width += widths[column];
        return width;
    };
    QList<QList<TLine>> lines(table.Cells.size());
    QList<int> rowLines(rowCount, 1);
    QList<QList<int>> cellsByRow(rowCount);
    QList<int> tallCells; // spanning rows: looked at on every page
    for (qsizetype index = 0; index < table.Cells.size(); ++index) {
        const TPrintCell& cell = table.Cells[index];
        // Cells outside the table get no lines and are never drawn: they join neither cellsByRow
        // nor tallCells.
        if (cell.Row < 0 || cell.Row >= rowCount || cell.Column < 0 || cell.Column >= columnCount)
            continue;
        // Inner width kept at least 1, so Wrap never gets zero or a negative width.
        lines[index] = layout.Wrap(index, std::max(1.0, spanWidth(cell) - 2 * Pad - cell.Indent));
        // A cell spanning rows does not size its first row here; the loop below spreads its need
        // onto its last row.
        if (cell.Rows > 1)
            tallCells.append(int(index));
        else {
            cellsByRow[cell.Row].append(int(index));
            rowLines[cell.Row] = std::max(rowLines[cell.Row], int(lines[index].size()));
        }
    }
    const TRowMetrics metrics{layout.Line(), Pad};
    // A cell across rows (a pivot's outer label) makes the last of its rows
    // taller when its rows together are too low for its lines.
    for (int index : tallCells) {
        const TPrintCell& cell = table.Cells[index];
        const int last = std::min(rowCount, cell.Row + cell.Rows) - 1;
        double have = 0;
        for (int row = cell.Row; row <= last; ++row)
            have += metrics.Height(rowLines[row]);
        const double need = metrics.Height(int(lines[index].size()));
        if (need > have + 0.01)
            rowLines[last] += int(std::ceil((need - have) / metrics.Line - 1e-6));
    }
    // Header rows repeat on every page, so their height comes off each page's room.
    double headerHeight = 0;
    for (int row = 0; row < headerRows; ++row)
        headerHeight += metrics.Height(rowLines[row]);
    // The title is as high as two one-line rows, on the first page only.
    const double titleHeight = table.Title.isEmpty() ? 0 : 2 * metrics.Height(1);
    const double noteHeight = table.PageNote.isEmpty() ? 0 : metrics.Height(1);
    QList<TRowSpec> bodyRows;
    for (int row = headerRows; row < rowCount; ++row)
        bodyRows.append(TRowSpec{rowLines[row], table.KeepWithNext.value(row, false)});
    // PageRows sees only the body rows and numbers them from 0; the first page also loses the
    // title's height.
    const double room = pageHeight - headerHeight - noteHeight;
    const auto rowPages = PageRows(bodyRows, metrics, room - titleHeight, room);
    const auto columnPages = PageColumns(widths, table.HeaderColumns, pageWidth);

    QPainter painter;
    // The painter opens the first page, so newPage is called only before later pages.
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("The printer could not start a page"));
    TPrintResult result;
    // By column: its left edge on the current page across, or -1 when it is not on it.
    QList<double> left(columnCount, -1);
    TPlacedRows placed{QList<double>(rowCount, -1), QList<double>(rowCount, 0), QList<TRowPiece>(rowCount)};

    // Paints one cell on the current page from left and placed; a cell spanning rows or columns is
    // drawn over the part of it on this page.
    auto drawCell = [&](int index) {
        const TPrintCell& cell = table.Cells[index];
        double x0 = -1, x1 = -1, y0 = -1, y1 = -1;
        for (int column = cell.Column; column < std::min(columnCount, cell.Column + cell.Columns); ++column)
            if (left[column] >= 0) {
                x0 = x0 < 0 ? left[column] : std::min(x0, left[column]);
                x1 = std::max(x1, left[column] + widths[column]);
            }
        for (int row = cell.Row; row < std::min(rowCount, cell.Row + cell.Rows); ++row)
            if (placed.Top[row] >= 0) {
                y0 = y0 < 0 ? placed.Top[row] : std::min(y0, placed.Top[row]);
                y1 = std::max(y1, placed.Top[row] + placed.Height[row]);
            }
        // No covered column or row on this page: nothing is drawn.
        if (x0 < 0 || y0 < 0)
            return;
        const QRectF box(x0, y0, x1 - x0, y1 - y0);
        if (cell.Background.isValid())
            painter.fillRect(box, cell.Background);
        // Width 0 is a cosmetic pen, one device pixel thick whatever the scale.
        painter.setPen(QPen(FrameColor, 0));
        painter.drawRect(box);
        painter.setFont(layout.Font(cell.Bold));
        painter.setPen(cell.Color.isValid() ? cell.Color : QColor(Qt::black));
        const QList<TLine>& cellLines = lines[index];
        int first = 0, count = int(cellLines.size());
        if (cell.Rows == 1) {
            const TRowPiece& piece = placed.Piece[cell.Row];
            first = piece.FirstLine;
            count = std::clamp(int(cellLines.size()) - first, 0, piece.Lines);
        }
        const int align = cell.RightAligned ? Qt::AlignRight : cell.Centered ? Qt::AlignHCenter : Qt::AlignLeft;
        const QRectF inner = box.adjusted(Pad + cell.Indent, Pad, -Pad, -Pad);
        // A single line sits in the middle of a taller box, as on screen.
        double y = inner.top();
        if (cellLines.size() == 1 && cell.Rows == 1 && placed.Piece[cell.Row].Lines == 1)
            y = inner.top() + (inner.height() - layout.Line()) / 2;
        bool cut = false;
        bool spanCut = false;
        // A cell spanning rows prints from its first line on every page it covers, clipped to its
        // box there.
        if (cell.Rows > 1) {
            painter.save();
            painter.setClipRect(box); // on every page it covers, in what it covers there
            // A page break inside its rows can leave too little of it here.
            spanCut = count > int(std::floor(inner.height() / layout.Line() + 1e-6));
        }
        for (int line = first; line < first + count; ++line) {
            const TLine& part = cellLines[line];
            const QRectF lineBox(inner.left(), y, inner.width(), layout.Line());
            // A cut line is drawn into its box, clipped to the cell's frame.
            if (part.Cut) {
                painter.save();
                painter.setClipRect(box);
                painter.drawText(lineBox, align | Qt::AlignTop | Qt::TextSingleLine,
                                 cell.Text.mid(part.Start, part.Length));
                painter.restore();
                cut = true;
            } else {
                // Placed from its measured width: drawing into a box would
                // lay the text out once more, the most of a printout's time.
                const double x = align == Qt::AlignRight     ? inner.right() - part.Width
                                 : align == Qt::AlignHCenter ? inner.left() + (inner.width() - part.Width) / 2
                                                             : inner.left();
                // Baseline: the line's top plus the ascent of the cell's font.
                painter.drawText(QPointF(x, y + layout.Metrics(cell.Bold).ascent()),
                                 cell.Text.mid(part.Start, part.Length));
            }
            y += layout.Line();
        }
        if (cell.Rows > 1)
            painter.restore();
        if (cut || spanCut) {
            DrawCutMark(painter, box, LayoutDpi / dpi); // the painter is scaled from 96 dpi
            // result.Pages already counts this page, so it is the page's number from 1; rows and
            // columns are numbered from 1 and the text shortened to 40 characters.
            result.Cuts.append(QStringLiteral("page %1, row %2, column %3: \"%4\" %5 and is cut")
                                   .arg(result.Pages)
                                   .arg(cell.Row + 1)
                                   .arg(cell.Column + 1)
                                   .arg(cell.Text.simplified().left(40),
                                        cut ? QStringLiteral("is wider than the page")
                                            : QStringLiteral("is taller than its rows on this page")));
        }
    };

    // Only the first page printed gets the title and starts without newPage.
    bool firstPage = true;
    // Pages go down first: every page down of one span across, then the next span; two spans
    // across and three pages down print six pages, the first three for the first span.
    for (const TColumnSpan& across : columnPages) {
        std::fill(left.begin(), left.end(), -1.0);
        double x = 0;
        // Repeated columns from x = 0, then the span's columns after them; the increment runs
        // after ++column, so it adds the width of the column just placed.
        for (int column = 0; column < std::min(table.HeaderColumns, columnCount); ++column, x += widths[column - 1])
            left[column] = x;
        for (int column = across.First; column < across.First + across.Count; ++column, x += widths[column - 1])
            left[column] = x;
        // The page note's bar spans only the columns printed.
        const double usedWidth = x;
        for (const QList<TRowPiece>& down : rowPages) {
            if (!firstPage)
                device.newPage();
            ++result.Pages;
            // Reset per page: origin at the printable area's corner, layout units scaled to device
            // pixels.
            painter.resetTransform();
            painter.translate(paint.topLeft());
            painter.scale(scale, scale);
            double y = 0;
            if (firstPage && !table.Title.isEmpty()) {
                QFont font = layout.Font(true);
                // Title at 18/13 of the bold print font: 13 pixels become 18; a font sized in
                // points is scaled in points.
                if (font.pixelSize() > 0)
                    font.setPixelSize(font.pixelSize() * 18 / 13);
                else
                    font.setPointSizeF(font.pointSizeF() * 18 / 13);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(QRectF(0, 0, pageWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, table.Title);
                y += titleHeight;
            }
            firstPage = false;
            // Every row starts off the page; header rows, then this page's pieces, are stacked
            // from y.
            std::fill(placed.Top.begin(), placed.Top.end(), -1.0);
            for (int row = 0; row < headerRows; ++row) {
                placed.Top[row] = y;
                placed.Height[row] = metrics.Height(rowLines[row]);
                placed.Piece[row] = TRowPiece{row, 0, rowLines[row]};
                y += placed.Height[row];
            }
            for (const TRowPiece& piece : down) {
                // PageRows numbers body rows from 0.
                const int row = headerRows + piece.Row;
                placed.Top[row] = y;
                placed.Height[row] = metrics.Height(piece.Lines);
                placed.Piece[row] = TRowPiece{row, piece.FirstLine, piece.Lines};
                y += placed.Height[row];
            }
            for (int row = 0; row < headerRows; ++row)
                for (int index : cellsByRow[row])
                    drawCell(index);
            for (const TRowPiece& piece : down)
                for (int index : cellsByRow[headerRows + piece.Row])
                    drawCell(index);
            // Spanning cells are drawn last; drawCell skips those with no row or column here.
            for (int index : tallCells)
                drawCell(index);
            if (noteHeight > 0) {
                // At the foot of the room that was kept free of rows.
                const QRectF bar(0, pageHeight - noteHeight, usedWidth, noteHeight);
                painter.fillRect(bar, QColor(245, 245, 220));
                painter.setPen(QPen(FrameColor, 0));
                painter.drawRect(bar);
                painter.setFont(layout.Font(false));
                painter.setPen(Qt::black);
                painter.drawText(bar.adjusted(Pad, Pad, -Pad, -Pad), Qt::AlignLeft | Qt::AlignVCenter, table.PageNote);
            }
        }
    }
    // Ends painting on the device after its last page.
    painter.end();
    return result;
}
