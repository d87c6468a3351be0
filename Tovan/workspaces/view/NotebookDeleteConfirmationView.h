#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"

namespace tovan {

// The confirmation before notebooks are deleted: the word "DELETE" must be typed, one notebook is
// named as stored, several are counted. Confirming closes the sheet first, then calls `confirm`.
class NotebookDeleteConfirmationView : public DestructiveDeleteConfirmationView {
    Q_OBJECT
public:
    NotebookDeleteConfirmationView(const QList<WorkspaceNotebook>& notebooks, std::function<void()> confirm,
                                   QWidget* parent = nullptr);

    static QString titleFor(qsizetype count);
    static QList<DestructiveDeleteMessageRun> messageFor(const QList<WorkspaceNotebook>& notebooks);
};

} // namespace tovan
