/*
 * Draws the mascot picture: a spotted puppy in a red helmet beside a speech bubble, on one 171×116
 * antialiased canvas. MascotPicture paints a blurred shadow first, then the body, both ears, the
 * face, the helmet and the bubble, so each later part covers the earlier ones where they overlap.
 * Every part uses absolute canvas pixels and sets its own pen and brush before it first draws.
 * Outline and HelmetRed are shared across the parts so that outlines and reds match throughout.
 */
#include "tools/artwork/Paint.h"
#include "tools/artwork/Pictures.h"

#include <QPainter>

// The bureau's mascot: a spotted fire-house puppy in a red helmet, saying
// "fire safety" in a speech bubble.
namespace {

const QColor Outline(0x26, 0x22, 0x22);
const QColor HelmetRed(0xd2, 0x1c, 0x16);
// Round caps and joins keep the 2 px outline from showing spikes at the sharp corners of the
// curves.
const QPen OutlinePen(Outline, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

QRadialGradient Fur(QPointF centre, qreal radius)
{
    // The gradient's centre is moved up and left by 0.3 and 0.35 of the radius, and its reach is
    // 1.3 times the radius, so the fur is lightest toward the upper left. For the head,
    // Fur((62,64), 40) centres at (50,50) with radius 52.
    QRadialGradient fur(centre + QPointF(-radius * 0.3, -radius * 0.35), radius * 1.3);
    fur.setColorAt(0, Qt::white);
    fur.setColorAt(0.7, QColor(0xf0, 0xf1, 0xf4));
    fur.setColorAt(1, QColor(0xc9, 0xcd, 0xd6));
    return fur;
}

QPainterPath Ellipse(QPointF centre, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// side mirrors the ear horizontally: −1 hangs it to the left, +1 to the right. With the root at
// (30,52) and side −1, the lowest point is at (20,86).
void PaintEar(QPainter& p, QPointF root, qreal side)
{
    QPainterPath ear;
    ear.moveTo(root);
    ear.cubicTo(root + QPointF(side * 20, -4), root + QPointF(side * 22, 28), root + QPointF(side * 10, 34));
    ear.cubicTo(root + QPointF(side * 2, 38), root + QPointF(-side * 6, 20), root);
    QLinearGradient shade(root, root + QPointF(0, 34));
    shade.setColorAt(0, QColor(0x3a, 0x34, 0x34));
    shade.setColorAt(1, QColor(0x16, 0x13, 0x13));
    p.setPen(OutlinePen);
    p.setBrush(shade);
    p.drawPath(ear);
}

// The chest's two curves rise from (30,116) to a top at (62,88) and come back down. closeSubpath
// closes it with a straight line along y 116, which is the canvas's bottom edge.
void PaintBody(QPainter& p)
{
    QPainterPath chest;
    chest.moveTo(30, 116);
    chest.cubicTo(30, 96, 44, 88, 62, 88);
    chest.cubicTo(80, 88, 94, 96, 94, 116);
    chest.closeSubpath();
    p.setPen(OutlinePen);
    p.setBrush(Fur(QPointF(62, 104), 32));
    p.drawPath(chest);
    // The spots are drawn without a pen, so they carry no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x1e, 0x1e));
    p.drawEllipse(QPointF(42, 108), 4.5, 3.5);
    p.drawEllipse(QPointF(82, 111), 3.5, 3);
    // Red collar with a gold tag.
    p.setPen(OutlinePen);
    p.setBrush(HelmetRed);
    // The collar is a band between an upper and a lower curve. It is 6 px thick at its ends and
    // thicker at the middle, where the lower curve dips further.
    QPainterPath collar;
    collar.moveTo(38, 95);
    collar.quadTo(62, 106, 86, 95);
    collar.lineTo(87, 101);
    collar.quadTo(62, 113, 37, 101);
    collar.closeSubpath();
    p.drawPath(collar);
    // The tag's gradient is centred 2 px up and left of the tag itself, which puts the light spot
    // off centre.
    QRadialGradient tag(QPointF(60, 108), 7);
    tag.setColorAt(0, QColor(0xff, 0xf2, 0xb0));
    tag.setColorAt(1, QColor(0xc8, 0x8c, 0x1c));
    p.setBrush(tag);
    p.drawEllipse(QPointF(62, 110), 5.5, 5.5);
}

// The head ellipse spans x 24 to 100, so it covers the ear roots at x 30 and 94. This only works
// because the face is painted after the ears.
void PaintFace(QPainter& p)
{
    p.setPen(OutlinePen);
    p.setBrush(Fur(QPointF(62, 64), 40));
    p.drawPath(Ellipse(QPointF(62, 64), 38, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x1e, 0x1e));
    p.drawEllipse(QPointF(88, 58), 6, 5);
    p.drawEllipse(QPointF(36, 76), 4, 3.5);
    p.drawEllipse(QPointF(80, 84), 3, 2.5);

    // Eyes with a highlight each, then the muzzle, nose and smile.
    for (const qreal x : {49.0, 75.0}) {
        p.setBrush(QColor(0x1a, 0x14, 0x14));
        p.drawEllipse(QPointF(x, 62), 5.2, 6.4);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x - 1.8, 59.5), 2.0, 2.2);
        p.drawEllipse(QPointF(x + 1.8, 64.5), 0.9, 0.9);
    }
    // A colour with alpha 120 makes the cheek blush translucent over the fur.
    p.setBrush(QColor(0xff, 0x9a, 0x9a, 120));
    p.drawEllipse(QPointF(38, 72), 5, 3);
    p.drawEllipse(QPointF(86, 72), 5, 3);
    p.setPen(OutlinePen);
    p.setBrush(QColor(0xfb, 0xf8, 0xf4));
    p.drawEllipse(QPointF(62, 80), 15, 10);
    QPainterPath mouth;
    mouth.moveTo(52, 82);
    mouth.quadTo(57, 88, 62, 83);
    mouth.quadTo(67, 88, 72, 82);
    // With no brush, only the stroke of the two mouth arcs shows. They meet under the nose at
    // (62,83).
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
    QPainterPath tongue;
    tongue.moveTo(58, 86);
    tongue.quadTo(62, 95, 66, 86);
    tongue.quadTo(62, 88, 58, 86);
    p.setBrush(QColor(0xf2, 0x6d, 0x7d));
    p.setPen(QPen(Outline, 1.4));
    p.drawPath(tongue);
    QRadialGradient nose(QPointF(60, 73), 6);
    nose.setColorAt(0, QColor(0x70, 0x66, 0x66));
    nose.setColorAt(1, QColor(0x10, 0x0c, 0x0c));
    p.setPen(Qt::NoPen);
    p.setBrush(nose);
    // The nose is painted last, so it sits over the muzzle.
    p.drawEllipse(QPointF(62, 75), 6.5, 4.6);
}

// The brim's soft shadow is drawn before the brim, so the brim covers it. The dome, drawn next,
// hides the back half of the brim. Its lower edge curves toward y 50 between its ends at x 27 and
// 97.
void PaintHelmet(QPainter& p)
{
    QPainterPath brim;
    brim.addEllipse(QPointF(62, 44), 50, 9);
    // The gradient runs from y 35 to 53, which is the brim ellipse's full height (44 ± 9).
    QLinearGradient brimShade(0, 35, 0, 53);
    brimShade.setColorAt(0, QColor(0xf0, 0x4a, 0x3a));
    brimShade.setColorAt(1, QColor(0x8a, 0x0c, 0x08));
    DrawSoftShape(p, brim, QPointF(0, 3), 3, QColor(0, 0, 0, 110));
    p.setPen(OutlinePen);
    p.setBrush(brimShade);
    p.drawPath(brim);

    QPainterPath dome;
    dome.moveTo(27, 44);
    dome.cubicTo(27, 6, 97, 6, 97, 44);
    dome.quadTo(62, 50, 27, 44);
    QRadialGradient shine(QPointF(50, 18), 44);
    shine.setColorAt(0, QColor(0xff, 0x8a, 0x70));
    shine.setColorAt(0.35, HelmetRed);
    shine.setColorAt(1, QColor(0x7a, 0x08, 0x06));
    p.setBrush(shine);
    p.drawPath(dome);
    // Comb ridge and the gold front shield.
    p.setPen(QPen(QColor(0x7a, 0x08, 0x06), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(62, 15), QPointF(62, 24));
    QPainterPath shield;
    shield.moveTo(62, 22);
    shield.lineTo(73, 26);
    shield.cubicTo(73, 36, 68, 41, 62, 44);
    shield.cubicTo(56, 41, 51, 36, 51, 26);
    shield.closeSubpath();
    QLinearGradient gold(0, 22, 0, 44);
    gold.setColorAt(0, QColor(0xff, 0xf4, 0xc0));
    gold.setColorAt(1, QColor(0xd0, 0x90, 0x1e));
    p.setPen(QPen(Outline, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(gold);
    p.drawPath(shield);
    p.setPen(Qt::NoPen);
    p.setBrush(HelmetRed);
    QPainterPath flame;
    flame.moveTo(62, 40);
    flame.cubicTo(55, 38, 57, 31, 62, 26);
    flame.cubicTo(63, 31, 68, 32, 66, 36);
    flame.cubicTo(67, 38, 65, 40, 62, 40);
    p.drawPath(flame);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt gives arc angles in sixteenths of a degree. This arc starts at 110° and sweeps 40°
    // counter-clockwise, laying a translucent white shine on the dome's upper left.
    p.drawArc(QRectF(34, 14, 40, 40), 110 * 16, 40 * 16);
}

void PaintBubble(QPainter& p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(112, 8, 55, 52), 13, 13);
    QPainterPath tail;
    tail.moveTo(118, 46);
    tail.lineTo(103, 60);
    tail.lineTo(126, 54);
    // Uniting the tail with the rounded rectangle gives one outline, so the shadow and the stroke
    // follow both parts with no seam between them.
    bubble = bubble.united(tail);
    DrawSoftShape(p, bubble, QPointF(1.5, 2.5), 3, QColor(0, 0, 0, 150));
    QLinearGradient paper(0, 8, 0, 60);
    paper.setColorAt(0, Qt::white);
    paper.setColorAt(1, QColor(0xe4, 0xea, 0xf2));
    p.setPen(QPen(Outline, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paper);
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0x10, 0x0c));
    // The two text rows are boxes 24 px high, at y 10 and y 33. TextPath centres each word's ink
    // inside its box.
    p.drawPath(TextPath(QStringLiteral("防火"), KaiFont(20), QRectF(112, 10, 55, 24)));
    p.drawPath(TextPath(QStringLiteral("安全"), KaiFont(20), QRectF(112, 33, 55, 24)));
}

} // namespace

TPicture MascotPicture()
{
    // The canvas size has to match what the artwork program's ExpectedSize returns for "ID_NPC".
    // Otherwise the program stops with a wrong-size error.
    QImage image = NewCanvas(171, 116);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow is an ellipse moved 2 px right and 4 px down, blurred with radius 5. Because it
    // is drawn first, every part of the puppy covers it.
    DrawSoftShape(p, Ellipse(QPointF(62, 68), 44, 40), QPointF(2, 4), 5, QColor(0, 0, 0, 120));
    PaintBody(p);
    PaintEar(p, QPointF(30, 52), -1);
    PaintEar(p, QPointF(94, 52), 1);
    PaintFace(p);
    PaintHelmet(p);
    PaintBubble(p);
    return {QStringLiteral("ID_NPC"), image};
}
