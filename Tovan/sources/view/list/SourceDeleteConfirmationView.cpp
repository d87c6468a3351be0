/*
 * Supplies the shared destructive dialog with wording for a list of sources. The constructor
 * passes the list through the two static helpers while the base class is being built, so both work
 * from their arguments alone. The scheme is read at that moment, and the emphasised run is
 * coloured for it.
 */
#include "sources/view/list/SourceDeleteConfirmationView.h"

#include "ui-kit/TovanPalette.h"

namespace tovan {

SourceDeleteConfirmationView::SourceDeleteConfirmationView(const QList<SourceDirectoryItem>& sources,
                                                           std::function<void()> confirm, QWidget* parent)
    : DestructiveDeleteConfirmationView(titleFor(int(sources.size())),
                                        messageFor(sources, TovanPalette::currentScheme()), QStringLiteral("source"),
                                        std::nullopt, true, true, QStringLiteral("Delete"), std::move(confirm), parent)
{
    setObjectName(QStringLiteral("sourceDeleteConfirmation"));
}

QString SourceDeleteConfirmationView::titleFor(int count)
{
    // Only a count of 1 takes the singular: 1 gives "Delete 1 Source", 3 gives "Delete 3 Sources",
    // and 0 is plural too.
    return QStringLiteral("Delete %1 %2")
        .arg(QString::number(count), count == 1 ? QStringLiteral("Source") : QStringLiteral("Sources"));
}

QList<DestructiveDeleteMessageRun> SourceDeleteConfirmationView::messageFor(const QList<SourceDirectoryItem>& sources,
                                                                            ColorScheme scheme)
{
    // first() needs a non-empty list and is reached only when the size is exactly 1.
    const QString emphasis = sources.size() == 1
                                 ? sources.first().title
                                 : QStringLiteral("%1 selected sources").arg(QString::number(sources.size()));
    return {
        {QStringLiteral("This will remove "), false, std::nullopt},
        {emphasis, true, TovanPalette::color(SemanticColor::label, scheme)},
        {QStringLiteral(" from this workspace."), false, std::nullopt},
    };
}

} // namespace tovan
