/*
 * Paints a drawing through a shared cache of pixmaps, so that repeated paints become copies. A
 * request is first tested for whether a copy would land exactly on device pixels; if not, the
 * drawing runs straight on the painter. Otherwise the pixmap is looked up, rendered on a miss, and
 * copied in bands. The cache and the miss counter are shared by all callers and have no lock, so
 * calls belong on the interface thread, as QPixmap does.
 */
#include "ui-kit/CachedPicture.h"

#include "ui-kit/TovanPalette.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace tovan::cachedPicture {

namespace {

int g_misses = 0;

QCache<QString, QPixmap>& cache()
{
    // Costs in kilobytes: a few dozen large cards and a few hundred emblems.
    static QCache<QString, QPixmap> instance(48 * 1024);
    return instance;
}

} // namespace

int misses()
{
    return g_misses;
}

void paint(QPainter& painter, const QString& key, const QRectF& target, double margin,
           const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const QPointF corner = target.topLeft() - QPointF(margin, margin);
    // The device transform includes the pixel ratio: at 1.5, a corner at x = 1 falls on 1.5 and is
    // drawn directly, while x = 2 falls on 3 and can be copied.
    const QPointF device = painter.deviceTransform().map(corner);
    const bool blittable = painter.device() && painter.worldTransform().type() <= QTransform::TxTranslate
                           && device == QPointF(std::round(device.x()), std::round(device.y()));
    if (!blittable) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, target);
        painter.restore();
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The position is left out because the drawing is always rendered at (margin, margin).
    // Anything else that changes the drawing must be in the caller's key, or an outdated picture
    // is copied.
    const QString full = QStringLiteral("%1|%2x%3|%4|%5|%6")
                             .arg(key, QString::number(target.width()), QString::number(target.height()),
                                  QString::number(margin), QString::number(int(TovanPalette::currentScheme())),
                                  QString::number(ratio));
    QPixmap* picture = cache().object(full);
    if (!picture) {
        ++g_misses;
        const QSizeF logical(target.width() + 2 * margin, target.height() + 2 * margin);
        QImage image((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            draw(p, QRectF(QPointF(margin, margin), target.size()));
        }
        auto* made = new QPixmap(QPixmap::fromImage(std::move(image)));
        // A 780 × 240 pixmap costs 731. The minimum of 1 keeps tiny pictures from counting as
        // free, and the 64-bit product avoids overflow.
        const int cost = std::max(1, int(qint64(made->width()) * made->height() * 4 / 1024));
        // insert takes ownership and deletes a pixmap it refuses, so `made` must not be used
        // afterwards.
        if (!cache().insert(full, made, cost)) {
            // Larger than the whole cache: drawn, not kept.
            QPainter& p = painter;
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, target);
            p.restore();
            return;
        }
        picture = cache().object(full);
    }
    // In bands: a blit taller than that is split among the painting threads, and waking them costs
    // more than the copy.
    constexpr int band = 48;
    const qreal ratio2 = picture->devicePixelRatio();
    const int rows = picture->height();
    // At ratio 2 a band is 96 rows, so 250 rows go out as 96, 96 and 58.
    const int step = std::max(1, int(band * ratio2));
    for (int top = 0; top < rows; top += step) {
        const int h = std::min(step, rows - top);
        painter.drawPixmap(QRectF(corner + QPointF(0, top / ratio2), QSizeF(picture->width() / ratio2, h / ratio2)),
                           *picture, QRectF(0, top, picture->width(), h));
    }
}

} // namespace tovan::cachedPicture
