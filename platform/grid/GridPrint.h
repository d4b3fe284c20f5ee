#pragma once

// Printing a grid: a report link renders the active table view of a grid to
// pages through the table printer (column headers on every page, the rows
// with their preview lines, the footer row after the last row, the filter
// bar when the view is filtered), to a printer, the modal preview or a PDF.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/print/PrintTypes.h"
#include "platform/ui/UiTypes.h"

class QPagedPaintDevice;
class QPrinter;
class TcxGrid;
class TcxGridTableView;

using TdxPrinterOrientation = TPrinterOrientation;

enum TdxScaleMode
{
    smAdjust, // the grid's own size; wide grids continue on further pages across
    smFit     // scaled down so the columns fit the page's width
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
    // What the last rendering still had to cut (a word wider than the
    // page), one line each; the pages mark it.
    QStringList Cuts;

    // Gives the printer the page size and orientation of PrinterPage.
    void ApplyToPrintDevice(QPrinter& printer) const;
    // Renders every page on a device that has begun nothing yet through the
    // table printer; answers the number of pages. Raises Exception when the
    // device cannot be painted on.
    int RenderPages(QPagedPaintDevice& device);
    // The modal preview, from which the user prints.
    void Preview(bool modal = true);
    // Prints to a PDF file: written beside the target and renamed over it
    // only when complete. Raises Exception naming the path on failure.
    int PrintToPdf(const QString& path);

private:
    TcxGridTableView* View() const;
    QPointer<TcxGrid> FGrid;
};
