#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;
class ShellCommands;
class TrayPanelWindow;
class VaultStore;

// The tray icon "Quietkeep": the glyph of the guard's state, a click that opens and closes the tray panel, and a
// menu with the panel's four commands for trays that never pass a left click on.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(VaultStore& store, ShellCommands& commands, TrayPanelWindow& panel, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon& systemTrayIcon() { return *m_icon; }
    QMenu& menu() { return *m_menu; }
    bool showsActiveGlyph() const { return m_active; }

private:
    void updateGlyph();

    VaultStore& m_store;
    TrayPanelWindow& m_panel;
    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
    bool m_active = false;
};
