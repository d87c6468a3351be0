#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tovan {

// Symbol names as the layouts give them ("gear.badge.xmark", "checkmark.circle.fill") mapped through
// one table to the bundled Phosphor icons: the regular weight for outline names, the fill weight for
// names ending in ".fill". Icons are monochrome and tinted when painted.
class TovanSymbols {
public:
    static bool contains(const QString& name);
    static QStringList names();
    // ":/icons/phosphor/<weight>/<icon>.svg", or empty for a name not in the table.
    static QString resourcePath(const QString& name);

    // A square pixmap of pixelSize device-independent pixels in the given colour; null for an unknown
    // name. devicePixelRatio 0 means the application's.
    static QPixmap pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio = 0);
    // An icon that paints the symbol in the given colour at whatever size it is asked for (dimmed when
    // disabled). Null for an unknown name.
    static QIcon icon(const QString& name, const QColor& color);
    // Paints into rect (keeping the square aspect, centred).
    static void paint(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color);
};

} // namespace tovan
