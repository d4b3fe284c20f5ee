#include "toolkit/uLayOutPrint.h"

#include "platform/dataviews/ViewPrintout.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridPrint.h"

#include <QFileDialog>
#include <QPrinter>

void TevPrintJob::PrintTo(QPrinter& printer) const
{
    SetPrinterPaper(printer, PaperSize, Has(PrintStyles, psLandScape));
    Paint(printer);
}

void TevPrintJob::PrintToPdf(const QString& path) const
{
    PrintPdfFile(path, [this](QPrinter& printer) {
        PrintTo(printer);
        return 0; // a job's painting does not count its pages
    });
}

void TevPrintJob::Preview() const
{
    QPrinter printer(QPrinter::HighResolution);
    SetPrinterPaper(printer, PaperSize, Has(PrintStyles, psLandScape));
    ShowPrintPreview(printer, Paint);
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
    return WithXlsExtension(dialog.selectedFiles().first());
}
