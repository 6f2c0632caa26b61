#include "platform/DesktopSession.h"

#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QDir>
#include <QEvent>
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

void requestActiveWindow(QWindow* window) {
    xcb_connection_t* connection = qtX11Connection();
    xcb_ewmh_connection_t ewmh;
    if (!connection || !xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) {
        window->requestActivate();
        return;
    }
    xcb_ewmh_request_change_active_window(&ewmh, 0, xcb_window_t(window->winId()), XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    xcb_flush(connection);
    xcb_ewmh_connection_wipe(&ewmh);
}

// Sends the request once the window is on the screen: the window manager ignores it for a window it has not
// mapped yet.
class ActivateWhenExposed : public QObject {
public:
    explicit ActivateWhenExposed(QWindow* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            requestActiveWindow(window);
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }
};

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
    if (!qtX11Connection() || !window->handle()) {
        window->requestActivate();
        return;
    }
    if (window->isExposed())
        requestActiveWindow(window);
    else
        new ActivateWhenExposed(window);
}

} // namespace DesktopSession
