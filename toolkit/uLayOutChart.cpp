#include "platform/dataviews/ViewPrintout.h"
#include "platform/xls/XlsWorkbook.h"
#include "toolkit/uLayOutViews.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

TevGridDBChartView::TevGridDBChartView(QWidget* parent) : TcxGridDBChartView(parent)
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
    const QSize size = this->size().expandedTo(QSize(640, 400));
    QImage image(size * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        chart()->scene()->render(&p, QRectF(QPointF(), QSizeF(size * 2)), chart()->sceneBoundingRect());
    }
    return {aDMPaper, aStyles, [image, filter, fit](QPrinter& printer) {
                QPainter p(&printer);
                if (!p.isActive())
                    return;
                const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
                double top = 0;
                if (!filter.isEmpty()) {
                    const double line = printer.resolution() / 4.0;
                    p.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter, filter);
                    top = line * 1.5;
                }
                QSizeF target = QSizeF(image.size()) * (printer.resolution() / 192.0);
                const QSizeF room(page.width(), page.height() - top);
                if (fit || target.width() > room.width() || target.height() > room.height())
                    target.scale(room, Qt::KeepAspectRatio);
                p.drawImage(QRectF(QPointF(0, top), target), image);
            }};
}

void TevGridDBChartView::PrintExecute(QObject* Sender)
{
    if (auto* action = qobject_cast<TevPrintAction*>(Sender))
        PrintJob(action->PaperSize, action->PrintStyles).Preview();
}

void TevGridDBChartView::SaveXlsExecute(QObject*)
{
    const QString path = AskXlsFileName();
    if (path.isEmpty())
        return;
    // The chart's data as a sheet: a category column and a column a series.
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const TDataSet* ds = OpenDataSet(DataSource());
    const TField* category = ds ? ds->FindField(CategoriesBinding.FieldName) : nullptr;
    sheet.WriteString(0, 0, category ? category->DisplayLabel() : QString(), TXlsStyle::Bold);
    QList<const TField*> fields;
    for (int s = 0; s < SeriesCount(); ++s)
        if (const TField* f = ds ? ds->FindField(Series(s)->DataBinding.FieldName) : nullptr) {
            sheet.WriteString(0, int(fields.size()) + 1, f->DisplayLabel(), TXlsStyle::Bold);
            fields << f;
        }
    for (int r = 0; ds && r < ds->RecordCount(); ++r) {
        if (category)
            sheet.WriteString(r + 1, 0, category->TextOf(ds->RecordRaw(r, category), true));
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = fields[i]->ValueOf(ds->RecordRaw(r, fields[i]));
            if (!v.isNull())
                sheet.WriteNumber(r + 1, i + 1, v.toDouble());
        }
    }
    book.SaveToFile(path);
}

void TevGridDBChartView::ActionUpdate(QObject* Sender)
{
    if (auto* action = qobject_cast<TAction*>(Sender))
        action->SetEnabled(RowCount() > 0);
}
