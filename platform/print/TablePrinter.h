#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// A view as the table printer prints it: a table of texts, the first
// HeaderRows rows repeated atop every page down, the first HeaderColumns
// columns at the left of every page across. The grid, pivot grid and tree
// list each describe themselves this way and print through PrintTable.
struct TPrintCell
{
    TPrintCell(int row = 0, int column = 0, int rows = 1, int columns = 1, QString text = {}, bool bold = false,
               bool rightAligned = false, QColor background = {}, int indent = 0)
        : Row(row), Column(column), Rows(rows), Columns(columns), Text(std::move(text)), Bold(bold),
          RightAligned(rightAligned), Background(background), Indent(indent)
    {}

    int Row = 0, Column = 0, Rows = 1, Columns = 1;
    QString Text;
    bool Bold = false;
    bool RightAligned = false;
    QColor Background; // invalid: none
    int Indent = 0;    // pixels before the text
    bool Centered = false;
    QColor Color; // of the text; invalid: black
};

struct TPrintTable
{
    QList<int> ColumnWidths; // the view's widths in pixels at 96 dpi: the least a column gets
    int RowCount = 0;
    int HeaderRows = 0;
    int HeaderColumns = 0;
    QList<TPrintCell> Cells;
    QList<bool> KeepWithNext; // by row (missing: false): the row never ends a page
    QString Title;            // above the table on the first page, when not empty
    QString PageNote;         // at the foot of every page (a filter), when not empty
};

struct TPrintOptions
{
    bool Fit = false; // scaled down so the columns fit the page's width
    QFont Font;       // the print font; its pixel size counts at 96 dpi
};

// The print font when a view gives none: the application's, 13 pixels.
QFont DefaultPrintFont();

struct TPrintResult
{
    int Pages = 0;
    QStringList Cuts; // what is still cut (a word wider than the page), one line each
};

// Prints the table on the device's pages (the device has begun nothing yet).
// Column widths are measured in the print font (a column as wide as its
// widest line, at least the view's width, at most the page's); columns that
// do not fit continue on further pages across; a row taller than the rest
// of a page continues on the next; a cell spanning rows or columns is drawn
// on every page it covers. What is still cut is marked on the page and
// listed. Raises Exception when the device cannot be painted on.
TPrintResult PrintTable(QPagedPaintDevice& device, const TPrintTable& table, const TPrintOptions& options);
