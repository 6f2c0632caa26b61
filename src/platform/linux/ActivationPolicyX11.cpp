#include "platform/ActivationPolicy.h"

#include "platform/linux/X11Connection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

bool accessoryPolicy = false;

// _NET_WM_STATE skip-taskbar and skip-pager, through the window manager (EWMH client message on the root).
void applyToWindow(QWindow* window) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || !window || !window->handle())
        return;
    xcb_ewmh_connection_t ewmh;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr))
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_ewmh_wm_state_action_t action = accessoryPolicy ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE;
    if (window->isVisible()) {
        xcb_ewmh_request_change_wm_state(&ewmh, 0, id, action, ewmh._NET_WM_STATE_SKIP_TASKBAR,
                                         ewmh._NET_WM_STATE_SKIP_PAGER, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    } else {
        // An unmapped window carries the state in its property; the window manager reads it at map time.
        xcb_ewmh_get_atoms_reply_t current;
        std::vector<xcb_atom_t> atoms;
        if (xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, id), &current, nullptr)) {
            for (uint32_t i = 0; i < current.atoms_len; ++i)
                if (current.atoms[i] != ewmh._NET_WM_STATE_SKIP_TASKBAR &&
                    current.atoms[i] != ewmh._NET_WM_STATE_SKIP_PAGER)
                    atoms.push_back(current.atoms[i]);
            xcb_ewmh_get_atoms_reply_wipe(&current);
        }
        if (accessoryPolicy) {
            atoms.push_back(ewmh._NET_WM_STATE_SKIP_TASKBAR);
            atoms.push_back(ewmh._NET_WM_STATE_SKIP_PAGER);
        }
        xcb_ewmh_set_wm_state(&ewmh, id, uint32_t(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
    xcb_ewmh_connection_wipe(&ewmh);
}

class ShowWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel()) {
                // Once the window is mapped, ask the window manager; a queued call runs after the map request.
                QTimer::singleShot(0, window, [window] { applyToWindow(window); });
            }
        }
        return false;
    }
};

void installWatcher() {
    static ShowWatcher* watcher = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (watcher || !app)
        return;
    watcher = new ShowWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace

namespace ActivationPolicy {

void setAccessory(bool accessory) {
    accessoryPolicy = accessory;
    installWatcher();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        applyToWindow(window);
}

bool isAccessory() {
    return accessoryPolicy;
}

} // namespace ActivationPolicy
