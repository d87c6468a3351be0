#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace tovan {

// The compiled-in PNG ":/images/<name>.png" as an image, or an empty image when it is missing or
// does not decode. Never fails.
QImage bundleImage(const QString& name);

// The application icon drawn from an image: a 1024 × 1024 canvas with the image inset by 2 % of the
// width at the left and right and 2 % of the height at the top and bottom.
QImage applicationIconImage(const QImage& image);

// The sizes of the application icon that are compiled in, as ":/images/TovanAppIcon<size>.png",
// each drawn from applicationIconImage of the brand icon.
inline constexpr int applicationIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The window icon: the compiled-in sizes, each decoded only when the desktop asks for it. Built
// once; later calls give the same icon.
QIcon applicationIcon();

} // namespace tovan
