#pragma once

// The toolkit's print action and the print and save steps its views share.

#include "toolkit/uLayOut.h"
#include "toolkit/uLayOutGrid.h"

#include <functional>

class QPrinter;
class QWidget;

// The print styles and the print action are the grid's.
inline bool Has(TevPrintStyles styles, TevPrintStyle style)
{
    return styles.Contains(style);
}

// A print run of a view: the printer set up from paper and styles, then
// paint draws on it. Preview shows it modally; a test or a tool gives a
// printer of its own (a PDF file) instead.
struct TevPrintJob
{
    int PaperSize = 9;
    TevPrintStyles PrintStyles;
    std::function<void(QPrinter&)> Paint;

    void Preview() const;
    void PrintTo(QPrinter& printer) const;
};

// The save dialog of the views' xls actions (no owner): default suffix xls,
// filter "xls files (*.xls)". Answers the chosen file with its extension
// made ".xls", or empty when the operator cancels.
QString AskXlsFileName();
// The file name with its extension made ".xls" (report.txt -> report.xls).
QString WithXlsExtension(const QString& fileName);
