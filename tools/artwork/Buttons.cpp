/*
 * Paints the login, logout and four subsystem buttons, each in a normal and a pressed picture.
 * PaintButton draws a rounded face with its shadow, body gradient, surface texture and two rims.
 * It then adds the icon, drawn by one of the icon functions in canvas coordinates, and the caption
 * as a text path. ButtonPictures pairs each caption with a resource prefix and an icon, and adds
 * suffix 1 for the normal picture and 2 for the pressed one.
 */
#include "launcher/LogoCaptions.h"
#include "tools/artwork/Paint.h"
#include "tools/artwork/Pictures.h"

#include <QPainter>
#include <functional>

namespace {

using TIcon = std::function<void(QPainter&, const QColor& ink, const QColor& accent)>;

// The face leaves a 4-pixel margin at the sides and 3 at the top and 5 at the bottom of the 170 by
// 60 canvas, room for its soft shadow.
const QRectF Face(4, 3, 162, 52);
const QRectF IconBox(13, 13, 32, 32);
// The caption box starts at x 44, just right of the icons, which reach about x 44 at most.
const QRectF CaptionBox(44, 3, 116, 52);

// A ring at (21, 29) with a shaft to x 42 and two teeth hanging below it; an accent dot fills the
// ring's centre.
void KeyIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    p.setPen(QPen(ink, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(21, 29), 6.5, 6.5);
    p.drawLine(QPointF(27.5, 29), QPointF(42, 29));
    p.drawLine(QPointF(37, 29), QPointF(37, 35));
    p.drawLine(QPointF(41.5, 29), QPointF(41.5, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QPointF(21, 29), 2.4, 2.4);
}

// A door frame open on its right side, with an accent arrow pointing out through the opening.
void DoorIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    p.setPen(QPen(ink, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(29, 18), QPointF(17, 18), QPointF(17, 41), QPointF(29, 41)}));
    p.setPen(QPen(accent, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 29.5), QPointF(42, 29.5));
    p.drawPolyline(QPolygonF({QPointF(36, 23.5), QPointF(42, 29.5), QPointF(36, 35.5)}));
}

// A shield outline built from four curves meeting at (29, 15) and (29, 44), with an accent tick
// inside.
void ShieldIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    QPainterPath shield;
    shield.moveTo(29, 15);
    shield.cubicTo(34, 18, 39, 19, 42, 19);
    shield.cubicTo(42, 31, 38, 39, 29, 44);
    shield.cubicTo(20, 39, 16, 31, 16, 19);
    shield.cubicTo(19, 19, 24, 18, 29, 15);
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    p.setPen(QPen(accent, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(23, 29), QPointF(27.5, 34), QPointF(35.5, 24)}));
}

// A ring with an accent cross made of two crossed rounded bars, each 7 by 19 pixels.
void CrossIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    p.setPen(QPen(ink, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(29, 29.5), 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(25.5, 20, 7, 19), 1.5, 1.5);
    p.drawRoundedRect(QRectF(19.5, 26, 19, 7), 1.5, 1.5);
}

// A triangle outline with an accent bar and dot below it, like an exclamation mark.
void WarningIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({QPointF(29, 15), QPointF(44, 42), QPointF(14, 42)}));
    p.setPen(QPen(accent, 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(29, 24), QPointF(29, 33));
    p.drawPoint(QPointF(29, 38));
}

void BuildingIcon(QPainter& p, const QColor& ink, const QColor& accent)
{
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(18, 16, 15, 26));
    p.drawRect(QRectF(33, 25, 9, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            p.drawRect(QRectF(21.5 + column * 5.5, 20 + row * 6, 3, 3));
}

// grow widens the face on every side; a negative value shrinks it, as for the inner highlight rim.
QPainterPath FacePath(qreal grow = 0)
{
    QPainterPath path;
    path.addRoundedRect(Face.adjusted(-grow, -grow, grow, grow), 12, 12);
    return path;
}

// Normal: brushed silver with dark lettering. Pressed: sunk, dark red with
// light lettering, the content nudged down-right like a key going in.
QImage PaintButton(const QString& caption, const TIcon& icon, bool pressed)
{
    QImage image = NewCanvas(170, 60);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath face = FacePath();
    // The shadow sits 2.5 pixels down when normal and 1 when pressed, so a pressed button looks
    // closer to the surface.
    DrawSoftShape(p, face, QPointF(0, pressed ? 1 : 2.5), pressed ? 2 : 3, QColor(0, 0, 0, pressed ? 150 : 190));

    // The sharp step around the middle of each gradient gives the face a metallic horizon line.
    QLinearGradient body(0, Face.top(), 0, Face.bottom());
    if (pressed) {
        body.setColorAt(0, QColor(0x4a, 0x06, 0x06));
        body.setColorAt(0.48, QColor(0x7e, 0x12, 0x12));
        body.setColorAt(0.52, QColor(0x70, 0x0c, 0x0c));
        body.setColorAt(1, QColor(0x9c, 0x24, 0x1e));
    } else {
        body.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
        body.setColorAt(0.46, QColor(0xd8, 0xde, 0xe5));
        body.setColorAt(0.52, QColor(0xc1, 0xc9, 0xd3));
        body.setColorAt(1, QColor(0xea, 0xee, 0xf3));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(face);

    p.save();
    // Clipping keeps the sunk shading and the brushing inside the rounded corners.
    p.setClipPath(face);
    if (pressed) {
        QLinearGradient sink(0, Face.top(), 0, Face.top() + 12);
        sink.setColorAt(0, QColor(0, 0, 0, 150));
        sink.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(Face, sink);
    } else {
        // Fine horizontal brushing on the silver.
        for (int y = int(Face.top()); y < int(Face.bottom()); y += 2)
            p.fillRect(QRectF(Face.left(), y, Face.width(), 1), QColor(255, 255, 255, (y * 37 % 5) * 6));
    }
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pressed ? QColor(0xff, 0x9a, 0x80, 70) : QColor(255, 255, 255, 200), 1.0));
    // An inner rim 1.5 pixels in catches the light; the darker outer border is drawn after it, on
    // the face edge.
    p.drawPath(FacePath(-1.5));
    p.setPen(QPen(pressed ? QColor(0x24, 0x02, 0x02) : QColor(0x5c, 0x68, 0x76), 1.3));
    p.drawPath(face);

    const QColor ink = pressed ? QColor(0xff, 0xf3, 0xdc) : QColor(0x17, 0x2a, 0x45);
    const QColor accent = pressed ? QColor(0xff, 0xc8, 0x6a) : QColor(0xc0, 0x18, 0x14);
    const QPointF nudge = pressed ? QPointF(1, 1) : QPointF(0, 0);
    // The shift is applied after the face is drawn, so only the icon and caption move when
    // pressed.
    p.translate(nudge);
    icon(p, ink, accent);

    // Two-character captions are spaced out to fill the face like the longer ones.
    QFont font = KaiFont(caption.size() > 2 ? 27 : 30);
    // Captions of up to two characters use 30 points and 12 pixels of letter spacing; longer ones
    // use 27 points with no added spacing.
    if (caption.size() <= 2)
        font.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    const QPainterPath text = TextPath(caption, font, CaptionBox);
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 220));
    // An offset copy behind the caption, light when normal and dark when pressed, gives an
    // engraved look.
    p.drawPath(text.translated(pressed ? QPointF(1, 1.2) : QPointF(0, 1.2)));
    p.setBrush(ink);
    p.drawPath(text);
    return image;
}

} // namespace

std::vector<TPicture> ButtonPictures()
{
    struct TButton
    {
        QString Prefix;
        QString Caption;
        TIcon Icon;
    };
    const TButton buttons[] = {
        {QStringLiteral("ID_X0"), LogoCaptions::Login(), KeyIcon},
        {QStringLiteral("ID_X1"), LogoCaptions::LogOut(), DoorIcon},
        {QStringLiteral("ID_Z0"), LogoCaptions::SubSystem(0), ShieldIcon},
        {QStringLiteral("ID_Z1"), LogoCaptions::SubSystem(1), CrossIcon},
        {QStringLiteral("ID_Z2"), LogoCaptions::SubSystem(2), WarningIcon},
        {QStringLiteral("ID_Z3"), LogoCaptions::SubSystem(3), BuildingIcon},
    };
    std::vector<TPicture> pictures;
    for (const TButton& button : buttons) {
        // Normal pictures end in 1 and pressed ones in 2, so "ID_X0" gives ID_X01 and ID_X02.
        pictures.push_back({button.Prefix + u'1', PaintButton(button.Caption, button.Icon, false)});
        pictures.push_back({button.Prefix + u'2', PaintButton(button.Caption, button.Icon, true)});
    }
    return pictures;
}
