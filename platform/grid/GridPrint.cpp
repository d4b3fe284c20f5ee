#include "platform/grid/GridPrint.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridSite.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Repository.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cmath>
#include <filesystem>

QPageSize PageSizeOfPaper(int dmPaper)
{
    switch (dmPaper) {
    case 1: // Letter
    case 2: // Letter small
        return QPageSize(QPageSize::Letter);
    case 3:
        return QPageSize(QPageSize::Tabloid);
    case 4:
        return QPageSize(QPageSize::Ledger);
    case 5:
        return QPageSize(QPageSize::Legal);
    case 6:
        return QPageSize(QSizeF(5.5, 8.5), QPageSize::Inch, QStringLiteral("Statement"));
    case 7:
        return QPageSize(QPageSize::Executive);
    case 8:
        return QPageSize(QPageSize::A3);
    case 11:
        return QPageSize(QPageSize::A5);
    case 12:
        return QPageSize(QPageSize::JisB4);
    case 13:
        return QPageSize(QPageSize::JisB5);
    case 14:
        return QPageSize(QPageSize::Folio);
    case 20:
        return QPageSize(QPageSize::Envelope10);
    case 27:
        return QPageSize(QPageSize::EnvelopeDL);
    case 28:
        return QPageSize(QPageSize::EnvelopeC5);
    case 70:
        return QPageSize(QPageSize::A6);
    default: // 9 A4, 10 A4 small, and any code not known here
        return QPageSize(QPageSize::A4);
    }
}

namespace {

constexpr double ScreenDpi = 96.0;
constexpr int CellPad = 3;

struct TPageGeometry
{
    double Scale;   // device pixels per grid pixel
    QSizeF Area;    // the printable area in grid pixels
    QPointF Origin; // its top left in device pixels
};

// Rows and columns of the report, measured once.
class TReport
{
public:
    TReport(const TcxGridTableView& view, const TdxGridReportLink& link, const QFont& font)
        : FView(view), FFont(font), FBold(font), FMetrics(font)
    {
        FBold.setBold(true);
        for (TcxGridColumn* column : view.VisibleColumns())
            if (column != (view.Preview.Visible ? view.Preview.Column : nullptr) && column->Shown())
                FColumns << column;
        FLine = FMetrics.lineSpacing();
        FHeaderHeight = FLine + 2 * CellPad;
        FFooter = link.OptionsView.Footers && view.OptionsView.Footer;
        FFilter = link.OptionsView.FilterBar ? FilterBarText(view.DataController().FilterText()) : QString();
    }

    const QList<TcxGridColumn*>& Columns() const { return FColumns; }
    int TotalWidth() const
    {
        int total = 0;
        for (const TcxGridColumn* column : FColumns)
            total += column->Width();
        return total;
    }
    double LineHeight() const { return FLine + 2 * CellPad; }
    double HeaderHeight() const { return FHeaderHeight; }
    double FooterHeight() const { return FFooter ? LineHeight() : 0; }
    double FilterHeight() const { return FFilter.isEmpty() ? 0 : LineHeight(); }

    double TextHeight(const QString& text, double width) const
    {
        if (text.isEmpty())
            return FLine;
        if (!FView.OptionsView.CellAutoHeight && !text.contains(u'\n'))
            return FLine;
        return FMetrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e9), Qt::TextWordWrap, text).height();
    }
    double PreviewHeight(int row, double width) const
    {
        const TcxGridColumn* preview = FView.Preview.Visible ? FView.Preview.Column : nullptr;
        if (!preview)
            return 0;
        double height = TextHeight(FView.DataController().DisplayText(row, preview), width - 16);
        if (FView.Preview.MaxLineCount > 0)
            height = std::min(height, double(FView.Preview.MaxLineCount * FLine));
        return height + CellPad;
    }
    double CellsHeight(int row, const QList<TcxGridColumn*>& band) const
    {
        double height = FLine;
        if (FView.OptionsView.CellAutoHeight)
            for (const TcxGridColumn* column : band)
                height = std::max(
                    height, TextHeight(FView.DataController().DisplayText(row, column), column->Width() - 2 * CellPad));
        return height + 2 * CellPad;
    }

    void DrawHeader(QPainter& painter, const QList<TcxGridColumn*>& band, double y) const
    {
        painter.setFont(FBold);
        double x = 0;
        for (const TcxGridColumn* column : band) {
            const QRectF cell(x, y, column->Width(), FHeaderHeight);
            painter.fillRect(cell, QColor(220, 220, 220));
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(CellPad, CellPad, -CellPad, -CellPad),
                             int(column->HeaderAlignmentHorz) | Qt::AlignVCenter | Qt::TextSingleLine,
                             column->Caption());
            x += column->Width();
        }
        painter.setFont(FFont);
    }
    void DrawRow(QPainter& painter, const QList<TcxGridColumn*>& band, int row, double y, double cells, double preview,
                 double width) const
    {
        const TcxGridDataController& data = FView.DataController();
        double x = 0;
        for (const TcxGridColumn* column : band) {
            const QRectF cell(x, y, column->Width(), cells);
            if (FNativeStyles && column->Styles.Content && column->Styles.Content->Color)
                painter.fillRect(cell, *column->Styles.Content->Color);
            painter.drawRect(cell);
            const TField* field = column->Field();
            const int align = field && field->Alignment() == taRightJustify ? Qt::AlignRight
                              : field && field->Alignment() == taCenter     ? Qt::AlignHCenter
                                                                            : Qt::AlignLeft;
            painter.drawText(cell.adjusted(CellPad, CellPad, -CellPad, -CellPad), align | Qt::TextWordWrap,
                             data.DisplayText(row, column));
            x += column->Width();
        }
        if (preview > 0) {
            const QRectF line(0, y + cells, width, preview);
            painter.drawRect(line);
            painter.save();
            painter.setPen(QColor(0, 0, 255));
            painter.drawText(line.adjusted(16, 0, -CellPad, -CellPad), Qt::TextWordWrap,
                             data.DisplayText(row, FView.Preview.Column));
            painter.restore();
        }
    }
    // A group row: its caption, value and count across the band, indented by level.
    void DrawGroupRow(QPainter& painter, int group, double y, double width) const
    {
        const QRectF line(0, y, width, LineHeight());
        painter.fillRect(line, QColor(240, 240, 240));
        painter.drawRect(line);
        painter.setFont(FBold);
        const double indent = 16.0 * FView.DataController().Groups()[group].Level;
        painter.drawText(line.adjusted(CellPad + indent, CellPad, -CellPad, -CellPad),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         FView.DataController().GroupRowText(group));
        painter.setFont(FFont);
    }
    void DrawFooter(QPainter& painter, const QList<TcxGridColumn*>& band, double y) const
    {
        painter.setFont(FBold);
        double x = 0;
        for (const TcxGridColumn* column : band) {
            const QRectF cell(x, y, column->Width(), LineHeight());
            painter.fillRect(cell, QColor(235, 235, 235));
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(CellPad, CellPad, -CellPad, -CellPad), Qt::AlignRight | Qt::AlignVCenter,
                             FView.FooterText(column));
            x += column->Width();
        }
        painter.setFont(FFont);
    }
    void DrawFilterBar(QPainter& painter, double y, double width) const
    {
        const QRectF bar(0, y, width, LineHeight());
        painter.fillRect(bar, QColor(245, 245, 220));
        painter.drawRect(bar);
        painter.drawText(bar.adjusted(CellPad, CellPad, -CellPad, -CellPad), Qt::AlignLeft | Qt::AlignVCenter, FFilter);
    }

    bool FNativeStyles = false;

private:
    const TcxGridTableView& FView;
    QFont FFont, FBold;
    QFontMetricsF FMetrics;
    QList<TcxGridColumn*> FColumns;
    double FLine = 0, FHeaderHeight = 0;
    bool FFooter = false;
    QString FFilter;
};

// Columns in bands that each fit the page's width (a column wider than the
// page has a band of its own).
QList<QList<TcxGridColumn*>> Bands(const QList<TcxGridColumn*>& columns, double width)
{
    QList<QList<TcxGridColumn*>> bands(1);
    double used = 0;
    for (TcxGridColumn* column : columns) {
        if (!bands.last().isEmpty() && used + column->Width() > width + 0.5) {
            bands.append(QList<TcxGridColumn*>());
            used = 0;
        }
        bands.last() << column;
        used += column->Width();
    }
    return bands;
}

double BandWidth(const QList<TcxGridColumn*>& band)
{
    double width = 0;
    for (const TcxGridColumn* column : band)
        width += column->Width();
    return width;
}

} // namespace

TcxGridTableView* TdxGridReportLink::View() const
{
    return FGrid ? qobject_cast<TcxGridTableView*>(FGrid->FocusedView()) : nullptr;
}

void TdxGridReportLink::ApplyToPrintDevice(QPrinter& printer) const
{
    printer.setPageSize(PageSizeOfPaper(PrinterPage.DMPaper));
    printer.setPageOrientation(PrinterPage.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

int TdxGridReportLink::RenderPages(QPagedPaintDevice& device) const
{
    TcxGridTableView* view = View();
    if (!view)
        throw Exception(QStringLiteral("The grid has no table view to print"));
    QFont font = view->GridSite() ? view->GridSite()->Table()->font() : QGuiApplication::font();
    font.setPixelSize(13);
    TReport report(*view, *this, font);
    report.FNativeStyles = OptionsFormatting.UseNativeStyles;

    const int dpi = device.logicalDpiX();
    const QRect paint = device.pageLayout().paintRectPixels(dpi);
    TPageGeometry page{dpi / ScreenDpi, {}, paint.topLeft()};
    page.Area = QSizeF(paint.width() / page.Scale, paint.height() / page.Scale);
    const double total = std::max(1, report.TotalWidth());
    if (PrinterPage.ScaleMode == smFit && total > page.Area.width()) {
        const double shrink = page.Area.width() / total;
        page.Scale *= shrink;
        page.Area /= shrink;
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("The printer could not start a page"));
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0));
    auto startPage = [&](bool first) {
        if (!first)
            device.newPage();
        painter.resetTransform();
        painter.translate(page.Origin);
        painter.scale(page.Scale, page.Scale);
    };

    // Every group expanded: each group row on its own line before its rows.
    const std::vector<TcxGridLine> lines = view->DataController().ExpandedLines();
    const int count = int(lines.size());
    const auto bands = Bands(report.Columns(), page.Area.width());
    const double bottomReserve = report.FilterHeight();
    int pages = 0;
    for (const auto& band : bands) {
        const double width = BandWidth(band);
        int at = 0;
        do {
            startPage(pages == 0);
            ++pages;
            report.DrawHeader(painter, band, 0);
            double y = report.HeaderHeight();
            const double limit = page.Area.height() - bottomReserve;
            int placed = 0;
            for (; at < count; ++at) {
                const TcxGridLine& line = lines[size_t(at)];
                if (line.Group >= 0) {
                    // A group row does not end a page: it goes with its first row.
                    if (y + 2 * report.LineHeight() > limit && placed > 0)
                        break;
                    report.DrawGroupRow(painter, line.Group, y, width);
                    y += report.LineHeight();
                    ++placed;
                    continue;
                }
                const double cells = report.CellsHeight(line.Row, band);
                const double preview = report.PreviewHeight(line.Row, width);
                // A row taller than a page is printed (cut) on a page of its own.
                if (y + cells + preview > limit && placed > 0)
                    break;
                report.DrawRow(painter, band, line.Row, y, cells, preview, width);
                y += cells + preview;
                ++placed;
            }
            if (at >= count && report.FooterHeight() > 0) {
                if (y + report.FooterHeight() > limit && placed > 0) {
                    if (bottomReserve > 0)
                        report.DrawFilterBar(painter, page.Area.height() - bottomReserve, width);
                    startPage(false);
                    ++pages;
                    report.DrawHeader(painter, band, 0);
                    y = report.HeaderHeight();
                }
                report.DrawFooter(painter, band, y);
            }
            if (bottomReserve > 0)
                report.DrawFilterBar(painter, page.Area.height() - bottomReserve, width);
        } while (at < count);
    }
    painter.end();
    return pages;
}

void TdxGridReportLink::Preview(bool modal)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyToPrintDevice(printer);
    QPrintPreviewDialog dialog(&printer, FGrid ? FGrid->window() : nullptr);
    dialog.setWindowTitle(ReportTitle.isEmpty() ? QStringLiteral("預覽列印") : ReportTitle);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* target) { RenderPages(*target); });
    if (modal)
        dialog.exec();
}

int PrintPdfFile(const QString& path, const std::function<int(QPrinter&)>& render)
{
    const QFileInfo target(path);
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.XXXXXX.pdf.part"));
    if (!part.open())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, part.errorString()));
    part.close();
    int pages = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.fileName());
        pages = render(printer);
    }
    std::error_code error;
    std::filesystem::rename(part.fileName().toStdString(), path.toStdString(), error);
    if (error)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(error.message())));
    part.setAutoRemove(false);
    return pages;
}

int TdxGridReportLink::PrintToPdf(const QString& path)
{
    return PrintPdfFile(path, [this](QPrinter& printer) {
        ApplyToPrintDevice(printer);
        return RenderPages(printer);
    });
}
