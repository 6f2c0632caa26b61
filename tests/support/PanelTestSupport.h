#pragma once

// Helpers for the tray panel's tests in a private X session with a tray (tests/harness/x11-session.sh --tray):
// real pointer and key input through xdotool, the tray icon's place, and the panel's widgets by name.

#include "app/QuietkeepApp.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/X11TestSupport.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <memory>

namespace PanelTest {

inline QString number(int value) {
    return QString::number(value);
}

inline bool moveTo(const QPoint& at) {
    return X11Test::xdotool({QStringLiteral("mousemove"), number(at.x()), number(at.y())});
}

inline bool click(const QPoint& at, int button = 1) {
    return X11Test::xdotool(
        {QStringLiteral("mousemove"), number(at.x()), number(at.y()), QStringLiteral("click"), number(button)});
}

// The middle of `widget` on the screen.
inline QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

inline bool click(const QWidget* widget) {
    return widget && click(centreOf(widget));
}

// Keys by xdotool's names ("Escape", "ctrl+shift+l").
inline bool key(const QString& name) {
    return X11Test::xdotool({QStringLiteral("key"), name});
}

// Why these tests cannot run here; empty when they can.
inline QString unavailableReason() {
    if (!X11Test::displayAvailable() || qEnvironmentVariableIsEmpty("QK_X11_TRAY"))
        return QStringLiteral("needs the X11 session of tests/harness/x11-session.sh --tray");
    if (AuthTestSupport::loginPassword().isEmpty())
        return QStringLiteral("needs tests/harness/pam-env.sh");
    return {};
}

// The application as these tests drive it: the password dialog rather than the fingerprint panel, no guide over
// the main window, and no window-close relock (no file manager shows what the tests open).
inline std::unique_ptr<QuietkeepApp> makeApp() {
    auto app = std::make_unique<QuietkeepApp>();
    VaultStore& store = app->store();
    store.setUseTouchID(false);
    store.setHasCompletedOnboarding(true);
    store.setShowingOnboarding(false);
    store.setRelockOnWindowClose(false);
    return app;
}

inline QSystemTrayIcon& icon(QuietkeepApp& app) {
    return app.trayIcon().systemTrayIcon();
}

// True once the tray has given the icon its place (at the top right of the screen).
inline bool waitForTheTray(QuietkeepApp& app) {
    return QTest::qWaitFor(
        [&app] {
            return QSystemTrayIcon::isSystemTrayAvailable() && icon(app).isVisible() &&
                   !icon(app).geometry().isEmpty() && icon(app).geometry().x() > 0;
        },
        10000);
}

inline MenuBarView* view(QuietkeepApp& app) {
    return qobject_cast<MenuBarView*>(app.trayPanel().content());
}

template <typename T = QWidget> T* child(QuietkeepApp& app, const QString& name) {
    return view(app) ? view(app)->findChild<T*>(name) : nullptr;
}

// Clicks the tray icon, unless the panel is up already, and waits for the panel to be the active window. A click
// too soon after the one before would count as its second half, so it waits for that time to pass first.
inline bool openPanel(QuietkeepApp& app) {
    TrayPanelWindow& panel = app.trayPanel();
    if (panel.isVisible() && panel.isActive())
        return true;
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    if (!click(icon(app).geometry().center()))
        return false;
    return QTest::qWaitFor([&panel] { return panel.isVisible() && panel.isActive(); }, 5000) &&
           QTest::qWaitFor([&panel] { return X11Test::activeWindow() == quint32(panel.winId()); }, 5000);
}

// True once a password dialog is the active window, as a user would see it before typing.
inline bool passwordDialogIsUp() {
    return QTest::qWaitFor(
        [] {
            QWidget* window = AuthTestSupport::visibleAuthWindow();
            return window && window->isActiveWindow() && X11Test::activeWindow() == quint32(window->winId());
        },
        10000);
}

// The row of the chosen tab whose object name is `name`, once it is shown.
inline QWidget* shownRow(QuietkeepApp& app, const QString& name) {
    QWidget* row = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            row = child(app, name);
            return row && row->isVisible();
        },
        5000);
    return shown ? row : nullptr;
}

} // namespace PanelTest
