/*
 * Turns a report's page designs into prepared pages and sends them to PDF, a printer or the
 * preview window. PrepareReport runs the layout, repeating it when a text shows the page total,
 * and stores the pages and the list of cuts. ExportToPDF and Print call EnsurePrepared and then
 * draw each prepared page with DrawPreparedPage. Each page gets its own margin-free paper layout.
 */
#include "platform/report/frxReport.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include "platform/print/Fonts.h"
#include "platform/report/frxBands.h"
#include "platform/report/frxDataSet.h"
#include "platform/report/frxEngine.h"
#include "platform/report/frxPage.h"
#include "platform/report/frxPreview.h"
#include "platform/report/frxStyles.h"

namespace {

// Always uses portrait, because the prepared width and height already carry the orientation.
// ExactMatch keeps the size as given instead of snapping it to a near standard size, and the
// margins are zero because pages are drawn from the paper's corner.
QPageLayout LayoutOf(const TfrxPreparedPage& page)
{
    const QPageSize size(QSizeF(page.PaperWidth, page.PaperHeight), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

// Scans the text of every memo on every band, ignoring letter case, and stops at the first one
// that shows the total.
bool UsesTotalPages(const TfrxReport& report)
{
    for (const TfrxReportPage* page : report.Pages())
        for (const TfrxBand* band : page->Bands())
            for (const TfrxMemoView* memo : band->Objects())
                if (memo->Text.contains(QStringLiteral("[TotalPages#]"), Qt::CaseInsensitive))
                    return true;
    return false;
}

} // namespace

TfrxReport::TfrxReport(QObject* owner) : QObject(owner), FStyles(new TfrxStyles(this))
{
    RegisterFontSubstitutions();
}

TfrxReport::~TfrxReport() = default;

QList<TfrxReportPage*> TfrxReport::Pages() const
{
    return findChildren<TfrxReportPage*>(Qt::FindDirectChildrenOnly);
}

void TfrxReport::AddDataSet(TfrxDataSet* dataSet)
{
    // Null pointers and data sets already added are ignored. Stored as QPointer, a data set
    // deleted later reads as null and FindDataSet skips it.
    if (dataSet && !FDataSets.contains(dataSet))
        FDataSets.append(dataSet);
}

TfrxDataSet* TfrxReport::FindDataSet(const QString& userName) const
{
    for (const QPointer<TfrxDataSet>& dataSet : FDataSets)
        if (dataSet && dataSet->UserName.compare(userName, Qt::CaseInsensitive) == 0)
            return dataSet.data();
    for (const TfrxReportPage* page : Pages())
        for (const TfrxBand* band : page->Bands())
            if (auto* data = qobject_cast<const TfrxDataBand*>(band))
                if (data->DataSet && data->DataSet->UserName.compare(userName, Qt::CaseInsensitive) == 0)
                    return data->DataSet.data();
    return nullptr;
}

void TfrxReport::PrepareReport()
{
    // The state is cleared before layout, so a layout that throws leaves no stale pages and
    // FIsPrepared false.
    FIsPrepared = false;
    FPrepared.clear();
    FCuts.clear();
    TfrxLayoutResult layout = LayOutReport(*this, 0);
    if (UsesTotalPages(*this)) {
        // The count printed can change the count (a footer stretched by its
        // digits): lay out again until the count given is the count made.
        constexpr int MaxPasses = 8;
        // For example, the first pass gives 9 pages. Laid out with 9, a footer grows and gives 10,
        // so given becomes 10. The next pass with 10 gives 10 and the loop stops. After 8
        // unsettled passes, the report is refused.
        int given = int(layout.Pages.size());
        for (int pass = 1;; ++pass) {
            layout = LayOutReport(*this, given);
            if (int(layout.Pages.size()) == given)
                break;
            if (pass == MaxPasses)
                throw EfrxReportError(QStringLiteral("The page count does not settle: [TotalPages#] %1 gives %2 pages")
                                          .arg(given)
                                          .arg(layout.Pages.size()));
            given = int(layout.Pages.size());
        }
    }
    FPrepared = std::move(layout.Pages);
    FCuts = std::move(layout.Cuts);
    FIsPrepared = true;
}

void TfrxReport::EnsurePrepared()
{
    // Prepares only once. Calling PrepareReport directly is the way to lay out again after
    // changes.
    if (!FIsPrepared)
        PrepareReport();
    // A PDF or a print job always has a page: an empty one would pass for a report.
    if (FPrepared.isEmpty())
        throw EfrxReportError(QStringLiteral("The report has no pages"));
}

void TfrxReport::ExportToPDF(const QString& fileName)
{
    EnsurePrepared();
    // QSaveFile writes to a temporary file, so the target file appears only when commit succeeds.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EfrxReportError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
        // With the writer at 96 dpi, DrawPreparedPage computes a scale of 1 and a font scale of 1.
        writer.setResolution(int(frScreenDpi));
        writer.setCreator(QStringLiteral("Velmora"));
        writer.setTitle(objectName());
        // The first page's size must be set before begin; later pages change it just before
        // newPage.
        writer.setPageLayout(LayoutOf(FPrepared.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EfrxReportError(QStringLiteral("Cannot write %1").arg(fileName));
        for (qsizetype index = 0; index < FPrepared.size(); ++index) {
            if (index > 0) {
                writer.setPageLayout(LayoutOf(FPrepared[index]));
                writer.newPage();
            }
            DrawPreparedPage(painter, FPrepared[index]);
        }
        painter.end();
    }
    if (!file.commit())
        throw EfrxReportError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

void TfrxReport::Print(QPrinter& printer)
{
    EnsurePrepared();
    // Full-page mode puts the origin at the paper's corner, which is what the margin-free layouts
    // expect.
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(FPrepared.first()));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EfrxReportError(QStringLiteral("Cannot print on %1").arg(printer.printerName()));
    for (qsizetype index = 0; index < FPrepared.size(); ++index) {
        // A printer takes a new paper size between pages only where its
        // backend allows; others keep the first page's.
        if (index > 0) {
            const QPageLayout layout = LayoutOf(FPrepared[index]);
            // The layout is set only when it differs from the printer's current one.
            if (!layout.isEquivalentTo(printer.pageLayout()))
                printer.setPageLayout(layout);
            printer.newPage();
        }
        DrawPreparedPage(painter, FPrepared[index]);
    }
    painter.end();
}

void TfrxReport::ShowReport()
{
    // Always prepares again. Print, called by the preview, then finds the report prepared and does
    // not lay it out a second time.
    PrepareReport();
    TfrxPreviewForm preview(this);
    preview.exec();
}
