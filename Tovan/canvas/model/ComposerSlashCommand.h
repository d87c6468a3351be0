#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// The composer's slash commands, in menu order.
enum class ComposerSlashCommand { followUp, tangent, newRoot, attachFile };

inline size_t qHash(ComposerSlashCommand command, size_t seed = 0) { return ::qHash(int(command), seed); }

namespace composerSlashCommand {

inline constexpr std::array<ComposerSlashCommand, 4> allCases{ComposerSlashCommand::followUp, ComposerSlashCommand::tangent,
                                                              ComposerSlashCommand::newRoot, ComposerSlashCommand::attachFile};

QString rawValue(ComposerSlashCommand command);
// Exactly the four raw values (case-sensitive); nullopt for anything else.
std::optional<ComposerSlashCommand> fromRaw(const QString& raw);
QString description(ComposerSlashCommand command);
QString symbol(ComposerSlashCommand command);
// The opaque tint; nullopt means the secondary label colour of the scheme drawn.
std::optional<QColor> tint(ComposerSlashCommand command);
// "/follow-up. Continue from the selected question"
QString accessibilityLabel(ComposerSlashCommand command);

// The text typed after a leading "/", lowercased; nullopt when the text does not start with "/" or
// holds any white space after it.
std::optional<QString> query(const QString& composerText);
// No query: nothing; empty query: every command; otherwise those whose raw value contains it.
QList<ComposerSlashCommand> filtered(const std::optional<QString>& query);

} // namespace composerSlashCommand
} // namespace tovan
