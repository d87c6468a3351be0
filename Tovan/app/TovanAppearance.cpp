/*
 * Keeps the appearance preference in the standard user defaults and announces changes to it. Reads
 * go to the store each time, with no copy held here, and the binding and the toggle both write
 * through one setter, so one signal covers them.
 */
#include "app/TovanAppearance.h"

#include "foundation/UserDefaults.h"

namespace tovan {

namespace appearance {

ColorScheme paletteScheme(DesktopColorScheme::Scheme desktop)
{
    return desktop == DesktopColorScheme::Scheme::dark ? ColorScheme::dark : ColorScheme::light;
}

} // namespace appearance

TovanAppearanceSetting& TovanAppearanceSetting::shared()
{
    static TovanAppearanceSetting instance;
    return instance;
}

QString TovanAppearanceSetting::rawValue() const
{
    return appearance::storedRawValue(UserDefaults::standard());
}

void TovanAppearanceSetting::setRawValue(const QString& raw)
{
    if (UserDefaults::standard().optionalString(appearance::kDefaultsKey) == raw)
        return;
    // Store before emitting, so a slot that calls rawValue() sees the new text.
    UserDefaults::standard().setValue(appearance::kDefaultsKey, raw);
    emit changed();
}

AppearanceBinding TovanAppearanceSetting::binding()
{
    return {[this] { return rawValue(); }, [this](const QString& raw) { setRawValue(raw); }};
}

TovanAppearance TovanAppearanceSetting::toggle(ColorScheme shown)
{
    const TovanAppearance next = appearance::toggled(appearance(), shown);
    setRawValue(appearance::rawValue(next));
    return next;
}

} // namespace tovan
