/*
 * Draws the 595×76 title picture: a red ribbon, a round emblem at the left, and the bureau's
 * Chinese and Latin names beside the emblem. TitlePicture paints in that order, and gives each
 * name its soft shadow before drawing the name itself. FlamePath gives the flame shape at any
 * height, so the emblem can use it for both its outer and its inner flame.
 */
#include "tools/artwork/Paint.h"
#include "tools/artwork/Pictures.h"

#include <QPainter>
#include <cmath>

namespace {

const QString BureauName = QStringLiteral("維莫拉市政府消防局");
const QString BureauNameLatin = QStringLiteral("VELMORA CITY FIRE BUREAU");
const QColor Gold(0xf6, 0xd2, 0x6b);
const QColor DeepRed(0x9e, 0x12, 0x12);

// The flame's bottom point is base. It is 0.62 of its height wide, its main tip sits a full height
// above base and slightly to the left, and a second, lower tip on the right reaches 0.86 of the
// height.
QPainterPath FlamePath(QPointF base, qreal height)
{
    const qreal w = height * 0.62;
    QPainterPath flame;
    flame.moveTo(base);
    flame.cubicTo(base + QPointF(-w * 0.75, 0), base + QPointF(-w * 0.7, -height * 0.55),
                  base + QPointF(-w * 0.05, -height));
    flame.cubicTo(base + QPointF(w * 0.05, -height * 0.7), base + QPointF(w * 0.45, -height * 0.62),
                  base + QPointF(w * 0.28, -height * 0.86));
    flame.cubicTo(base + QPointF(w * 0.8, -height * 0.5), base + QPointF(w * 0.7, 0), base);
    flame.closeSubpath();
    return flame;
}

// A round badge: gold ring, red field, a flame over a water drop.
void PaintEmblem(QPainter& p, QPointF centre, qreal radius)
{
    // The disc path is built by a lambda that is called on the spot, so the shadow gets a disc the
    // size of the badge.
    DrawSoftShape(
        p,
        [&] {
            QPainterPath disc;
            disc.addEllipse(centre, radius, radius);
            return disc;
        }(),
        QPointF(0, 2), 4, QColor(0, 0, 0, 200));
    QRadialGradient ring(centre + QPointF(-radius * 0.3, -radius * 0.3), radius * 1.3);
    ring.setColorAt(0, QColor(0xff, 0xf1, 0xb8));
    ring.setColorAt(0.55, Gold);
    ring.setColorAt(1, QColor(0x8a, 0x5b, 0x12));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(centre, radius, radius);
    // The red field covers 0.8 of the radius, leaving a gold rim. The thin pale ring at 0.86 then
    // sits on that rim.
    QRadialGradient field(centre + QPointF(0, -radius * 0.4), radius);
    field.setColorAt(0, QColor(0xe0, 0x2a, 0x22));
    field.setColorAt(1, QColor(0x6e, 0x08, 0x08));
    p.setBrush(field);
    p.drawEllipse(centre, radius * 0.8, radius * 0.8);
    p.setPen(QPen(QColor(0xff, 0xe7, 0xa0, 200), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius * 0.86, radius * 0.86);

    // The flame's base is half a radius below the centre, and its height is 1.1 radius. With
    // radius 31, the base is at y 53.5 and the tip near y 19.4, inside the field, whose top is at
    // y 13.2.
    const QPainterPath outer = FlamePath(centre + QPointF(0, radius * 0.5), radius * 1.1);
    // The gradient runs up from the flame's base, pale at the bottom and orange toward the tip.
    QLinearGradient fire(0, centre.y() + radius * 0.5, 0, centre.y() - radius * 0.6);
    fire.setColorAt(0, QColor(0xff, 0xf4, 0xc8));
    fire.setColorAt(0.5, QColor(0xff, 0xc2, 0x3c));
    fire.setColorAt(1, QColor(0xff, 0x7a, 0x18));
    p.setPen(QPen(QColor(0x5a, 0x06, 0x06), 1.0));
    p.setBrush(fire);
    p.drawPath(outer);
    // The inner flame shares the outer flame's base at half the height, so it reads as a bright
    // core.
    const QPainterPath inner = FlamePath(centre + QPointF(0, radius * 0.5), radius * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xff, 0xf0, 230));
    p.drawPath(inner);
    // Water drop at the flame's foot: the bureau both fights and prevents fire.
    QPainterPath drop;
    // The drop's size is 13 px and does not scale with the radius. Only its position follows the
    // radius.
    const QPointF tip = centre + QPointF(radius * 0.42, radius * 0.05);
    drop.moveTo(tip);
    drop.cubicTo(tip + QPointF(6, 8), tip + QPointF(6, 13), tip + QPointF(0, 13));
    drop.cubicTo(tip + QPointF(-6, 13), tip + QPointF(-6, 8), tip);
    QLinearGradient water(tip, tip + QPointF(0, 13));
    water.setColorAt(0, QColor(0xc8, 0xf4, 0xff));
    water.setColorAt(1, QColor(0x1c, 0x8c, 0xd8));
    p.setPen(QPen(QColor(0x0b, 0x33, 0x60), 0.8));
    p.setBrush(water);
    p.drawPath(drop);
}

// A red ribbon that fades out to the right into the tiled background.
void PaintRibbon(QPainter& p, const QRectF& band)
{
    // The alpha falls from 235 at the left to 0 at the right edge, so the ribbon fades away.
    QLinearGradient fade(band.left(), 0, band.right(), 0);
    fade.setColorAt(0, QColor(0x7c, 0x0b, 0x0b, 235));
    fade.setColorAt(0.55, QColor(0x8e, 0x10, 0x10, 200));
    fade.setColorAt(1, QColor(0x8e, 0x10, 0x10, 0));
    p.fillRect(band, fade);
    QLinearGradient sheen(0, band.top(), 0, band.bottom());
    sheen.setColorAt(0, QColor(255, 255, 255, 50));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(band, sheen);
    QLinearGradient line(band.left(), 0, band.right(), 0);
    line.setColorAt(0, Gold);
    line.setColorAt(0.7, QColor(Gold.red(), Gold.green(), Gold.blue(), 160));
    line.setColorAt(1, QColor(Gold.red(), Gold.green(), Gold.blue(), 0));
    // Two 1.5 px gold hairlines edge the band at its top and bottom, fading out with the same
    // stops as the ribbon.
    p.fillRect(QRectF(band.left(), band.top(), band.width(), 1.5), line);
    p.fillRect(QRectF(band.left(), band.bottom() - 1.5, band.width(), 1.5), line);
}

} // namespace

TPicture TitlePicture()
{
    QImage image = NewCanvas(595, 76);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The band covers y 8 to 68, leaving 8 px of clear canvas above and below it.
    PaintRibbon(p, QRectF(0, 8, 595, 60));
    PaintEmblem(p, QPointF(44, 38), 31);

    const QPainterPath name = TextPath(BureauName, KaiFont(40), QRectF(84, 4, 400, 48));
    DrawSoftShape(p, name, QPointF(2, 3), 4, QColor(0, 0, 0, 220));
    QLinearGradient gold(0, 14, 0, 50);
    gold.setColorAt(0, QColor(0xff, 0xfb, 0xe8));
    gold.setColorAt(0.5, Gold);
    gold.setColorAt(1, QColor(0xd0, 0x8e, 0x22));
    p.setPen(QPen(QColor(0x3c, 0x05, 0x05), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The 2.2 px dark stroke is drawn first and the gold fill on top of it. The fill covers the
    // stroke's inner half, so only a rim about 1.1 px wide shows outside the letters.
    p.drawPath(name);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawPath(name);

    QFont latin = LatinFont(13, QFont::Bold);
    // An absolute spacing of 2.6 px is added between the capital letters.
    latin.setLetterSpacing(QFont::AbsoluteSpacing, 2.6);
    const QPainterPath english = TextPath(BureauNameLatin, latin, QRectF(84, 50, 400, 16));
    DrawSoftShape(p, english, QPointF(1, 1), 2, QColor(0, 0, 0, 230));
    p.setBrush(QColor(0xf3, 0xf6, 0xfa));
    // The pen is still NoPen from before the Chinese name's fill, so the Latin name is filled
    // only.
    p.drawPath(english);
    return {QStringLiteral("ID_TITLE"), image};
}
