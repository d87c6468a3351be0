#pragma once

#include <QPainterPath>
#include <QWidget>

namespace tovan {

// The product's leaf glyph, drawn in a 100 × 100 design space and stretched to whatever frame it gets.
class TovanLeafMark : public QWidget {
    Q_OBJECT
public:
    explicit TovanLeafMark(QWidget* parent = nullptr);

    // Design-space paths (x right, y down, origin top-left).
    static QPainterPath bodyPath();
    static QPainterPath foldPath();
    // Paints the mark scaled by (width / 100, height / 100) into `frame`.
    static void paint(QPainter& painter, const QRectF& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovan
