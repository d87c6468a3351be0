#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tovan {

// The settings sections in sidebar order; each is titled by its raw value.
enum class TovanSettingsSection { account, usage, data, about };

namespace settingsSection {
QString rawValue(TovanSettingsSection section);
// Exactly the four titles, case-sensitive; none for anything else.
std::optional<TovanSettingsSection> fromRawValue(const QString& text);
const QList<TovanSettingsSection>& allCases();
QString symbolName(TovanSettingsSection section);
QString subtitle(TovanSettingsSection section);
// The title over the detail pane: About reads "About Tovan".
QString headerTitle(TovanSettingsSection section);
} // namespace settingsSection

inline size_t qHash(TovanSettingsSection section, size_t seed = 0) { return ::qHash(int(section), seed); }

} // namespace tovan
