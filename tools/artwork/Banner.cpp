/*
 * Paints the four frames of the title banner. The system name is a text path, outlined and
 * gradient-filled, over glows that widen and brighten with the frame number. The Latin subtitle
 * sits beneath it, between two fading gold rules. BannerPictures names the frames ID_MB1 to
 * ID_MB4, with frame 0 first.
 */
#include "tools/artwork/Paint.h"
#include "tools/artwork/Pictures.h"

#include <QPainter>

namespace {

const QString SystemName = QStringLiteral("消防安全管理資訊系統");
const QString SystemNameLatin = QStringLiteral("VELMORA  SAFETY  MANAGEMENT  SYSTEM");

// Frame 0 is the dimmest; the screen plays them up and down, so the name
// seems to breathe like embers.
QImage PaintBanner(int frame)
{
    QImage image = NewCanvas(366, 71);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QPainterPath name = TextPath(SystemName, KaiFont(33), QRectF(0, 6, 366, 42));
    QFont latin = LatinFont(9.5, QFont::Bold);
    latin.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QPainterPath english = TextPath(SystemNameLatin, latin, QRectF(0, 50, 366, 12));

    // level is 0, 1/3, 2/3 and 1 for frames 0 to 3. Each glow and fill colour is mixed by it
    // between a dim end and a bright end.
    const qreal level = frame / 3.0;
    const QColor ember = Mix(QColor(0xff, 0x50, 0x00, 70), QColor(0xff, 0x98, 0x18, 255), level);
    // The glow's third argument grows 8, 11, 14, 17 over the frames; the last one is 1, 1, 2, 2 by
    // integer division.
    DrawSoftShape(p, name, QPointF(0, 0), 8 + 3 * frame, ember, 1 + frame / 2);
    DrawSoftShape(p, name, QPointF(0, 0), 3, Mix(QColor(0xff, 0xa0, 0x30, 40), QColor(0xff, 0xf4, 0xa0, 240), level));
    // A dark copy offset by 1.5 and 2 pixels gives the name a drop shadow.
    DrawSoftShape(p, name, QPointF(1.5, 2), 2, QColor(0, 0, 0, 160));

    QLinearGradient fill(0, 14, 0, 44);
    fill.setColorAt(0, QColor(0xff, 0xff, 0xf2));
    fill.setColorAt(0.55, Mix(QColor(0xff, 0xd6, 0x70), QColor(0xff, 0xf0, 0xb0), level));
    fill.setColorAt(1, Mix(QColor(0xe8, 0x7a, 0x1a), QColor(0xff, 0xb4, 0x30), level));
    p.setPen(QPen(QColor(0x4a, 0x10, 0x02), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The dark outline is stroked before the fill, so the fill covers the inner half of the
    // 1.6-pixel pen and only a thin outer edge shows.
    p.drawPath(name);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(name);

    // Gold rules either side of the Latin line.
    const QRectF ink = english.boundingRect();
    // The left rule runs from x 20 to 8 pixels before the text and fades in towards it. The right
    // rule mirrors it from 8 pixels after the text to x 346, which is 20 from the right edge.
    QLinearGradient left(20, 0, ink.left() - 8, 0);
    left.setColorAt(0, QColor(0xf6, 0xd2, 0x6b, 0));
    left.setColorAt(1, QColor(0xf6, 0xd2, 0x6b, 220));
    p.fillRect(QRectF(20, ink.center().y() - 0.6, ink.left() - 28, 1.2), left);
    QLinearGradient right(ink.right() + 8, 0, 346, 0);
    right.setColorAt(0, QColor(0xf6, 0xd2, 0x6b, 220));
    right.setColorAt(1, QColor(0xf6, 0xd2, 0x6b, 0));
    p.fillRect(QRectF(ink.right() + 8, ink.center().y() - 0.6, 338 - ink.right(), 1.2), right);
    // The Latin text gets a dark soft shadow offset by one pixel, then a pale fill over it.
    DrawSoftShape(p, english, QPointF(1, 1), 2, QColor(0, 0, 0, 200));
    p.setBrush(QColor(0xe8, 0xf1, 0xfb));
    p.drawPath(english);
    return image;
}

} // namespace

std::vector<TPicture> BannerPictures()
{
    std::vector<TPicture> pictures;
    for (int frame = 0; frame < 4; ++frame)
        pictures.push_back({QStringLiteral("ID_MB%1").arg(frame + 1), PaintBanner(frame)});
    return pictures;
}
