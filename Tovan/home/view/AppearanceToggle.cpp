/*
 * Switches between light and dark appearance from a header button whose symbol and texts offer the
 * scheme that is not in effect. The button keeps no copy of the preference: refreshTexts() reads
 * it through the binding each time, on construction, on a click and before each paint.
 */
#include "home/view/AppearanceToggle.h"

#include "ui-kit/WidgetColorScheme.h"

namespace tovan {

AppearanceToggle::AppearanceToggle(AppearanceBinding binding, QWidget* parent)
    : HeaderSymbolButton(QStringLiteral("moon"), QSize(32, 32), 16, Ink::secondary, parent), m_binding(std::move(binding))
{
    setHoverWash(true);
    connect(this, &QAbstractButton::clicked, this, &AppearanceToggle::toggleAppearance);
    refreshTexts();
}

void AppearanceToggle::setBinding(AppearanceBinding binding)
{
    m_binding = std::move(binding);
    refreshTexts();
    update();
}

bool AppearanceToggle::isDark(const QString& raw, ColorScheme shown)
{
    return appearance::effectiveScheme(raw, shown) == ColorScheme::dark;
}

bool AppearanceToggle::showsDark() const
{
    return isDark(m_binding.value(), colorSchemeOf(this));
}

void AppearanceToggle::toggleAppearance()
{
    // The scheme on screen is passed along so that a stored value naming neither light nor dark
    // can still be toggled.
    const TovanAppearance next = appearance::toggled(appearance::fromStored(m_binding.value()), colorSchemeOf(this));
    m_binding.write(appearance::rawValue(next));
    // Has to follow the write, because it reads the preference back through the binding.
    refreshTexts();
    update();
}

void AppearanceToggle::refreshTexts()
{
    const bool dark = showsDark();
    setSymbolName(symbolFor(dark));
    setToolTip(helpFor(dark));
    setAccessibleName(accessibleNameFor(dark));
}

void AppearanceToggle::paintEvent(QPaintEvent* event)
{
    // The preference may have changed elsewhere; read it afresh.
    refreshTexts();
    HeaderSymbolButton::paintEvent(event);
}

} // namespace tovan
