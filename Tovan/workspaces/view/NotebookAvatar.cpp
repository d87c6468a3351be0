/*
 * Builds the shared notebook artwork at the avatar's fixed size, kSize.
 */
#include "workspaces/view/NotebookAvatar.h"

namespace tovan {

NotebookAvatar::NotebookAvatar(const QUuid& id, QWidget* parent) : NotebookArtwork(id, kSize, parent)
{
    setObjectName(QStringLiteral("notebookAvatar"));
}

} // namespace tovan
