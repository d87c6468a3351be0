#pragma once

#include "ui-kit/TovanPalette.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tovan {

// The one surface the review tab's panels lie on: the window colour in a rounded rectangle of
// radius 15, a faint outline and a soft shadow below.
struct ReviewPanelSurface {
    static constexpr double cornerRadius = 15;
    static void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme);
};

// A widget drawn on the review panel surface; its content is whatever layout the caller sets.
class ReviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit ReviewPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The surface drawn once per size, scheme and pixel ratio: a large antialiased path is most of
    // a panel's paint.
    QPixmap m_surface;
    ColorScheme m_surfaceScheme = ColorScheme::light;
};

} // namespace tovan
