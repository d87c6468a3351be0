#pragma once

#include <QImage>
#include <QPixmap>

#include <optional>

namespace tovan::test {

// The most opaque pixel of a small picture: the colour a symbol was drawn in. None for a picture
// too large to be a symbol, or one with nothing drawn.
inline std::optional<QRgb> symbolInk(const QPixmap& picture)
{
    if (picture.isNull() || picture.width() > 64 || picture.height() > 64)
        return std::nullopt;
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(ink))
                ink = image.pixel(x, y);
    return qAlpha(ink) >= 60 ? std::optional(ink) : std::nullopt;
}

} // namespace tovan::test
