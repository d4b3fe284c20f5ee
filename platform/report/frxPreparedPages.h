#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include "platform/report/frxTypes.h"

class QPainter;

// One text object as it lands on a prepared page: its box in screen units
// from the paper's top left corner, the final text and the drawing settings.
struct TfrxPreparedText
{
    QRectF Rect;
    QRectF Clip; // the visible part of its band; empty: no clipping
    QString Text;
    QFont Font;
    TfrxFrame Frame;
    int Flags = 0; // Qt::AlignmentFlag and Qt::TextWordWrap
    double GapX = 0;
    double GapY = 0;
    bool Cut = false; // did not fit its box: drawn with the cut mark
};

struct TfrxPreparedPage
{
    double PaperWidth = 0; // millimetres
    double PaperHeight = 0;
    QList<TfrxPreparedText> Items;
};

// Draws a prepared page on a painter whose device has the page's paper size
// and no margins. A text that is cut carries the cut mark at its box's
// bottom right corner.
void DrawPreparedPage(QPainter& painter, const TfrxPreparedPage& page);
