#pragma once

// Helpers for tests of the screens: widgets found by object name, the cards a list shows, and real pointer input
// through xdotool for the tests that run inside tests/harness/x11-session.sh.

#include <QString>
#include <QStringList>
#include <QWidget>

class CardList;

namespace ScreenTest {

// The descendant of `parent` named `name`; nullptr when there is none.
template <typename T = QWidget> T* named(const QObject* parent, const QString& name) {
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// Whether `widget` exists and is seen whenever its window is shown.
bool shows(const QWidget* widget);

// The ids of the cards `list` holds, in order: the object names "<prefix><id>" without the prefix.
QStringList cardIds(const CardList* list, const QString& prefix);

// Runs /usr/bin/xdotool with the arguments, killed after `seconds`, while this process's event loop keeps running
// (so it answers other X clients meanwhile). True when it exited with 0.
bool xdotool(const QStringList& arguments, int seconds = 5);

// The pointer moved to the centre of `widget` on the screen, then a click of the left button.
bool click(const QWidget* widget);

} // namespace ScreenTest
