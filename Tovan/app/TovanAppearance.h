#pragma once

#include "platform/desktop/DesktopColorScheme.h"
#include "ui-kit/TovanPalette.h"

#include <QObject>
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
// The palette's scheme for the desktop's.
ColorScheme paletteScheme(DesktopColorScheme::Scheme desktop);

} // namespace appearance

// The stored preference as one observable value for the whole process: the window and every
// appearance toggle read and write it here, so a change reaches the palette at once.
class TovanAppearanceSetting : public QObject {
    Q_OBJECT
public:
    static TovanAppearanceSetting& shared();

    // The stored text, "system" when nothing is stored.
    QString rawValue() const;
    void setRawValue(const QString& rawValue);
    TovanAppearance appearance() const { return appearance::fromStored(rawValue()); }
    // Stores the toggled value for the given shown scheme and returns it.
    TovanAppearance toggle(ColorScheme shownScheme);

signals:
    void changed();
};

} // namespace tovan
