/*
 * Draws a two-tone leaf from fixed curves. Paths and colours come from static functions, and the
 * static paint combines them for any painter and frame. The widget itself holds only a brightness,
 * and its paint event passes that and its whole rectangle to paint.
 */
#include "ui-kit/TovanLeafMark.h"

#include <QPainter>

#include <algorithm>

namespace tovan {

TovanLeafMark::TovanLeafMark(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath TovanLeafMark::bodyPath()
{
    QPainterPath path;
    // Both outlines run in the same direction, so winding fill would keep an overlap between them
    // solid.
    path.setFillRule(Qt::WindingFill);
    path.moveTo(51, 5);
    path.cubicTo(40, 22, 13, 31, 13, 48);
    path.cubicTo(6, 64, 24, 75, 36, 85);
    path.cubicTo(28, 64, 53, 53, 60, 39);
    path.cubicTo(70, 27, 60, 15, 51, 5);
    path.closeSubpath();
    path.moveTo(41, 95);
    path.cubicTo(83, 80, 86, 71, 87, 42);
    path.cubicTo(59, 53, 32, 48, 41, 95);
    path.closeSubpath();
    return path;
}

QPainterPath TovanLeafMark::foldPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(87, 42);
    path.cubicTo(62, 51, 46, 50, 40, 79);
    path.cubicTo(49, 61, 73, 63, 87, 42);
    path.closeSubpath();
    return path;
}

namespace {
QColor leafmarkBrightened(float r, float g, float b, double brightness)
{
    // Clamping keeps components valid for fromRgbF: 0.12 raised by 0.1 gives 0.22, lowered by 0.2
    // it stops at 0.
    const auto lift = [brightness](float c) { return float(std::clamp(c + brightness, 0.0, 1.0)); };
    return QColor::fromRgbF(lift(r), lift(g), lift(b));
}
} // namespace

QColor TovanLeafMark::bodyColor(double brightness)
{
    return leafmarkBrightened(0.12f, 0.31f, 0.21f, brightness);
}

QColor TovanLeafMark::foldColor(double brightness)
{
    return leafmarkBrightened(0.08f, 0.23f, 0.15f, brightness);
}

void TovanLeafMark::setBrightness(double brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    update();
}

void TovanLeafMark::paint(QPainter& painter, const QRectF& frame, double brightness)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translation must precede scaling, or the offset would be scaled too. For a 50 × 50 frame at
    // (10, 20), the design point (87, 42) lands on (53.5, 41).
    painter.translate(frame.topLeft());
    painter.scale(frame.width() / 100.0, frame.height() / 100.0);
    painter.fillPath(bodyPath(), bodyColor(brightness));
    // The fold goes on after the body, because it lies over it.
    painter.fillPath(foldPath(), foldColor(brightness));
    painter.restore();
}

void TovanLeafMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_brightness);
}

} // namespace tovan
