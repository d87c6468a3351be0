#pragma once

#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

namespace tovan::unopenedLink {

// Tells the learner that no web browser took `url` and offers to copy it. Opens without blocking,
// window-modal over noticeParent(); returns the box, which deletes itself when closed.
QMessageBox* tell(const QUrl& url);
// The window a notice about a link belongs over: the active one, else the one under the pointer,
// else the one holding the keyboard focus, else Tovan's main window; none when nothing is shown.
QWidget* noticeParent();
// Has every link the learner follows (sources, answers, notes, settings) go through the
// application's link opener, which tells about a link no browser took. `browser` opens answer and
// note links (tests); the desktop's default browser when empty.
void install(std::function<bool(const QUrl&)> browser = {});

} // namespace tovan::unopenedLink
