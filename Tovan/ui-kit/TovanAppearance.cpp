/*
 * Turns the stored appearance text into a preference and the preference into the colour scheme to
 * draw. Reading is tolerant: text that parse() does not know ends up as system, so a damaged
 * setting follows the desktop. These functions hold no state and write nothing back.
 */
#include "ui-kit/TovanAppearance.h"

#include "foundation/UserDefaults.h"

namespace tovan::appearance {

std::optional<TovanAppearance> parse(const QString& raw)
{
    if (raw == QLatin1String("system"))
        return TovanAppearance::system;
    if (raw == QLatin1String("light"))
        return TovanAppearance::light;
    if (raw == QLatin1String("dark"))
        return TovanAppearance::dark;
    return std::nullopt;
}

QString rawValue(TovanAppearance a)
{
    switch (a) {
    case TovanAppearance::system: return QStringLiteral("system");
    case TovanAppearance::light: return QStringLiteral("light");
    case TovanAppearance::dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("system");
}

TovanAppearance fromStored(const QString& raw)
{
    return parse(raw).value_or(TovanAppearance::system);
}

QString storedRawValue(const UserDefaults& defaults)
{
    // The text is returned unchecked; fromStored() or effectiveScheme() deals with unknown values.
    return defaults.optionalString(kDefaultsKey).value_or(QStringLiteral("system"));
}

TovanAppearance toggled(TovanAppearance current, ColorScheme shown)
{
    switch (current) {
    case TovanAppearance::dark: return TovanAppearance::light;
    case TovanAppearance::light: return TovanAppearance::dark;
    case TovanAppearance::system: break;
    }
    // From system the choice goes by what is on screen, so that one toggle visibly changes it: a
    // desktop shown dark gives light.
    return shown == ColorScheme::dark ? TovanAppearance::light : TovanAppearance::dark;
}

ColorScheme effectiveScheme(const QString& raw, ColorScheme systemScheme)
{
    switch (fromStored(raw)) {
    case TovanAppearance::light: return ColorScheme::light;
    case TovanAppearance::dark: return ColorScheme::dark;
    case TovanAppearance::system: break;
    }
    return systemScheme;
}

} // namespace tovan::appearance
