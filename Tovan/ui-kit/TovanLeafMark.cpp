#include "ui-kit/TovanLeafMark.h"

#include <QPainter>

namespace tovan {

TovanLeafMark::TovanLeafMark(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath TovanLeafMark::bodyPath()
{
    QPainterPath path;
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

void TovanLeafMark::paint(QPainter& painter, const QRectF& frame)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    painter.scale(frame.width() / 100.0, frame.height() / 100.0);
    painter.fillPath(bodyPath(), QColor::fromRgbF(0.12f, 0.31f, 0.21f));
    painter.fillPath(foldPath(), QColor::fromRgbF(0.08f, 0.23f, 0.15f));
    painter.restore();
}

void TovanLeafMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}

} // namespace tovan
