#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QRgb>

class QWidget;

namespace tovan {

// A colour of the settings kit: a light and a dark value (ARGB), chosen when it is painted from the scheme
// of the widget being drawn, so a change of scheme repaints without rebuilding anything.
struct SettingsColor {
    QRgb light = 0;
    QRgb dark = 0;

    QColor resolve(ColorScheme scheme) const { return QColor::fromRgba(scheme == ColorScheme::dark ? dark : light); }
    // The pair of one of the desktop's semantic colours (which may be translucent).
    static SettingsColor semantic(SemanticColor role);
    QColor resolve(const QWidget* widget) const;
    friend bool operator==(const SettingsColor&, const SettingsColor&) = default;
};

// The nine shared colours of the settings screens.
namespace SettingsPalette {
SettingsColor dynamic(QRgb light, QRgb dark);
const SettingsColor& surface();
const SettingsColor& canvas();
const SettingsColor& ink();
const SettingsColor& mutedInk();
const SettingsColor& accent();
const SettingsColor& accentSoft();
const SettingsColor& hoverFill();
const SettingsColor& subtleFill();
const SettingsColor& border();
} // namespace SettingsPalette

// The accent families of the settings screens.
enum class SettingsHue { green, violet, blue, amber, indigo, teal };

namespace settingsHue {
SettingsColor color(SettingsHue hue);     // glyphs, titles, values
SettingsColor softColor(SettingsHue hue); // badges, washes, borders
} // namespace settingsHue

} // namespace tovan
