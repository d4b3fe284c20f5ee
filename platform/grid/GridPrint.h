#pragma once

// Printing a grid: a report link renders the active table view of a grid to
// pages (column headers on every page, the rows with their preview lines,
// the footer row after the last row, the filter bar when the view is
// filtered), through QPrinter to a printer, the modal preview or a PDF file.

#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/ui/UiTypes.h"

class QPagedPaintDevice;
class QPrinter;
class TcxGrid;
class TcxGridTableView;

// A Windows paper code (DMPAPER_...) as a page size; an unknown code is A4.
QPageSize PageSizeOfPaper(int dmPaper);

// A PDF file printed by render, which sets up the page, paints and answers
// the number of pages: written beside the target and renamed over it only
// when complete, so a failure leaves the target as it was. Raises Exception
// naming the path when the file cannot be written.
int PrintPdfFile(const QString& path, const std::function<int(QPrinter&)>& render);

using TdxPrinterOrientation = TPrinterOrientation;

enum TdxScaleMode
{
    smAdjust, // the grid's own size; wide grids continue on further pages
    smFit     // scaled down so every column fits the page's width
};

class TdxGridReportLink
{
public:
    explicit TdxGridReportLink(TcxGrid* grid) : FGrid(grid) {}

    struct
    {
        bool UseNativeStyles = false;
    } OptionsFormatting;
    struct
    {
        bool FilterBar = false;
        bool Footers = true;
        bool Caption = true;
    } OptionsView;
    struct
    {
        int DMPaper = 9;
        TdxPrinterOrientation Orientation = poPortrait;
        TdxScaleMode ScaleMode = smAdjust;
    } PrinterPage;
    QString ReportTitle;

    // Gives the printer the page size and orientation of PrinterPage.
    void ApplyToPrintDevice(QPrinter& printer) const;
    // Renders every page on a device that has begun nothing yet; answers the
    // number of pages. Raises Exception when the device cannot be painted on.
    int RenderPages(QPagedPaintDevice& device) const;
    // The modal preview, from which the user prints.
    void Preview(bool modal = true);
    // Prints to a PDF file: written beside the target and renamed over it
    // only when complete. Raises Exception naming the path on failure.
    int PrintToPdf(const QString& path);

private:
    TcxGridTableView* View() const;
    QPointer<TcxGrid> FGrid;
};
