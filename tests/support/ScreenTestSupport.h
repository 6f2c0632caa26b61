#pragma once

// Helpers for the offscreen tests of the screens: a screen shown in a window of its own, widgets found by object
// name, the cards a list shows. (Real input under Xvfb: tests/support/ScreenDriver.h.)

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

class CardList;
class VaultStore;

namespace ScreenTest {

// The descendant of `parent` named `name`; nullptr when there is none.
template <typename T = QWidget> T* named(const QObject* parent, const QString& name) {
    return parent ? parent->findChild<T*>(name) : nullptr;
}

// Whether `widget` exists and is seen whenever its window is shown.
bool shows(const QWidget* widget);

// The ids of the cards `list` shows (those a search leaves), in order: the object names "<prefix><id>" without the
// prefix.
QStringList cardIds(const CardList* list, const QString& prefix);

// The name assistive technology reads for `widget`.
QString accessibleName(QWidget* widget);
// The controls below `root` that are seen and can be pressed, toggled or typed into (buttons, switches, clickable
// cards, text fields, tabs): every control a user can reach.
QList<QWidget*> reachableControls(QWidget* root);

// A screen over `store` in a window of its own, as the main window shows it; `active`: also the active window.
template <typename View> struct ShownScreen {
    View view;
    explicit ShownScreen(VaultStore& store, bool active = false) : view(store) {
        view.resize(720, 560);
        view.show();
        if (active) {
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
    }
};

} // namespace ScreenTest
