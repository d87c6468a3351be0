/*
 * Turns compiled-in PNG resources into images and the window icon, and draws the padded icon
 * canvas from any image given. A picture that cannot be read gives an empty or smaller result, not
 * an error.
 */
#include "app/BundleImage.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace tovan {

QImage bundleImage(const QString& name)
{
    QImage image;
    // The name "logo" reads ":/images/logo.png"; an empty name is refused before a path is built.
    if (name.isEmpty() || !image.load(QStringLiteral(":/images/%1.png").arg(name), "PNG"))
        return QImage();
    return image;
}

QImage applicationIconImage(const QImage& image)
{
    constexpr int kSide = 1024;
    QImage canvas(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // A null image still gives the full-size canvas, fully transparent.
    if (image.isNull())
        return canvas;
    const QRectF bounds(0, 0, kSide, kSide);
    // 2 % of 1024 is 20.48, so the image fills a square of 983.04 a side; one that is not square
    // is stretched to it.
    const QRectF inset = bounds.adjusted(bounds.width() * 0.02, bounds.height() * 0.02, -bounds.width() * 0.02,
                                         -bounds.height() * 0.02);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(inset, image);
    return canvas;
}

QIcon applicationIcon()
{
    // Built on the first call, which must come after the GUI application exists because pixmaps
    // need it.
    static const QIcon icon = [] {
        QIcon built;
        // Read as PNG: a file given to QIcon is first offered to every image-format plugin.
        for (const int side : applicationIconSizes) {
            QImageReader reader(QStringLiteral(":/images/TovanAppIcon%1.png").arg(side), "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            // A size that does not decode is left out and the others still make the icon.
            if (!image.isNull())
                built.addPixmap(QPixmap::fromImage(image));
        }
        return built;
    }();
    return icon;
}

} // namespace tovan
