#pragma once

#include <QUrl>

#include <functional>

class QMessageBox;

namespace tovan::unopenedLink {

// Tells the learner that no web browser took `url` and offers to copy it. Opens without blocking
// (window-modal over the active window); returns the box, which deletes itself when closed.
QMessageBox* tell(const QUrl& url);
// Has every link the learner follows (sources, answers, notes, settings) go through the
// application's link opener, which tells about a link no browser took. `browser` opens answer and
// note links (tests); the desktop's default browser when empty.
void install(std::function<bool(const QUrl&)> browser = {});

} // namespace tovan::unopenedLink
