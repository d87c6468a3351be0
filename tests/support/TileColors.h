#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

namespace tovan::test {

// What a small painted tile (a symbol on a rounded square) shows in a grabbed picture: its fill
// (the commonest colour inside it), its mark (the inside colour that stands out most from the fill)
// and what lies just left of it, at its middle.
struct TileColors {
    QColor fill;
    QColor mark;
    QColor behind;
};

inline TileColors tileColors(const QImage& picture, const QRect& tile)
{
    TileColors colors;
    QHash<QRgb, int> counts;
    // The corners are left out: they are rounded off.
    const QRect inside = tile.adjusted(tile.width() / 5, tile.height() / 5, -tile.width() / 5, -tile.height() / 5);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            colors.fill = QColor::fromRgb(it.key());
        }
    double widest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = TovanPalette::contrastRatio(QColor::fromRgb(it.key()), colors.fill);
        if (ratio > widest) {
            widest = ratio;
            colors.mark = QColor::fromRgb(it.key());
        }
    }
    colors.behind = QColor::fromRgb(picture.pixel(std::max(0, tile.left() - 2), tile.center().y()));
    return colors;
}

} // namespace tovan::test
