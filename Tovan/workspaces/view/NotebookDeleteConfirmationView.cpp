/*
 * Supplies the title and message for confirming the deletion of notebooks and leaves the dialog
 * itself to the base class. Both texts come from static functions, since they are worked out
 * before the base is constructed.
 */
#include "workspaces/view/NotebookDeleteConfirmationView.h"

#include "ui-kit/TovanPalette.h"

namespace tovan {

NotebookDeleteConfirmationView::NotebookDeleteConfirmationView(const QList<WorkspaceNotebook>& notebooks,
                                                               std::function<void()> confirm, QWidget* parent)
    : DestructiveDeleteConfirmationView(titleFor(notebooks.size()), messageFor(notebooks), QStringLiteral("notebook"),
                                        std::nullopt, true, true, QStringLiteral("Delete"), std::move(confirm), parent)
{
    setObjectName(QStringLiteral("notebookDeleteConfirmation"));
}

QString NotebookDeleteConfirmationView::titleFor(qsizetype count)
{
    return QStringLiteral("Delete %1 %2").arg(QString::number(count),
                                             count == 1 ? QStringLiteral("Notebook") : QStringLiteral("Notebooks"));
}

QList<DestructiveDeleteMessageRun> NotebookDeleteConfirmationView::messageFor(const QList<WorkspaceNotebook>& notebooks)
{
    // An empty list takes the plural path and reads "0 selected notebooks", so first() is called
    // only when there is an element.
    const bool one = notebooks.size() == 1;
    const QString subject =
        one ? notebooks.first().title : QStringLiteral("%1 selected notebooks").arg(QString::number(notebooks.size()));
    // The subject is a run of its own, so it alone gets the label colour, and a "%1" inside a
    // title is not treated as a placeholder.
    return {{QStringLiteral("This will permanently delete "), false, std::nullopt},
            {subject, true, TovanPalette::label()},
            {one ? QStringLiteral(" and its questions and notebook-linked material.")
                 : QStringLiteral(" and their questions and notebook-linked material."),
             false, std::nullopt}};
}

} // namespace tovan
