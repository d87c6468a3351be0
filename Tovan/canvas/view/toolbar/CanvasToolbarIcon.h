#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace tovan {

// The face of a toolbar button: one symbol in a 36-point square, on a black rounded square while
// highlighted (active or hovered look the same).
struct CanvasToolbarIcon {
    static constexpr double edge = 36;
    static constexpr double cornerRadius = 9;
    // The symbol as the system font of 14 points draws it.
    static constexpr double symbolPointSize = 14;
    static constexpr double symbolEdge = 16;

    QString symbol;
    bool highlighted = false;
    ColorScheme colorScheme = ColorScheme::light;

    // White when highlighted; otherwise the moon is full black in the light scheme, and every other
    // symbol white at 0.72 in dark and black at 0.58 in light.
    static QColor foreground(const QString& symbol, bool highlighted, ColorScheme scheme);
    QColor foreground() const { return foreground(symbol, highlighted, colorScheme); }

    // The rounded square that is drawn and that takes clicks.
    static QPainterPath shape(const QRectF& square);

    // Paints into `square`; `highlight` from 0 to 1 eases between the plain and highlighted looks
    // (the hover animation); `highlighted` alone decides at the ends.
    void paint(QPainter& painter, const QRectF& square, double highlight) const;
};

} // namespace tovan
