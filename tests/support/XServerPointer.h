#pragma once

#include <QPoint>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <sys/uio.h>

// A mouse as a person's: the pointer moved and its button pressed through the X server's XTEST
// extension, so the press reaches whichever window the server finds under the pointer, after the
// window manager's own grabs, as a real one does. Spoken on the raw protocol (one request), so
// nothing beyond libxcb is needed.
namespace tovan::test::xpointer {

namespace detail {

inline xcb_extension_t* extension()
{
    static xcb_extension_t xtest{"XTEST", 0};
    return &xtest;
}

// XTEST's FakeInput: an event the server handles as if the device had sent it.
struct FakeInput {
    uint8_t majorOpcode = 0;
    uint8_t minorOpcode = 2;
    uint16_t length = 9;
    uint8_t type = 0;
    uint8_t detail = 0;
    uint8_t pad0[2] = {};
    uint32_t time = 0; // at once
    xcb_window_t root = XCB_NONE;
    uint8_t pad1[8] = {};
    int16_t rootX = 0;
    int16_t rootY = 0;
    uint8_t pad2[7] = {};
    uint8_t deviceID = 0;
};
static_assert(sizeof(FakeInput) == 36);

inline bool send(xcb_connection_t* c, uint8_t type, uint8_t detail, xcb_window_t root, QPoint at)
{
    FakeInput request;
    request.type = type;
    request.detail = detail;
    request.root = root;
    request.rootX = int16_t(at.x());
    request.rootY = int16_t(at.y());
    // Two iovecs before the first are the library's own.
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t what{2, extension(), 2, 1};
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &what);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_void_cookie_t{sequence});
    const bool sent = error == nullptr;
    std::free(error);
    return sent;
}

} // namespace detail

// Whether the server has XTEST (Xvfb has it unless started without).
inline bool isAvailable(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(c, detail::extension());
    return reply && reply->present;
}

inline xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Moves the pointer to `at` on the root window.
inline bool moveTo(xcb_connection_t* c, QPoint at)
{
    return isAvailable(c) && detail::send(c, XCB_MOTION_NOTIFY, 0, rootOf(c), at);
}

// The left button pressed and let go where the pointer is.
inline bool click(xcb_connection_t* c)
{
    return isAvailable(c) && detail::send(c, XCB_BUTTON_PRESS, 1, XCB_NONE, {})
           && detail::send(c, XCB_BUTTON_RELEASE, 1, XCB_NONE, {});
}

// The pointer moved to `at` and the left button clicked there.
inline bool clickAt(xcb_connection_t* c, QPoint at)
{
    return moveTo(c, at) && click(c);
}

} // namespace tovan::test::xpointer
