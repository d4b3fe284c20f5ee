/*
 * Splits a wide table into pages of columns and a tall one into pages of row pieces. PageColumns
 * repeats the first columns on every page and fills the rest greedily. PageRows fills each page's
 * height budget and splits a row's lines across pages when it must.
 */
#include "platform/print/TablePaging.h"

#include <algorithm>
#include <cmath>

QList<TColumnSpan> PageColumns(const QList<double>& widths, int repeated, double pageWidth)
{
    // The clamp keeps a negative or too-large count within the column list.
    repeated = std::clamp(repeated, 0, int(widths.size()));
    double fixed = 0;
    for (int column = 0; column < repeated; ++column)
        fixed += widths[column];
    const double room = pageWidth - fixed;
    QList<TColumnSpan> pages;
    TColumnSpan page{repeated, 0};
    double used = 0;
    for (int column = repeated; column < widths.size(); ++column) {
        // page.Count > 0 gives a column wider than the room a page of its own instead of an empty
        // page. With room 100 and widths 60 and 50, the second column starts a new page. The 0.01
        // absorbs rounding.
        if (page.Count > 0 && used + widths[column] > room + 0.01) {
            pages.append(page);
            page = TColumnSpan{column, 0};
            used = 0;
        }
        ++page.Count;
        used += widths[column];
    }
    // Always appended, so a table with only repeated columns still gets one page with Count 0.
    pages.append(page);
    return pages;
}

QList<QList<TRowPiece>> PageRows(const QList<TRowSpec>& rows, const TRowMetrics& metrics, double firstRoom, double room)
{
    QList<QList<TRowPiece>> pages(1);
    double free = firstRoom;
    auto newPage = [&] {
        pages.append(QList<TRowPiece>());
        free = room;
    };
    // Lines of a piece that fit in what is left of the page (at least one
    // on an empty page).
    auto linesThatFit = [&](int wanted) {
        const int fit = int(std::floor((free - 2 * metrics.Pad) / metrics.Line + 1e-6));
        // At least one line on an empty page, so a page is never left without progress.
        return std::min(wanted, pages.last().isEmpty() ? std::max(1, fit) : std::max(0, fit));
    };
    for (int row = 0; row < rows.size(); ++row) {
        const int lines = std::max(1, rows[row].Lines);
        const double height = metrics.Height(lines);
        double need = height;
        // Room is reserved for one line of the next row, so this row does not end a page alone.
        if (rows[row].KeepWithNext && row + 1 < rows.size())
            need += metrics.Height(1);
        const bool fitsAPage = height <= room + 0.01;
        // Breaks before the row when it fits a page whole, when nothing fits here, or when it must
        // stay with the next row. Otherwise a tall row starts here and splits.
        if (!pages.last().isEmpty() && (need > free + 0.01) &&
            (fitsAPage || linesThatFit(lines) == 0 || rows[row].KeepWithNext))
            newPage();
        int first = 0;
        while (first < lines) {
            const int take = linesThatFit(lines - first);
            // Happens only on a page that already holds pieces.
            if (take == 0) {
                newPage();
                continue;
            }
            pages.last().append(TRowPiece{row, first, take});
            free -= metrics.Height(take);
            first += take;
            if (first < lines)
                newPage();
        }
    }
    return pages;
}
