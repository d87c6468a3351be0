#pragma once

#include "platform/desktop/DesktopColorScheme.h"
#include "ui-kit/TovanAppearance.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tovan {

namespace appearance {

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
    // The binding the route headers' toggles read and write through.
    AppearanceBinding binding();

signals:
    void changed();
};

} // namespace tovan
