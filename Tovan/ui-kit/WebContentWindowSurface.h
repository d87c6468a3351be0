#pragma once

class QWidget;

namespace tovan::webContentSurface {

// A web view placed into a window that is already shown makes Qt replace the window's native window
// with an OpenGL one: on X11 the window manager then sees a new window, which forgets that it was
// maximised and where it stood. A window that may host a web view gets a hidden, empty GL child
// before it is first created, so that it starts out with the OpenGL surface the web view needs.

// True on a desktop platform (X11, Wayland) where an OpenGL context can be made.
bool platformComposesWithOpenGL();
// Adds the child when `openGL` holds; call before the window's first show. Idempotent.
void prepare(QWidget* window, bool openGL = platformComposesWithOpenGL());
bool isPrepared(const QWidget* window);

} // namespace tovan::webContentSurface
