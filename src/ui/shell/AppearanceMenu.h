#pragma once

#include "store/AppThemeMode.h"

#include <QPushButton>

class QAction;
class QMenu;
class VaultStore;

// The toolbar's appearance menu: a capsule showing the current mode's symbol and name and a chevron, which opens
// a menu of the three modes (the current one with a checkmark). Choosing a mode sets the store's themeMode. The
// label is white in the dark scheme and a dark navy in the light one; the capsule's fill and border follow.
//
// It is a menu button in the accessibility tree, named by the mode's name, described by its tool tip; pressing it
// there opens the menu, whose items are menu items named by their titles (checked: the current mode).
// Object names: "appearanceMenuButton", "appearanceMenu", items "appearanceItem-System", "-Light", "-Dark".
class AppearanceMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit AppearanceMenuButton(VaultStore& store, QWidget* parent = nullptr);

    QMenu* appearanceMenu() const { return m_menu; }
    QAction* itemFor(AppThemeMode mode) const;
    // The symbol an item shows: the checkmark on the current mode, else the mode's own.
    static QString itemSymbol(AppThemeMode mode, AppThemeMode current);
    static QString itemTitle(AppThemeMode mode);

    // The label's and the capsule's colours in the current scheme.
    QColor labelColor() const;
    QColor capsuleFill() const;
    QColor capsuleBorder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Opens the menu under the button without waiting for it to close.
    void popUpMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshItems();

    VaultStore& m_store;
    QMenu* m_menu;
};
