#pragma once

#include <QUrl>

class QMessageBox;

namespace tovan::unopenedLink {

// Tells the learner that no web browser took `url` and offers to copy it. Opens without blocking
// (window-modal over the active window); returns the box, which deletes itself when closed.
QMessageBox* tell(const QUrl& url);

} // namespace tovan::unopenedLink
