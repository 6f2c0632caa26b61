#include "platform/linux/ScreenSaverX11.h"

#include <xcb/screensaver.h>

ScreenSaverDisplay::~ScreenSaverDisplay() {
    if (connection)
        xcb_disconnect(connection);
}

std::unique_ptr<ScreenSaverDisplay> ScreenSaverDisplay::open() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    auto display = std::make_unique<ScreenSaverDisplay>();
    display->connection = connection; // xcb_connect never returns null; the destructor disconnects
    if (xcb_connection_has_error(connection))
        return nullptr;

    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return nullptr;
    display->firstEvent = extension->first_event;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screens.rem > 0 && i < screenNumber; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return nullptr;
    display->root = screens.data->root;
    return display;
}
