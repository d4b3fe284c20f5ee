/*
 * Adds data-bound chart views to a TevGrid and gives them printing, spreadsheet export and action
 * updates. NewDBChartView makes a new grid level, creates the view with that level as owner, binds
 * it to the data source and sets it as the level's view. PrintJob draws the chart once into an
 * image at twice its on-screen size. It returns a job whose callback prints the filter line and
 * then that image. PrintExecute previews such a job for the sending print action, and ActionUpdate
 * enables an action only while the view has rows.
 */
#include "platform/dataviews/ViewPrintout.h"
#include "toolkit/uLayOutViews.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

TevGridDBChartView* TevGrid::NewDBChartView(TDataSource* ds)
{
    // Each call adds one more level to the grid, so calling this twice gives two chart levels.
    TcxGridLevel* level = Levels().Add();
    auto* view = new TevGridDBChartView(level);
    view->SetDataSource(ds);
    level->SetGridView(view);
    return view;
}

TevGridDBChartView::TevGridDBChartView(QObject* owner) : TcxGridDBChartView(owner)
{
    DiagramBar.Values.CaptionPosition = cdvcpOutsideEnd;
    DiagramColumn.Values.CaptionPosition = cdvcpOutsideEnd;
    DiagramStackedBar.Values.CaptionPosition = cdvcpOutsideEnd;
    DiagramStackedColumn.Values.CaptionPosition = cdvcpOutsideEnd;
    DiagramArea.Values.CaptionPosition = ldvcpCenter;
    DiagramLine.Values.CaptionPosition = ldvcpCenter;
    DiagramStackedArea.Values.CaptionPosition = ldvcpCenter;
    DiagramPie.Values.CaptionPosition = pdvcpOutsideEndWithLeaderLines;
    LayoutChanged();
}

TevPrintAction* TevGridDBChartView::NewPrintAction(int aDMPaper, TevPrintStyles aStyles)
{
    return NewViewPrintAction(this, aDMPaper, aStyles);
}

TevAction* TevGridDBChartView::NewSaveXlsAction()
{
    return NewViewSaveXlsAction(this);
}

QString TevGridDBChartView::PrintFilterLine() const
{
    return FilterText();
}

TevPrintJob TevGridDBChartView::PrintJob(int aDMPaper, TevPrintStyles aStyles)
{
    const QString filter = PrintFilterLine();
    const bool fit = Has(aStyles, psFit);
    // The chart drawn once into a picture at its screen size; the printer
    // scales that picture.
    const QSize size = ChartSite()->size().expandedTo(QSize(640, 400));
    QImage image(size * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        Chart()->scene()->render(&p, QRectF(QPointF(), QSizeF(size * 2)), Chart()->sceneBoundingRect());
    }
    // The image, filter text and fit flag are captured by value, so the callback uses the chart as
    // it was when the job was made. A painter that cannot start gives an empty result.
    return {aDMPaper, aStyles, [image, filter, fit](QPrinter& printer) {
                QPainter p(&printer);
                if (!p.isActive())
                    return TPrintResult{};
                const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
                double top = 0;
                if (!filter.isEmpty()) {
                    // The filter line is a quarter inch high, and the image starts one and a half
                    // lines down. At 600 dpi that is a 150 pixel line and an image top of 225.
                    const double line = printer.resolution() / 4.0;
                    p.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter, filter);
                    top = line * 1.5;
                }
                // At 600 dpi, a 1280 pixel wide image becomes 4000 printer pixels wide. With
                // psFit, or when that does not fit the room below the filter line, the image is
                // scaled to that room with its aspect ratio kept.
                QSizeF target = QSizeF(image.size()) * (printer.resolution() / 192.0);
                const QSizeF room(page.width(), page.height() - top);
                if (fit || target.width() > room.width() || target.height() > room.height())
                    target.scale(room, Qt::KeepAspectRatio);
                p.drawImage(QRectF(QPointF(0, top), target), image);
                return TPrintResult{1, {}};
            }};
}

void TevGridDBChartView::PrintExecute(QObject* Sender)
{
    if (auto* action = qobject_cast<TevPrintAction*>(Sender))
        PrintJob(action->PaperSize, action->PrintStyles).Preview();
}

void TevGridDBChartView::SaveXlsExecute(QObject*)
{
    // Export goes through the grid that shows the view. If the control is not a TevGrid, nothing
    // is saved.
    if (auto* grid = qobject_cast<TevGrid*>(Control()))
        grid->SaveXls();
}

void TevGridDBChartView::ActionUpdate(QObject* Sender)
{
    if (auto* action = qobject_cast<TAction*>(Sender))
        action->SetEnabled(RowCount() > 0);
}
