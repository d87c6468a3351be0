/*
 * Climbs from a widget through its parents to the first settings provider; a null start simply
 * returns false.
 */
#include "ui-kit/OpenTovanSettingsAction.h"

#include <QWidget>

namespace tovan::openTovanSettings {

bool perform(QWidget* from)
{
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* provider = dynamic_cast<OpenTovanSettingsProvider*>(w)) {
            provider->openTovanSettings();
            return true;
        }
    }
    return false;
}

} // namespace tovan::openTovanSettings
