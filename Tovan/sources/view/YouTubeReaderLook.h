#pragma once

#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QColor>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>

// The video reader's one green, and the same green lifted where it is ink on the dark scheme.
namespace tovan::youTubeReaderLook {

inline QColor accent() { return QColor::fromRgbF(0.2f, 0.44f, 0.31f); }
inline QColor accentInk()
{
    return TovanPalette::isDark() ? TovanPalette::liftedForContrast(accent(), TovanPalette::textBackground()) : accent();
}

// A symbol drawn from a cached pixmap: the reader repaints on every position tick, and rendering the
// SVG each time cost more than the rest of the paint.
inline void paintSymbol(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = int(std::ceil(std::min(rect.width(), rect.height())));
    const QString key = QStringLiteral("tovan-video:%1:%2:%3:%4").arg(name).arg(color.rgba()).arg(side).arg(dpr);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = TovanSymbols::pixmap(name, color, side, dpr);
        QPixmapCache::insert(key, pixmap);
    }
    const QRectF target(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side);
    painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

} // namespace tovan::youTubeReaderLook
