/*
 * Wraps the table printer for views and runs a modal print preview that paints through a caller's
 * function.
 */
#include "platform/dataviews/ViewPrintout.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

TPrintResult PaintTable(QPrinter& printer, const TPrintTable& table, bool fit)
{
    return PrintTable(printer, table, TPrintOptions{fit, DefaultPrintFont()});
}

void ShowPrintPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog preview(&printer);
    // Capturing paint by reference holds because exec blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    preview.exec();
}
