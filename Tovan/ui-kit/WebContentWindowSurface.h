#pragma once

class QWidget;

namespace tovan::webContentSurface {

// A web view placed into a window that is already shown makes Qt replace the window's native window
// with an OpenGL one: on X11 the window manager then sees a new window, which forgets that it was
// maximised and where it stood. The window keeps its state and place across that replacement by
// asking for them again as soon as the new native window exists; nothing is made before a video
// opens, so the application still starts without OpenGL.

// Keeps `window`'s state (maximised, full screen) and place across a replacement of its native
// window. Idempotent.
void keepWindowState(QWidget* window);
bool keepsWindowState(const QWidget* window);
// While a new native window settles, what the window manager reports about it is not taken as
// the learner's own choice.
bool isSettling(const QWidget* window);

} // namespace tovan::webContentSurface
