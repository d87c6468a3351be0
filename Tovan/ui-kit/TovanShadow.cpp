#include "ui-kit/TovanShadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

// Exported by QtWidgets (the blur behind QGraphicsBlurEffect); declared here to avoid private headers.
Q_DECL_IMPORT void qt_blurImage(QImage& blurImage, qreal radius, bool quality, int transposed = 0);

namespace tovan {

namespace {

int g_misses = 0;

QCache<QString, QPixmap>& cache()
{
    // Costs are in kilobytes: a few dozen card and capsule shadows fit easily.
    static QCache<QString, QPixmap> instance(16 * 1024);
    return instance;
}

// Three box blurs in a row approximate a Gaussian of the given sigma.
std::vector<int> boxRadii(double sigma)
{
    const int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
                     / (-4.0 * lower - 4.0);
    const int smaller = int(std::lround(m));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i)
        radii.push_back(((i < smaller ? lower : upper) - 1) / 2);
    return radii;
}

// One box pass along a line of `count` values `stride` apart; outside the image counts as clear.
void boxLine(const float* in, float* out, int count, int stride, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= radius && i < count; ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        const int add = i + radius + 1;
        const int drop = i - radius;
        if (add < count)
            sum += in[add * stride];
        if (drop >= 0)
            sum -= in[drop * stride];
    }
}

void blur(std::vector<float>& values, int width, int height, double sigma)
{
    if (sigma <= 0)
        return;
    std::vector<float> scratch(values.size());
    for (int radius : boxRadii(sigma)) {
        if (radius <= 0)
            continue;
        for (int y = 0; y < height; ++y)
            boxLine(values.data() + y * width, scratch.data() + y * width, width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxLine(scratch.data() + x, values.data() + x, height, width, radius);
    }
}

} // namespace

qreal TovanShadow::reach(qreal blurRadius)
{
    return std::ceil(std::max<qreal>(blurRadius, 0) * 2.5) + 1;
}

int TovanShadow::cacheMisses()
{
    return g_misses;
}

QPixmap TovanShadow::pixmap(QSizeF shapeSize, qreal cornerRadius, const QColor& color, qreal blurRadius,
                            qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5 d%6")
                            .arg(shapeSize.width())
                            .arg(shapeSize.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(dpr);
    if (QPixmap* hit = cache().object(key))
        return *hit;
    ++g_misses;

    const qreal margin = reach(blurRadius);
    const QSize pixels(int(std::ceil((shapeSize.width() + 2 * margin) * dpr)),
                       int(std::ceil((shapeSize.height() + 2 * margin) * dpr)));
    if (pixels.isEmpty())
        return {};
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(margin, margin), shapeSize), cornerRadius, cornerRadius);
        p.fillPath(path, Qt::black);
    }
    const int w = pixels.width(), h = pixels.height();
    std::vector<float> values(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            values[size_t(y) * w + x] = line[x] / 255.0f;
    }
    blur(values, w, h, blurRadius * dpr);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const float r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float alpha = std::clamp(values[size_t(y) * w + x], 0.0f, 1.0f) * a;
            line[x] = qRgba(int(r * alpha * 255 + 0.5f), int(g * alpha * 255 + 0.5f), int(b * alpha * 255 + 0.5f),
                            int(alpha * 255 + 0.5f));
        }
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(dpr);
    cache().insert(key, new QPixmap(result), std::max(1, w * h * 4 / 1024));
    return result;
}

void TovanShadow::paintRoundedRect(QPainter& painter, const QRectF& shape, qreal cornerRadius, const QColor& color,
                                   qreal blurRadius, QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal margin = reach(blurRadius);
    const QPointF origin = shape.topLeft() + offset - QPointF(margin, margin);
    // Away from its corners a blurred rounded rectangle is the same all along each side: a large
    // shape (a page at 500 %) is drawn in nine pieces from the shadow of a small one, stretching its
    // middle, so one small picture serves every size and nothing is blurred again as it grows.
    const qreal corner = std::ceil(std::max<qreal>(cornerRadius, 0)) + 2 * margin; // what a corner shapes
    const qreal core = 2 * corner + 2;
    const bool wide = shape.width() > ninePieceSize && shape.width() > core;
    const bool tall = shape.height() > ninePieceSize && shape.height() > core;
    if ((!wide && !tall) || dpr != std::round(dpr)) {
        painter.drawPixmap(origin, pixmap(shape.size(), cornerRadius, color, blurRadius, dpr));
        return;
    }
    const QSizeF coreSize(wide ? core : shape.width(), tall ? core : shape.height());
    const QPixmap shadow = pixmap(coreSize, cornerRadius, color, blurRadius, dpr);
    const qreal outer = margin + corner; // from the picture's edge to its stretched middle
    // Columns and rows of the picture (in its pixels) and of the target, each as three spans; a side
    // that is not stretched is one span drawn as it stands.
    struct Span {
        qreal from, length, sourceFrom, sourceLength;
    };
    const auto spans = [&](bool stretched, qreal start, qreal total, qreal pictureTotal) {
        QList<Span> out;
        if (!stretched) {
            out.append({start, pictureTotal, 0, pictureTotal * dpr});
            return out;
        }
        out.append({start, outer, 0, outer * dpr});
        out.append({start + outer, total - 2 * outer, outer * dpr, 2 * dpr});
        out.append({start + total - outer, outer, (outer + 2) * dpr, outer * dpr});
        return out;
    };
    const QList<Span> columns = spans(wide, origin.x(), shape.width() + 2 * margin, coreSize.width() + 2 * margin);
    const QList<Span> rows = spans(tall, origin.y(), shape.height() + 2 * margin, coreSize.height() + 2 * margin);
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    for (const Span& row : rows)
        for (const Span& column : columns) {
            const QRectF target(column.from, row.from, column.length, row.length);
            if (!clip.isNull() && !clip.intersects(target))
                continue;
            painter.drawPixmap(target, shadow, QRectF(column.sourceFrom, row.sourceFrom, column.sourceLength, row.sourceLength));
        }
}

// A layer's silhouette fades over `radius` (Qt's exponential blur), a rounded shape's over about
// 2.5 sigma: the two looks are the product's, so each keeps its own blur.
void TovanShadow::paintLayer(QPainter& painter, const QRectF& bounds, const QColor& shadowColor, double radius,
                             const QPointF& offset, const std::function<void(QPainter&)>& drawLayer, double minimumScale)
{
    if (shadowColor.alpha() == 0) {
        drawLayer(painter);
        return;
    }
    // Render at the device's scale (by default at least 2×) so small emblems keep crisp edges when
    // the image is drawn back through rotations and scales.
    const QTransform world = painter.worldTransform();
    const double deviceScale = std::max(minimumScale, std::sqrt(std::abs(world.determinant())) *
                                                 (painter.device() ? painter.device()->devicePixelRatioF() : 1.0));
    const double spread = std::max(radius, 0.0) * 2.5 + 2.0;
    const QRectF area = bounds.adjusted(-spread, -spread, spread, spread);
    const QSize pixels(int(std::ceil(area.width() * deviceScale)), int(std::ceil(area.height() * deviceScale)));
    if (pixels.isEmpty()) {
        drawLayer(painter);
        return;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.scale(deviceScale, deviceScale);
        lp.translate(-area.topLeft());
        drawLayer(lp);
    }
    QImage shadow = layer;
    {
        QPainter sp(&shadow);
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shadow.rect(), shadowColor);
    }
    if (radius > 0)
        qt_blurImage(shadow, radius * 2.0 * deviceScale, true);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(area.topLeft() + offset, area.size()), shadow);
    painter.drawImage(area, layer);
    painter.restore();
}

} // namespace tovan
