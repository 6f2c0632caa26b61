#include "platform/InputGrab.h"

#include "platform/linux/X11Connection.h"

#include <QWindow>

#include <cstdlib>

namespace {

constexpr uint16_t pointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                   XCB_EVENT_MASK_LEAVE_WINDOW;

} // namespace

namespace InputGrab {

bool isAvailable() {
    return qtX11Connection() != nullptr;
}

bool hold(QWindow* window) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window || !window->handle() || !window->isVisible())
        return false;
    const auto id = xcb_window_t(window->winId());
    // Both requests go out before either reply is read: one round trip.
    const auto keyboardCookie =
        xcb_grab_keyboard(connection, 1, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto pointerCookie = xcb_grab_pointer(connection, 1, id, pointerEvents, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(connection, keyboardCookie, nullptr);
    xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(connection, pointerCookie, nullptr);
    const bool keyboardHeld = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
    const bool pointerHeld = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(keyboard);
    std::free(pointer);
    if (keyboardHeld && pointerHeld)
        return true;
    if (keyboardHeld)
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    if (pointerHeld)
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    return false;
}

void focus(QWindow* window) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window || !window->handle() || !window->isVisible())
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void release() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return;
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace InputGrab
