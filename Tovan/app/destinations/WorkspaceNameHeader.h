#pragma once

#include <QMargins>
#include <QString>

class QWidget;

namespace tovan {

// A section's own header where no workspace screen supplies one: the workspace's name in the
// secondary colour, kept in step with the colour scheme.
QWidget* makeWorkspaceNameHeader(const QString& workspaceName, const QMargins& margins, const QString& objectName);

} // namespace tovan
