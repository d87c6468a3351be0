/*
 * Resolves the quiz screens' colours through the palette, either for a given scheme or for the
 * scheme a widget is in, and adds one red that ignores the scheme.
 */
#include "assessments/view/QuizColors.h"

#include "ui-kit/WidgetColorScheme.h"

namespace tovan {

QColor quizWindowBackground(ColorScheme scheme) { return TovanPalette::color(SemanticColor::windowBackground, scheme); }

QColor quizAccentRed()
{
    // Built on the first call and reused afterwards.
    static const QColor red = QColor::fromRgbF(0.56f, 0.08f, 0.11f, 1.0f);
    return red;
}

namespace quizLook {
QColor role(SemanticColor color, const QWidget* widget) { return TovanPalette::color(color, colorSchemeOf(widget)); }
QColor role(SemanticColor color, const QWidget* widget, double alpha)
{
    return TovanPalette::withAlpha(role(color, widget), alpha);
}
} // namespace quizLook

} // namespace tovan
