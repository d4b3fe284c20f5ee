#pragma once

// The toolkit's print action and the print and save steps its views share.

#include "toolkit/uLayOut.h"

#include <QFlags>
#include <functional>

class QPrinter;
class QWidget;

enum TevPrintStyle
{
    psLandScape = 0x1,
    psBestFit = 0x2,
    psFit = 0x4
};
Q_DECLARE_FLAGS(TevPrintStyles, TevPrintStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TevPrintStyles)
inline bool Has(TevPrintStyles styles, TevPrintStyle style)
{
    return styles.testFlag(style);
}

// A print action remembers the paper (a Windows paper code: 9 is A4) and
// how to lay the printout on it.
class TevPrintAction : public TevAction
{
    Q_OBJECT
public:
    using TevAction::TevAction;
    int PaperSize = 9;
    TevPrintStyles PrintStyles;
};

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
