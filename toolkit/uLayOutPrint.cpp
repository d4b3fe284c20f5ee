/*
 * Runs print jobs on a given printer, a PDF file or a preview, and asks for the xls file name that
 * the save actions use. Each print path sets paper size and orientation through SetPrinterPaper
 * before Paint draws.
 */
#include "toolkit/uLayOutPrint.h"

#include "platform/dataviews/ViewPrintout.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridPrint.h"
#include "platform/print/PdfFile.h"

#include <QFileDialog>
#include <QPrinter>

TPrintResult TevPrintJob::PrintTo(QPrinter& printer) const
{
    SetPrinterPaper(printer, PaperSize, Has(PrintStyles, psLandScape));
    return Paint(printer);
}

TPrintResult TevPrintJob::PrintToPdf(const QString& path) const
{
    TPrintResult result;
    // PrintPdfFile drives the printer; the callback keeps the whole result and hands back its page
    // count.
    PrintPdfFile(path, [this, &result](QPrinter& printer) {
        result = PrintTo(printer);
        return result.Pages;
    });
    return result;
}

void TevPrintJob::Preview() const
{
    QPrinter printer(QPrinter::HighResolution);
    SetPrinterPaper(printer, PaperSize, Has(PrintStyles, psLandScape));
    // The preview discards Paint's result; only PrintTo and PrintToPdf return it.
    ShowPrintPreview(printer, [this](QPrinter& target) { Paint(target); });
}

QString WithXlsExtension(const QString& fileName)
{
    return ChangeFileExt(fileName, QStringLiteral("xls"));
}

QString AskXlsFileName()
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setNameFilter(QStringLiteral("xls files (*.xls)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Only the first selected file is used, and its extension is forced to xls even when another
    // was typed.
    return WithXlsExtension(dialog.selectedFiles().first());
}
