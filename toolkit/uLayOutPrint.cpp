#include "toolkit/uLayOutPrint.h"

#include "platform/dataviews/ViewPrintout.h"
#include "platform/ui/GridPrint.h"

#include <QFileDialog>
#include <QFileInfo>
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
    const QFileInfo info(fileName);
    const QString base = info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".xls");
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
