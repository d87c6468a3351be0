#pragma once

#include "contracts/account/AccountUsageEnvelope.h"
#include "settings/view/SettingsPalette.h"

#include <QMetaType>
#include <QString>

#include <optional>

// Column types of the settings tests' data tables, declared once for the whole executable.
Q_DECLARE_METATYPE(tovan::AccountUsageOperation)
Q_DECLARE_METATYPE(tovan::SettingsHue)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
