#include "tools/artwork/Paint.h"
#include "tools/artwork/Pictures.h"

#include <QPainter>
#include <array>
#include <cmath>

// The frame is drawn once as a model panel ten pieces wide and six high and
// then cut into 64-pixel pieces. The screen repeats the fill pieces sideways
// and the edge and body rows downwards, so everything outside the corners and
// the tab shoulders depends on x alone or on y (modulo one piece) alone.
namespace {

constexpr int Piece = 64;
constexpr int ModelWidth = 10 * Piece;
constexpr int ModelHeight = 6 * Piece;
constexpr qreal OuterLeft = 6, OuterRight = ModelWidth - 6;
constexpr qreal EdgeTop = 36, TabTop = 4, OuterBottom = ModelHeight - 6;
constexpr qreal Corner = 16;
constexpr qreal RimWidth = 9;
// The inner dark panel holds the notices text: its fill must cover the
// notices rectangle, 45 pixels in from the frame's left, 48 in from its right,
// from 8 pixels into the fourth row down to 44 pixels into the last.
constexpr qreal InnerLeft = 40, InnerRight = ModelWidth - 40, InnerTop = 3 * Piece + 4, InnerBottom = 5 * Piece + 48;

const QColor RimDark(0x39, 0x44, 0x55);
const QColor RimSilver(0xb4, 0xc0, 0xce);
const QColor RimLight(0xee, 0xf3, 0xf8);
const QColor Steel(0x2c, 0x47, 0x69);
const QColor InnerGroove(0x15, 0x24, 0x38);
const QColor InnerFill(0x06, 0x13, 0x25);

QPainterPath Silhouette()
{
    QPainterPath path;
    path.moveTo(OuterLeft, EdgeTop + Corner);
    path.quadTo(OuterLeft, EdgeTop, OuterLeft + Corner, EdgeTop);
    // Left shoulder of the raised tab, inside the third piece of the top row.
    path.lineTo(2 * Piece + 8, EdgeTop);
    path.cubicTo(2 * Piece + 20, EdgeTop, 2 * Piece + 16, TabTop, 2 * Piece + 28, TabTop);
    path.lineTo(8 * Piece - 28, TabTop);
    path.cubicTo(8 * Piece - 16, TabTop, 8 * Piece - 20, EdgeTop, 8 * Piece - 8, EdgeTop);
    path.lineTo(OuterRight - Corner, EdgeTop);
    path.quadTo(OuterRight, EdgeTop, OuterRight, EdgeTop + Corner);
    path.lineTo(OuterRight, OuterBottom - Corner);
    path.quadTo(OuterRight, OuterBottom, OuterRight - Corner, OuterBottom);
    path.lineTo(OuterLeft + Corner, OuterBottom);
    path.quadTo(OuterLeft, OuterBottom, OuterLeft, OuterBottom - Corner);
    path.closeSubpath();
    return path;
}

// Brushed steel: streaks along x whose brightness repeats every piece height.
void PaintBrushedSteel(QPainter& p)
{
    for (int y = 0; y < ModelHeight; ++y) {
        const qreal phase = 2 * M_PI * (y % Piece) / Piece;
        const qreal streak = 0.5 * std::sin(3 * phase) + 0.35 * std::sin(7 * phase + 1.3) + 0.25 * std::sin(13 * phase);
        p.fillRect(QRectF(0, y, ModelWidth, 1), Steel.lighter(100 + int(6 * streak)));
    }
}

void PaintRim(QPainter& p, const QPainterPath& outline)
{
    p.save();
    p.setClipPath(outline);
    p.setBrush(Qt::NoBrush);
    const std::array<std::pair<qreal, QColor>, 4> strokes{{
        {2 * RimWidth, RimDark},
        {2 * RimWidth - 4, RimSilver},
        {2 * RimWidth - 11, RimLight},
        {3, QColor(255, 255, 255, 200)},
    }};
    for (const auto& [width, colour] : strokes) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(outline);
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(10, 16, 26, 220), 1.2));
    p.drawPath(outline);
}

void PaintInnerPanel(QPainter& p)
{
    const QRectF groove(InnerLeft, InnerTop, InnerRight - InnerLeft, InnerBottom - InnerTop);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x76, 0x98));
    p.drawRoundedRect(groove.adjusted(-1, -1, 1, 1), 6, 6);
    p.setBrush(InnerGroove);
    p.drawRoundedRect(groove.adjusted(-1, -1, 0, 0), 6, 6);
    // The notices scroll by moving the panel's pixels, so inside the notices
    // rectangle the panel must look the same on every row: no rounded
    // corners and no shading that changes downwards.
    const QRectF body = groove.adjusted(2, 2, -2, -2);
    p.setBrush(InnerFill);
    p.drawRect(body);
    p.fillRect(QRectF(body.left(), body.top(), body.width(), 2), QColor(0, 0, 0, 140));
    QLinearGradient left(body.left(), 0, body.left() + 8, 0);
    left.setColorAt(0, QColor(0, 0, 0, 110));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(body.left(), body.top(), 8, body.height()), left);
}

void PaintBolt(QPainter& p, QPointF centre)
{
    QRadialGradient head(centre + QPointF(-1.2, -1.2), 4.5);
    head.setColorAt(0, QColor(0xfb, 0xfd, 0xff));
    head.setColorAt(0.6, QColor(0x9c, 0xa9, 0xb8));
    head.setColorAt(1, QColor(0x4a, 0x55, 0x64));
    p.setPen(QPen(QColor(0x2a, 0x32, 0x3e), 0.8));
    p.setBrush(head);
    p.drawEllipse(centre, 3.6, 3.6);
    p.setPen(QPen(QColor(0x3a, 0x44, 0x52), 1.0));
    p.drawLine(centre + QPointF(-2, 2), centre + QPointF(2, -2));
}

QImage PaintModel()
{
    QImage model = NewCanvas(ModelWidth, ModelHeight);
    QPainter p(&model);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = Silhouette();
    DrawSoftShape(p, outline, QPointF(0, 2.5), 4, QColor(0, 0, 0, 170));
    p.save();
    p.setClipPath(outline);
    PaintBrushedSteel(p);
    p.restore();
    PaintInnerPanel(p);
    PaintRim(p, outline);
    const qreal inset = RimWidth / 2 + 1;
    PaintBolt(p, QPointF(OuterLeft + inset + 4, EdgeTop + inset + 4));
    PaintBolt(p, QPointF(OuterRight - inset - 4, EdgeTop + inset + 4));
    PaintBolt(p, QPointF(OuterLeft + inset + 4, OuterBottom - inset - 4));
    PaintBolt(p, QPointF(OuterRight - inset - 4, OuterBottom - inset - 4));
    return model;
}

QImage PaintTile()
{
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(QColor(0x0a, 0x1b, 0x30));
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    // A fine diamond lattice; each line is drawn again one tile over so it wraps.
    p.setPen(QPen(QColor(0x10, 0x27, 0x43), 1.0));
    for (int shift : {-16, 0, 16}) {
        p.drawLine(QPointF(shift, 0), QPointF(shift + 16, 16));
        p.drawLine(QPointF(shift + 16, 0), QPointF(shift, 16));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x17, 0x34, 0x57));
    p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
    return tile;
}

} // namespace

std::vector<TPicture> FramePictures()
{
    const QImage model = PaintModel();
    const auto piece = [&model](int column, int row) { return model.copy(column * Piece, row * Piece, Piece, Piece); };
    // Column and row of each piece in the model, in resource order.
    const std::array<std::pair<int, int>, 18> places{{
        {0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {7, 0},
        {9, 0},
        {0, 1},
        {1, 1},
        {9, 1},
        {0, 3},
        {1, 3},
        {9, 3},
        {0, 4},
        {1, 4},
        {9, 4},
        {0, 5},
        {1, 5},
        {9, 5},
    }};
    std::vector<TPicture> pictures;
    for (size_t i = 0; i < places.size(); ++i)
        pictures.push_back(
            {QStringLiteral("ID_%1").arg(i + 1, 2, 10, QLatin1Char('0')), piece(places[i].first, places[i].second)});
    pictures.push_back({QStringLiteral("ID_TILE"), PaintTile()});
    return pictures;
}
