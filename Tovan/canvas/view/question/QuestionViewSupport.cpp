/*
 * Supplies the question views with scheme-dependent colours, scaled fonts and an eased hover
 * value. Colours are worked out at the moment of the call, so a caller that stores one must ask
 * again after a scheme change. HoverFade belongs to its widget and drives one animation, whose
 * steps store the value, repaint the widget and then run the optional step callback.
 */
#include "canvas/view/question/QuestionViewSupport.h"

#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QWidget>

namespace tovan::questionView {

QColor rgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor role(SemanticColor role, const QWidget* widget) { return TovanPalette::color(role, colorSchemeOf(widget)); }

ColorScheme schemeOf(const QWidget* widget) { return colorSchemeOf(widget); }

QFont font(double size, FontWeight weight, FontDesign design, double scale)
{
    return TovanFonts::font(size * scale, weight, design);
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QFont tracked(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

HoverFade::HoverFade(QWidget* widget, double duration) : QObject(widget), m_widget(widget), m_duration(duration)
{
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toDouble();
        if (m_widget)
            m_widget->update();
        if (m_step)
            m_step();
    });
}

void HoverFade::setOn(bool on)
{
    const double target = on ? 1.0 : 0.0;
    // Stopped first, so a running fade can't overwrite a value that is set at once below.
    m_animation.stop();
    if (TovanMotionPreference::shared().reduceMotion() || !m_widget || !m_widget->isVisible() || m_value == target) {
        m_value = target;
        if (m_widget)
            m_widget->update();
        if (m_step)
            m_step();
        return;
    }
    // Starts from the current value so that a reversal doesn't jump: turned off at 0.6, it eases
    // from 0.6 to 0 over the full duration.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(int(m_duration * 1000));
    m_animation.start();
}

} // namespace tovan::questionView
