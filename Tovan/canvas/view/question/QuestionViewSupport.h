#pragma once

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QPainter;
class QWidget;

namespace tovan::questionView {

// An opaque sRGB colour from components (0 to 1), with an optional opacity.
QColor rgb(double red, double green, double blue, double opacity = 1);
// `role` in the scheme `widget` is drawn in.
QColor role(SemanticColor role, const QWidget* widget);
// The scheme `widget` is drawn in.
ColorScheme schemeOf(const QWidget* widget);
// A system-table font at `size` × `scale` pixels.
QFont font(double size, FontWeight weight, FontDesign design = FontDesign::system, double scale = 1);
// `from` moved toward `to` by `t` (0 … 1), alpha included.
QColor blend(const QColor& from, const QColor& to, double t);
// Sets letter spacing in pixels on a copy of `font`.
QFont tracked(QFont font, double tracking);

// Follows a hover flag with an eased 0 … 1 value over `duration` seconds, at once while motion is
// reduced or the widget is hidden; repaints the widget at each step.
class HoverFade : public QObject {
public:
    HoverFade(QWidget* widget, double duration);
    void setOn(bool on);
    double value() const { return m_value; }
    // Also called at each step (layouts whose size follows the value).
    void setOnStep(std::function<void()> step) { m_step = std::move(step); }

private:
    QPointer<QWidget> m_widget;
    double m_value = 0;
    double m_duration;
    QVariantAnimation m_animation;
    std::function<void()> m_step;
};


} // namespace tovan::questionView
