#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QRectF;

// A view as the printer draws it: a table of texts with column widths, the
// first HeaderRows rows repeated atop every page.
struct TPrintCell
{
    int Row = 0, Column = 0, Rows = 1, Columns = 1;
    QString Text;
    bool Bold = false;
    bool RightAligned = false;
    QColor Background; // invalid: none
    int Indent = 0;    // pixels before the text
};

struct TPrintTable
{
    QList<int> ColumnWidths; // pixels at 96 dpi
    int RowCount = 0;
    int HeaderRows = 0;
    QList<TPrintCell> Cells;
    QString Title; // printed above the first page's table when not empty
};

// Draws the table over the printer's pages. Fit: scaled to the page's width
// (never enlarged); otherwise at its screen size, cut at the right edge.
void PaintTable(QPrinter& printer, const TPrintTable& table, bool fit);

// Windows paper codes (as the printer driver numbers them) to page sizes;
// an unknown code is A4.
void SetPrinterPaper(QPrinter& printer, int dmPaper, bool landscape);

// The modal preview of a printout; the operator prints from it.
void ShowPrintPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint);
