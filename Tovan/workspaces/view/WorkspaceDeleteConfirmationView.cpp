/*
 * Supplies the fixed wording for deleting one workspace and hands it, with the caller's confirm
 * callback, to the shared destructive confirmation dialog; it adds no behaviour of its own.
 */
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"

#include "ui-kit/TovanPalette.h"

namespace tovan {

WorkspaceDeleteConfirmationView::WorkspaceDeleteConfirmationView(const WorkspaceDirectoryItem& item,
                                                                 std::function<void()> confirm, QWidget* parent)
    : DestructiveDeleteConfirmationView(QStringLiteral("Delete 1 Workspace"), message(item.name),
                                        QStringLiteral("workspace"), std::nullopt, false, true, QStringLiteral("Delete"),
                                        std::move(confirm), parent)
{
}

QList<DestructiveDeleteMessageRun> WorkspaceDeleteConfirmationView::message(const QString& name)
{
    // The name is a run of its own between two plain ones, so that it alone carries the flag and
    // the label colour.
    return {{QStringLiteral("This will permanently delete "), false, std::nullopt},
            {name, true, TovanPalette::label()},
            {QStringLiteral(" and all of its contents."), false, std::nullopt}};
}

} // namespace tovan
