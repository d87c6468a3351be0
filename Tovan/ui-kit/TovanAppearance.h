#pragma once

#include "ui-kit/TovanPalette.h"

#include <QString>
#include <optional>

namespace tovan {

class UserDefaults;

// The appearance preference, stored as its raw text under "tovan.appearance".
enum class TovanAppearance { system = 0, light = 1, dark = 2 };

namespace appearance {

inline const QString kDefaultsKey = QStringLiteral("tovan.appearance");

// Exact, case-sensitive match of "system", "light" or "dark".
std::optional<TovanAppearance> parse(const QString& rawValue);
QString rawValue(TovanAppearance appearance);
// Any unrecognised text counts as system.
TovanAppearance fromStored(const QString& rawValue);
// The stored text as the screens read it, "system" when nothing is stored.
QString storedRawValue(const UserDefaults& defaults);
// dark → light, light → dark, system → the opposite of the scheme shown now. Never system.
TovanAppearance toggled(TovanAppearance current, ColorScheme shownScheme);
// The scheme the window uses: light and dark force it; system follows the desktop's scheme.
ColorScheme effectiveScheme(const QString& rawValue, ColorScheme systemScheme);

} // namespace appearance

} // namespace tovan

#include <functional>

namespace tovan {

// A two-way binding to the stored appearance text, as the controls that rewrite it are given it.
struct AppearanceBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;

    QString value() const { return get ? get() : QStringLiteral("system"); }
    void write(const QString& rawValue) const
    {
        if (set)
            set(rawValue);
    }
};

} // namespace tovan
