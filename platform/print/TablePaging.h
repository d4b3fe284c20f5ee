#pragma once

#include <QList>

// Which rows and columns of a printed table go on which page, and where a
// row taller than the room left continues. Pure: the painter measures, these
// decide, and the tests give them tables of cases.

// The columns of one page across: [First, First + Count) of the columns
// after the repeated leading ones.
struct TColumnSpan
{
    int First = 0;
    int Count = 0;
    friend bool operator==(const TColumnSpan&, const TColumnSpan&) = default;
};

// The columns after the first `repeated` ones (printed on every page across)
// in pages across of at most `pageWidth`, as spreadsheet programs print: each
// page takes as many whole columns as fit beside the repeated ones; a column
// wider than that takes a page of its own. There is always one page across,
// an empty one when there are no columns past the repeated.
QList<TColumnSpan> PageColumns(const QList<double>& widths, int repeated, double pageWidth);

// A row down the page: how many lines its tallest cell has, and whether it
// must not end a page (a group row goes with its first row).
struct TRowSpec
{
    int Lines = 1;
    bool KeepWithNext = false;
};

// A part of a row on one page: its lines [FirstLine, FirstLine + Lines).
struct TRowPiece
{
    int Row = 0;
    int FirstLine = 0;
    int Lines = 0;
    friend bool operator==(const TRowPiece&, const TRowPiece&) = default;
};

// A row is pad + Lines * line + pad high; each piece of a split row is too.
struct TRowMetrics
{
    double Line = 1;
    double Pad = 0;
    double Height(int lines) const { return lines * Line + 2 * Pad; }
};

// The rows in pages down: the first page has firstRoom, every further page
// room. A row that fits a page but not the rest of this one starts the next
// page; a row taller than a whole page starts where it is and continues on
// the next pages, split between lines; a row kept with the next starts the
// next page when the next row's first line would not follow it. A page
// always takes at least one line, so the walk ends even on a page too small.
QList<QList<TRowPiece>> PageRows(const QList<TRowSpec>& rows, const TRowMetrics& metrics, double firstRoom,
                                 double room);
