/*
 * Draws the text items of a prepared page, which are laid out at 96 dots per inch, onto any
 * painter by scaling to the device's resolution. Each item is drawn with its own saved painter
 * state, so its clip, font and pen never reach the next item.
 */
#include "platform/report/frxPreparedPages.h"

#include <QPaintDevice>
#include <QPainter>

#include "platform/print/CutMark.h"

void DrawPreparedPage(QPainter& painter, const TfrxPreparedPage& page)
{
    // The page is laid out at 96 dots per inch: scale to the device, and give
    // fonts a size that the scaling brings back to their points.
    const double deviceDpi = painter.device()->logicalDpiY();
    // For example, a 600 dpi device gives a scale of 6.25 and a font scale of 0.16. A 10 pt font
    // is then set to 1.6 pt, which the 6.25 scaling brings back to 10 pt.
    const double scale = deviceDpi / frScreenDpi;
    const double fontScale = frScreenDpi / deviceDpi;
    painter.save();
    painter.scale(scale, scale);
    for (const TfrxPreparedText& item : page.Items) {
        painter.save();
        if (!item.Clip.isEmpty())
            painter.setClipRect(item.Clip);
        QFont font = item.Font;
        font.setPointSizeF(item.Font.pointSizeF() * fontScale);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Only the text is inset by the gaps; the frame and the cut mark use the full Rect.
        const QRectF inner = item.Rect.adjusted(item.GapX, item.GapY, -item.GapX, -item.GapY);
        painter.drawText(inner, item.Flags, item.Text);
        const TfrxFrame& frame = item.Frame;
        // Each side of the frame is a separate bit, so any combination of the four lines can be
        // drawn.
        if (frame.Typ) {
            painter.setPen(QPen(frame.Color, frame.Width));
            const QRectF& r = item.Rect;
            if (frame.Typ & ftLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (frame.Typ & ftRight)
                painter.drawLine(r.topRight(), r.bottomRight());
            if (frame.Typ & ftTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (frame.Typ & ftBottom)
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (item.Cut)
            DrawCutMark(painter, item.Rect, fontScale);
        painter.restore();
    }
    painter.restore();
}
