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
    // Paints the mark scaled by (width / 100, height / 100) into `frame`, its colours raised by
    // `brightness` (added to each sRGB component, as a brightness adjustment does).
    static void paint(QPainter& painter, const QRectF& frame, double brightness = 0);
    static QColor bodyColor(double brightness = 0);
    static QColor foldColor(double brightness = 0);

    double brightness() const { return m_brightness; }
    void setBrightness(double brightness);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_brightness = 0;
};

} // namespace tovan
