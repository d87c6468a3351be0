#pragma once

#include <QImage>
#include <QString>

namespace tovan {

// The compiled-in PNG ":/images/<name>.png" as an image, or an empty image when it is missing or
// does not decode. Never fails.
QImage bundleImage(const QString& name);

// The application icon drawn from an image: a 1024 × 1024 canvas with the image inset by 2 % of the
// width at the left and right and 2 % of the height at the top and bottom.
QImage applicationIconImage(const QImage& image);

} // namespace tovan
