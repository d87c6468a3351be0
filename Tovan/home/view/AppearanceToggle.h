#pragma once

#include "home/view/HeaderSymbolButton.h"
#include "ui-kit/TovanAppearance.h"

namespace tovan {

// The light / dark switch of the headers. It reads the stored text through its binding on every
// draw and writes only "light" or "dark": after its first use the choice is always explicit.
class AppearanceToggle : public HeaderSymbolButton {
    Q_OBJECT
public:
    explicit AppearanceToggle(AppearanceBinding binding = {}, QWidget* parent = nullptr);

    void setBinding(AppearanceBinding binding);
    // Dark for "dark", light for "light", anything else follows the scheme in effect.
    static bool isDark(const QString& rawValue, ColorScheme shownScheme);
    static QString symbolFor(bool dark) { return dark ? QStringLiteral("sun.max") : QStringLiteral("moon"); }
    static QString helpFor(bool dark) { return dark ? QStringLiteral("Use light mode") : QStringLiteral("Use dark mode"); }
    static QString accessibleNameFor(bool dark)
    {
        return dark ? QStringLiteral("Switch to light mode") : QStringLiteral("Switch to dark mode");
    }
    bool showsDark() const;
    // A click: the toggled preference written through the binding.
    void toggleAppearance();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTexts();
    AppearanceBinding m_binding;
};

} // namespace tovan
