#pragma once

#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "workspaces/model/WorkspaceDirectoryItem.h"

namespace tovan {

// The confirmation before a workspace is deleted: the typed word "DELETE" is required, and the
// workspace's name is shown exactly as stored. Confirming calls `confirm` and leaves closing the
// sheet to the caller.
class WorkspaceDeleteConfirmationView : public DestructiveDeleteConfirmationView {
    Q_OBJECT
public:
    WorkspaceDeleteConfirmationView(const WorkspaceDirectoryItem& item, std::function<void()> confirm,
                                    QWidget* parent = nullptr);

    static QList<DestructiveDeleteMessageRun> message(const QString& name);
};

} // namespace tovan
