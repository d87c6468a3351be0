/*
 * Sends key and mouse events to the X server over a private Xlib connection. press and type both
 * go through pressKeysym, which finds the key for a symbol in the server's keymap. Each action
 * ends with XSync, so the server has processed it on return, though the receiving window may not
 * have handled it yet.
 */
#include "XServerKeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tovan::test {

struct XServerKeys::Display {
    ::Display* x = nullptr;
    ~Display()
    {
        if (x)
            XCloseDisplay(x);
    }
};

namespace {

bool pressKeysym(::Display* x, KeySym symbol, bool shift)
{
    // Zero means the keymap has no key for this symbol, so nothing is sent.
    const KeyCode code = XKeysymToKeycode(x, symbol);
    if (code == 0)
        return false;
    // A symbol on the key's second level needs Shift, as a person holds it.
    shift = shift || XkbKeycodeToKeysym(x, code, 0, 0) != symbol;
    // For "A" the key's unshifted symbol is "a", so Shift is held; for "a" it is not.
    const KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
    XSync(x, False);
    return true;
}

} // namespace

XServerKeys::XServerKeys() : m_display(std::make_unique<Display>())
{
    // A null name takes the display from the DISPLAY variable. On failure the pointer stays null,
    // which the other methods check.
    m_display->x = XOpenDisplay(nullptr);
}

// Defined here because unique_ptr needs the complete Display to delete it.
XServerKeys::~XServerKeys() = default;

bool XServerKeys::isReady() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return m_display->x && XTestQueryExtension(m_display->x, &event, &error, &major, &minor);
}

bool XServerKeys::press(const char* keyName, bool shift)
{
    const KeySym symbol = m_display->x ? XStringToKeysym(keyName) : NoSymbol;
    return symbol != NoSymbol && pressKeysym(m_display->x, symbol, shift);
}

bool XServerKeys::type(const QString& text)
{
    if (!m_display->x)
        return false;
    // Stops at the first character it cannot type, with the earlier ones already sent. A newline
    // is refused; use press("Return").
    for (const QChar c : text) {
        // Printable Latin-1 characters are their own key symbols.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || !pressKeysym(m_display->x, KeySym(c.unicode()), false))
            return false;
    }
    return true;
}

bool XServerKeys::click(int x, int y)
{
    if (!m_display->x)
        return false;
    // On the default screen; the motion first, so the press lands where the pointer now is.
    XTestFakeMotionEvent(m_display->x, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display->x, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_display->x, Button1, False, CurrentTime);
    XSync(m_display->x, False);
    return true;
}

} // namespace tovan::test
