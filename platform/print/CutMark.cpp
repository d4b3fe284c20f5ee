/*
 * Paints the cut mark in small red type at the box's bottom-right, restoring the painter's state
 * afterwards.
 */
#include "platform/print/CutMark.h"

#include <QPainter>

QString CutMarkText()
{
    return QStringLiteral("(截斷)");
}

void DrawCutMark(QPainter& painter, const QRectF& box, double fontScale)
{
    painter.save();
    // With clipping off and TextDontClip, the mark shows even when the box is smaller than the
    // text.
    painter.setClipping(false);
    QFont font = painter.font();
    font.setPointSizeF(6 * fontScale);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(200, 0, 0));
    painter.drawText(box.adjusted(1, 1, -1, -1), Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip, CutMarkText());
    painter.restore();
}
