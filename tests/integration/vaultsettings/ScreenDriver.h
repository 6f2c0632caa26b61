#pragma once

// Driving a screen as a person does, under tests/harness/x11-session.sh: the pointer moved onto a control and
// clicked, keys typed into the focused window, through xdotool (bounded in time) while the event loop runs, so
// each event is handled as it comes.

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

namespace ScreenDriver {

inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QStringLiteral("5"),
                              QStringLiteral("/usr/bin/xdotool")} +
                      arguments);
    const QDeadlineTimer deadline(8000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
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

// Clicks the centre of `widget`, scrolled into view first when it sits in a scroll area.
inline bool click(QWidget* widget) {
    if (!widget || !widget->isVisible())
        return false;
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            area->ensureWidgetVisible(widget, 0, 40);
            QCoreApplication::processEvents();
        }
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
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

} // namespace ScreenDriver
