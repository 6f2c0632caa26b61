#include "platform/IdleTime.h"

#include "platform/linux/ScreenSaverX11.h"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace IdleTime {

// A fresh connection per reading: the check runs every few seconds, and a restarted X server is found again.
std::optional<double> secondsSinceLastInput() {
    const auto display = ScreenSaverDisplay::open();
    if (!display)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        display->connection, xcb_screensaver_query_info(display->connection, display->root), &error);
    std::free(error);
    if (!info)
        return std::nullopt;
    const double seconds = info->ms_since_user_input / 1000.0;
    std::free(info);
    return seconds;
}

} // namespace IdleTime
