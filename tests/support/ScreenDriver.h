#pragma once

// Driving a screen as a person does, under tests/harness/x11-session.sh: the pointer moved onto a control and
// clicked, keys typed into the focused window, through xdotool (bounded in time) while the event loop runs, so
// each event is handled as it comes.

#include "support/X11TestSupport.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace ScreenDriver {

inline bool xdotool(const QStringList& arguments) {
    return X11Test::xdotoolWhileRunning(arguments);
}

// True once `window` is shown, exposed, active and stays where the window manager put it.
inline bool waitForWindow(QWidget* window) {
    if (!window || !QTest::qWaitForWindowExposed(window, 10000))
        return false;
    window->activateWindow();
    QRect last;
    return QTest::qWaitFor(
        [&] {
            const QRect now = window->frameGeometry();
            const bool still = now == last && window->isActiveWindow();
            last = now;
            return still;
        },
        10000);
}

// A window holding `screen` at the main window's size and a fixed place, shown and settled (nullptr when it did
// not come up).
inline std::unique_ptr<QWidget> showInWindow(QWidget* screen) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    window->resize(860, 560);
    window->move(40, 40);
    window->show();
    return waitForWindow(window.get()) ? std::move(window) : nullptr;
}

// Clicks the centre of `widget`, scrolled into view first when it sits in a scroll area.
inline bool click(QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            area->ensureWidgetVisible(widget, 0, 40);
            QCoreApplication::processEvents();
        }
    // xdotool takes the screen's own pixels (more than the widgets' under QT_SCALE_FACTOR).
    const QPointF centre = QPointF(widget->mapToGlobal(widget->rect().center())) * widget->devicePixelRatioF();
    return xdotool({QStringLiteral("mousemove"), QString::number(qRound(centre.x())),
                    QString::number(qRound(centre.y())), QStringLiteral("click"), QStringLiteral("1")});
}

// Types plain ASCII text into the window that has the keyboard.
inline bool type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

inline bool key(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

// The visible top-level window or dialog child of `parent` named `name` (nullptr while there is none).
template <typename T = QWidget> T* shown(const QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    return found && found->isVisible() ? found : nullptr;
}

// The visible top-level window named `name` (nullptr while there is none).
inline QWidget* visibleWindowNamed(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible())
            return window;
    return nullptr;
}

} // namespace ScreenDriver
