#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

// A connection to the X11 display named by DISPLAY, kept only when its server has the MIT-SCREEN-SAVER extension.
struct ScreenSaverDisplay {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    uint8_t firstEvent = 0; // the extension's first event code

    ScreenSaverDisplay() = default;
    ScreenSaverDisplay(const ScreenSaverDisplay&) = delete;
    ScreenSaverDisplay& operator=(const ScreenSaverDisplay&) = delete;
    ~ScreenSaverDisplay();

    // Nothing where no display can be reached or its server lacks the extension.
    static std::unique_ptr<ScreenSaverDisplay> open();
};
