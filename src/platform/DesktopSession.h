#pragma once

#include <QString>

class QWindow;

// What the desktop session offers the program, and the requests it makes of the window manager.
namespace DesktopSession {

enum class Display {
    x11,         // an X server (Xorg or XWayland) answers on DISPLAY
    waylandOnly, // a Wayland compositor without X11 programs
    other,       // QT_QPA_PLATFORM names another platform (offscreen in tests); left to Qt
    none,        // nothing to show windows on
};

// Decides the display before the application object exists. Where DISPLAY answers and QT_QPA_PLATFORM is not
// set, it sets QT_QPA_PLATFORM=xcb, so that tray placement, activation and grabs go through X11 also on a
// Wayland desktop; where only a Wayland compositor is there and Qt can drive it, it is left to Qt.
Display choosePlatform();

// True when /dev/fuse can be opened for reading and writing, as gocryptfs needs for the vaults.
bool fuseAvailable();

// Makes `window` (shown) the active window through a _NET_ACTIVE_WINDOW request, which window managers grant
// without the focus-stealing check that a request of an ordinary application goes through; elsewhere Qt's own
// request.
void activate(QWindow* window);

} // namespace DesktopSession
