#pragma once

#include <QString>

class QPainter;
class QRectF;

// What a printout shows where a text does not fit its box (a word wider than
// the page) and is cut: a red mark at the box's bottom right corner.
QString CutMarkText();
// fontScale: the factor the painter's font sizes are given with (1 when the
// painter works in the device's own units).
void DrawCutMark(QPainter& painter, const QRectF& box, double fontScale = 1.0);
