/*
 * Provides the helpers that the picture painters share: transparent premultiplied canvases, the
 * two font choices, text outlines centred on their ink, a box blur and soft shadows. DrawSoftShape
 * builds on NewCanvas and Blurred. It fills the shape into a mask the size of the whole device,
 * blurs the mask and composites it at the device origin. Blurred splits each pixel into four
 * integer channels, blurs each channel with three separable box passes, and packs the channels
 * back together.
 */
#include "tools/artwork/Paint.h"

#include <QPainter>
#include <algorithm>
#include <vector>

QImage NewCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QFont KaiFont(qreal pixelSize)
{
    QFont font(QStringLiteral("AR PL UKai TW"));
    // The pixel size is rounded to a whole pixel, so 20.4 becomes 20.
    font.setPixelSize(qRound(pixelSize));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont LatinFont(qreal pixelSize, int weight)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPainterPath TextPath(const QString& text, const QFont& font, const QRectF& box)
{
    QPainterPath path;
    // addText puts the baseline at y 0. The ink's bounding box, not the font metrics, is then
    // moved so that its centre lands on the box's centre.
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    path.translate(box.center() - ink.center());
    return path;
}

namespace {

// One horizontal and one vertical running-sum pass over the alpha channel.
void BoxBlurPass(std::vector<int>& alpha, int width, int height, int radius)
{
    // The results go into a separate buffer, because the running sum still has to read neighbours
    // that have not been blurred yet. The buffer is sized to the longer side so one buffer serves
    // both rows and columns.
    std::vector<int> line(std::max(width, height));
    // With radius 2, each output averages 5 samples.
    const int span = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        int sum = 0;
        // Indexes past either edge are clamped, so the edge pixel stands in for the missing
        // neighbours.
        for (int x = -radius; x <= radius; ++x)
            sum += alpha[y * width + std::clamp(x, 0, width - 1)];
        for (int x = 0; x < width; ++x) {
            line[x] = sum / span;
            // The window slides by one step: the sample entering at x+radius+1 is added and the
            // one leaving at x−radius is removed, both clamped to the edges. With radius 1, x 0
            // averages a0, a0 and a1.
            sum += alpha[y * width + std::min(x + radius + 1, width - 1)];
            sum -= alpha[y * width + std::max(x - radius, 0)];
        }
        std::copy_n(line.begin(), width, alpha.begin() + y * width);
    }
    // The vertical pass works on the values the row pass already blurred, so together the two
    // passes make a square box.
    for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += alpha[std::clamp(y, 0, height - 1) * width + x];
        for (int y = 0; y < height; ++y) {
            line[y] = sum / span;
            sum += alpha[std::min(y + radius + 1, height - 1) * width + x];
            sum -= alpha[std::max(y - radius, 0) * width + x];
        }
        for (int y = 0; y < height; ++y)
            alpha[y * width + x] = line[y];
    }
}

} // namespace

QImage Blurred(const QImage& image, int radius)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<int> channels[4];
    for (auto& channel : channels)
        channel.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            channels[0][y * width + x] = qAlpha(p);
            channels[1][y * width + x] = qRed(p);
            channels[2][y * width + x] = qGreen(p);
            channels[3][y * width + x] = qBlue(p);
        }
    }
    for (auto& channel : channels)
        for (int pass = 0; pass < 3; ++pass)
            BoxBlurPass(channel, width, height, std::max(1, radius / 2));
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            const int a = channels[0][i];
            // Each colour channel is capped at alpha, because premultiplied pixels must never have
            // a colour value above their alpha.
            row[x] = qRgba(std::min(channels[1][i], a), std::min(channels[2][i], a), std::min(channels[3][i], a), a);
        }
    }
    return result;
}

void DrawSoftShape(QPainter& painter, const QPainterPath& shape, QPointF offset, int radius, const QColor& colour,
                   int strength)
{
    // With no device, the rectangle is empty and so is the mask.
    const QRect device =
        painter.device() ? QRect(0, 0, painter.device()->width(), painter.device()->height()) : QRect();
    QImage mask = NewCanvas(device.width(), device.height());
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // The mask copies the painter's transform and adds the offset, so it is in device pixels.
        // That is why the painter resets its transform before drawing the mask at (0,0), with save
        // and restore keeping the caller's state.
        maskPainter.setTransform(painter.transform());
        maskPainter.translate(offset);
        maskPainter.fillPath(shape, colour);
    }
    const QImage soft = Blurred(mask, radius);
    painter.save();
    painter.resetTransform();
    // Each extra draw composites the same blur again, making the shadow denser. The default
    // strength is 1.
    for (int i = 0; i < strength; ++i)
        painter.drawImage(0, 0, soft);
    painter.restore();
}

QColor Mix(const QColor& a, const QColor& b, qreal amount)
{
    // Each channel, alpha included, is interpolated on a straight line and rounded. For example,
    // mix(0, 255, 0.5) gives 128.
    const auto mix = [amount](int u, int v) { return qRound(u + (v - u) * amount); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}
