/*
 * Maps the settings sections to their fixed English texts and icon names, and a title back to its
 * section. The title from rawValue serves as the key: fromRawValue compares it with the text it is
 * given, and headerTitle reuses it except for About. The only thing kept between calls is the list
 * that allCases builds.
 */
#include "settings/model/TovanSettingsSection.h"

namespace tovan::settingsSection {

QString rawValue(TovanSettingsSection section)
{
    switch (section) {
    case TovanSettingsSection::account: return QStringLiteral("Account");
    case TovanSettingsSection::usage: return QStringLiteral("AI Usage");
    case TovanSettingsSection::data: return QStringLiteral("Data & Privacy");
    case TovanSettingsSection::about: return QStringLiteral("About");
    }
    // Reached only by a value that is none of the four enumerators, such as one cast from an int.
    return {};
}

std::optional<TovanSettingsSection> fromRawValue(const QString& text)
{
    // Searches allCases, so a section missing from that list can't be found here, even if rawValue
    // has a title for it.
    for (TovanSettingsSection section : allCases())
        if (rawValue(section) == text)
            return section;
    return std::nullopt;
}

const QList<TovanSettingsSection>& allCases()
{
    // Built on the first call and kept from then on, so the returned reference stays usable. A new
    // enumerator must be added here by hand, at its place in the sidebar order.
    static const QList<TovanSettingsSection> cases{TovanSettingsSection::account, TovanSettingsSection::usage,
                                                   TovanSettingsSection::data, TovanSettingsSection::about};
    return cases;
}

QString symbolName(TovanSettingsSection section)
{
    switch (section) {
    case TovanSettingsSection::account: return QStringLiteral("person.crop.circle");
    case TovanSettingsSection::usage: return QStringLiteral("sparkles");
    case TovanSettingsSection::data: return QStringLiteral("checkmark.shield");
    case TovanSettingsSection::about: return QStringLiteral("info.circle");
    }
    return {};
}

QString subtitle(TovanSettingsSection section)
{
    switch (section) {
    case TovanSettingsSection::account: return QStringLiteral("Manage your profile and account details.");
    case TovanSettingsSection::usage: return QStringLiteral("A clear view of your AI activity.");
    case TovanSettingsSection::data: return QStringLiteral("Your data, how it’s used, and your controls.");
    case TovanSettingsSection::about: return QStringLiteral("A little about the app you’re learning with.");
    }
    return {};
}

QString headerTitle(TovanSettingsSection section)
{
    return section == TovanSettingsSection::about ? QStringLiteral("About Tovan") : rawValue(section);
}

} // namespace tovan::settingsSection
