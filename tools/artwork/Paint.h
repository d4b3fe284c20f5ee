#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// A transparent canvas in the format the painters draw on.
QImage NewCanvas(int width, int height);

// The brush-written face every caption and name of the screen uses.
QFont KaiFont(qreal pixelSize);
QFont LatinFont(qreal pixelSize, int weight = QFont::DemiBold);

// The text's outline, centred on its own ink (not on the font's line box), so
// short Chinese captions sit visually in the middle of their box.
QPainterPath TextPath(const QString& text, const QFont& font, const QRectF& box);

// Three box-blur passes approximate a Gaussian; used for shadows and glows.
QImage Blurred(const QImage& image, int radius);

// Paints a soft shadow (or, with no offset, a glow) of a shape in one colour.
void DrawSoftShape(QPainter& painter, const QPainterPath& shape, QPointF offset, int radius, const QColor& colour,
                   int strength = 1);

// Mixes two colours; amount 0 gives a, 1 gives b.
QColor Mix(const QColor& a, const QColor& b, qreal amount);
