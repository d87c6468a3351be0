#pragma once

#include <QString>

#include <memory>

namespace tovan::test {

// A keyboard (and a mouse) as a person's: keys pressed through the X server (XTest), delivered to whichever
// window has the X input focus, on a connection of its own. Qt sees them as it sees a real
// keyboard's, after the window system's activation and focus hand-off.
class XServerKeys {
public:
    XServerKeys();
    ~XServerKeys();
    XServerKeys(const XServerKeys&) = delete;
    XServerKeys& operator=(const XServerKeys&) = delete;

    // Whether the display opened and has the XTest extension.
    bool isReady() const;

    // One key, by its X key name ("Tab", "Return", "Escape"), with Shift held when `shift`.
    bool press(const char* keyName, bool shift = false);
    // Each character of `text` typed (printable ASCII), Shift held where the keymap puts it.
    bool type(const QString& text);
    // The pointer moved to `x`, `y` on the screen (root coordinates) and its left button clicked
    // there, as a person's mouse does.
    bool click(int x, int y);

private:
    struct Display;
    std::unique_ptr<Display> m_display;
};

} // namespace tovan::test
