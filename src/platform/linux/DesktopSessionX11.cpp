#include "platform/DesktopSession.h"

#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <unistd.h>

namespace {

bool x11Answers() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

bool qtHasWaylandPlugin() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

} // namespace

namespace DesktopSession {

Display choosePlatform() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return Display::other;
    if ((platform.isEmpty() || platform.startsWith("xcb")) && x11Answers()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return Display::x11;
    }
    if ((platform.isEmpty() || platform.startsWith("wayland")) && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qtHasWaylandPlugin()) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        return Display::waylandOnly;
    }
    return Display::none;
}

bool fuseAvailable() {
    return ::access("/dev/fuse", R_OK | W_OK) == 0;
}

void activate(QWindow* window) {
    if (!window)
        return;
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window->handle()) {
        window->requestActivate();
        return;
    }
    xcb_ewmh_connection_t ewmh;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) {
        window->requestActivate();
        return;
    }
    xcb_ewmh_request_change_active_window(&ewmh, 0, xcb_window_t(window->winId()), XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    xcb_flush(connection);
    xcb_ewmh_connection_wipe(&ewmh);
}

} // namespace DesktopSession
