#include "platform/dataviews/ViewPrintout.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridPrint.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

void SetPrinterPaper(QPrinter& printer, int dmPaper, bool landscape)
{
    printer.setPageSize(PageSizeOfPaper(dmPaper));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

void PaintTable(QPrinter& printer, const TPrintTable& table, bool fit)
{
    QPainter p(&printer);
    if (!p.isActive())
        return;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double dpiScale = printer.resolution() / 96.0;
    int totalWidth = 0;
    QList<int> left;
    for (int w : table.ColumnWidths) {
        left << totalWidth;
        totalWidth += w;
    }
    left << totalWidth;
    double scale = dpiScale;
    const double pageWidth = page.width();
    if (fit && totalWidth * dpiScale > pageWidth && totalWidth > 0)
        scale = pageWidth / totalWidth;
    const int rowHeight = 22;
    const double pageRows = page.height() / (rowHeight * scale);
    int titleRows = table.Title.isEmpty() ? 0 : 2;
    const int bodyPerPage = std::max(1, int(pageRows) - table.HeaderRows - titleRows);

    QFont font = p.font();
    font.setPixelSize(13);
    auto drawCell = [&](const TPrintCell& c, int y) {
        const int x0 = left.value(c.Column),
                  x1 = left.value(std::min<int>(c.Column + c.Columns, table.ColumnWidths.size()));
        const QRectF r(x0, y, x1 - x0, rowHeight * c.Rows);
        if (c.Background.isValid())
            p.fillRect(r, c.Background);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r);
        QFont f = font;
        f.setBold(c.Bold);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(3 + c.Indent, 0, -3, 0),
                   int((c.RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter), c.Text);
    };
    const int bodyRows = table.RowCount - table.HeaderRows;
    int first = 0;
    bool firstPage = true;
    do {
        p.save();
        p.scale(scale, scale);
        int y = 0;
        if (firstPage && titleRows) {
            QFont f = font;
            f.setPixelSize(18);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, 0, totalWidth, rowHeight * 2), Qt::AlignLeft | Qt::AlignVCenter, table.Title);
            y += rowHeight * titleRows;
        }
        const int last = std::min(bodyRows, first + bodyPerPage);
        for (const TPrintCell& c : table.Cells) {
            if (c.Row < table.HeaderRows)
                drawCell(c, y + c.Row * rowHeight);
            else if (c.Row - table.HeaderRows >= first && c.Row - table.HeaderRows < last)
                drawCell(c, y + (table.HeaderRows + c.Row - table.HeaderRows - first) * rowHeight);
        }
        p.restore();
        first = last;
        firstPage = false;
        titleRows = 0;
        if (first < bodyRows)
            printer.newPage();
    } while (first < bodyRows);
}

void ShowPrintPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog preview(&printer);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    preview.exec();
}
