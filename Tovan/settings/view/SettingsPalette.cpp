/*
 * Holds the settings colours as pairs of a light and a dark value, and picks one of the two by a
 * widget's colour scheme. Each palette function shares one static pair, while the hue functions
 * build theirs from a row of hueRows; both go through dynamic, which makes the values opaque. No
 * resolved colour is kept here, so a caller has to resolve again after a scheme change.
 */
#include "settings/view/SettingsPalette.h"

#include "ui-kit/WidgetColorScheme.h"

namespace tovan {

QColor SettingsColor::resolve(const QWidget* widget) const { return resolve(colorSchemeOf(widget)); }

// Copies both variants of the kit's role into a pair. Unlike dynamic, rgba carries the role's own
// alpha over, so a translucent colour stays translucent.
SettingsColor SettingsColor::semantic(SemanticColor role)
{
    return {TovanPalette::color(role, ColorScheme::light).rgba(), TovanPalette::color(role, ColorScheme::dark).rgba()};
}

namespace SettingsPalette {

// Opaque sRGB values 0xRRGGBB.
SettingsColor dynamic(QRgb light, QRgb dark) { return SettingsColor{0xFF000000u | light, 0xFF000000u | dark}; }

// Function-local statics: built once, on first use, safely from any thread.
const SettingsColor& surface() { static const SettingsColor c = dynamic(0xFFFFFF, 0x202120); return c; }
const SettingsColor& canvas() { static const SettingsColor c = dynamic(0xFAFAF8, 0x262826); return c; }
const SettingsColor& ink() { static const SettingsColor c = dynamic(0x141414, 0xF4F5F2); return c; }
const SettingsColor& mutedInk() { static const SettingsColor c = dynamic(0x8A8A85, 0xAAAEA7); return c; }
const SettingsColor& accent() { static const SettingsColor c = dynamic(0x1F6B40, 0x83C79B); return c; }
const SettingsColor& accentSoft() { static const SettingsColor c = dynamic(0xEDF5EE, 0x293D2F); return c; }
const SettingsColor& hoverFill() { static const SettingsColor c = dynamic(0xF5F5F3, 0x333633); return c; }
const SettingsColor& subtleFill() { static const SettingsColor c = dynamic(0xF0F0EE, 0x383B38); return c; }
const SettingsColor& border() { static const SettingsColor c = dynamic(0xE2E2DF, 0x4B504B); return c; }

} // namespace SettingsPalette

namespace settingsHue {

namespace {
struct HueRow {
    QRgb strongLight, strongDark, softLight, softDark;
};
// Indexed by the number of a SettingsHue without a range check, so the rows must stand in the
// enum's order and a new hue needs its row at the same position. The green row repeats the values
// of accent and accentSoft.
constexpr HueRow hueRows[] = {
    {0x1F6B40, 0x83C79B, 0xEDF5EE, 0x293D2F}, // green
    {0x6A3DBA, 0xBFA1ED, 0xF3EEFB, 0x362C46}, // violet
    {0x1E57B0, 0x94B8EF, 0xEAF2FD, 0x27374D}, // blue
    {0x9E5F14, 0xE6B777, 0xFDF2E4, 0x433626}, // amber
    {0x3F4CA8, 0xAAB3ED, 0xEDEEFB, 0x2F324B}, // indigo
    {0x0F6668, 0x83C9C9, 0xE6F3F3, 0x263F40}, // teal
};
} // namespace

SettingsColor color(SettingsHue hue)
{
    const HueRow& row = hueRows[int(hue)];
    // Made anew at each use, unlike the palette's shared colours.
    return SettingsPalette::dynamic(row.strongLight, row.strongDark);
}

SettingsColor softColor(SettingsHue hue)
{
    const HueRow& row = hueRows[int(hue)];
    // The blue row, for example, gives 0xEAF2FD in light and 0x27374D in dark.
    return SettingsPalette::dynamic(row.softLight, row.softDark);
}

} // namespace settingsHue

} // namespace tovan
