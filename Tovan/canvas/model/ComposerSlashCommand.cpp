/*
 * Maps each slash command to its raw value, description, symbol and tint, and turns what is typed
 * in the composer into a list of matching commands. The text goes through query first and its
 * optional result into filtered, which must tell nullopt (not a command, empty list) from an empty
 * string (only "/" typed, full list). Lookup and filtering both walk allCases and compare against
 * rawValue, so a new command has to be added to that array as well as to each switch.
 */
#include "canvas/model/ComposerSlashCommand.h"

namespace tovan::composerSlashCommand {

QString rawValue(ComposerSlashCommand command)
{
    switch (command) {
    case ComposerSlashCommand::followUp: return QStringLiteral("follow-up");
    case ComposerSlashCommand::tangent: return QStringLiteral("tangent");
    case ComposerSlashCommand::newRoot: return QStringLiteral("new-root");
    case ComposerSlashCommand::attachFile: return QStringLiteral("attach-file");
    }
    // Reached only by a value outside the enumerators, since every case returns.
    return {};
}

std::optional<ComposerSlashCommand> fromRaw(const QString& raw)
{
    for (const ComposerSlashCommand command : allCases)
        if (raw == rawValue(command))
            return command;
    return std::nullopt;
}

QString description(ComposerSlashCommand command)
{
    switch (command) {
    case ComposerSlashCommand::followUp: return QStringLiteral("Continue from the selected question");
    case ComposerSlashCommand::tangent: return QStringLiteral("Branch as a separate line of thought");
    case ComposerSlashCommand::newRoot: return QStringLiteral("Start an independent question tree");
    case ComposerSlashCommand::attachFile: return QStringLiteral("Add images, PDFs, or other files");
    }
    return {};
}

QString symbol(ComposerSlashCommand command)
{
    switch (command) {
    case ComposerSlashCommand::followUp: return QStringLiteral("arrow.turn.down.right");
    case ComposerSlashCommand::tangent: return QStringLiteral("arrow.triangle.branch");
    case ComposerSlashCommand::newRoot: return QStringLiteral("leaf");
    case ComposerSlashCommand::attachFile: return QStringLiteral("paperclip");
    }
    return {};
}

std::optional<QColor> tint(ComposerSlashCommand command)
{
    switch (command) {
    case ComposerSlashCommand::followUp: return QColor::fromRgbF(0.12f, 0.46f, 0.92f);
    case ComposerSlashCommand::tangent: return QColor::fromRgbF(0.67f, 0.27f, 0.2f);
    case ComposerSlashCommand::newRoot: return QColor::fromRgbF(0.07f, 0.48f, 0.23f);
    case ComposerSlashCommand::attachFile: return std::nullopt;
    }
    return std::nullopt;
}

QString accessibilityLabel(ComposerSlashCommand command)
{
    return QStringLiteral("/") + rawValue(command) + QStringLiteral(". ") + description(command);
}

std::optional<QString> query(const QString& composerText)
{
    if (composerText.isEmpty() || composerText.front() != QLatin1Char('/'))
        return std::nullopt;
    const QString rest = composerText.mid(1).toLower();
    // One white space character anywhere after the slash ends the query: "/Tan" gives "tan", while
    // "/tan gent" and "/ " give nullopt.
    for (const QChar c : rest)
        if (c.isSpace())
            return std::nullopt;
    return rest;
}

QList<ComposerSlashCommand> filtered(const std::optional<QString>& query)
{
    QList<ComposerSlashCommand> out;
    if (!query)
        return out;
    // Any part of the raw value may match, and the results keep the order of allCases: "o" finds
    // follow-up and then new-root.
    for (const ComposerSlashCommand command : allCases)
        if (query->isEmpty() || rawValue(command).contains(*query, Qt::CaseInsensitive))
            out.append(command);
    return out;
}

} // namespace tovan::composerSlashCommand
