#include "ui/shell/TrayIcon.h"

#include "store/VaultStore.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/TrayGlyph.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(VaultStore& store, ShellCommands& commands, TrayPanelWindow& panel, QObject* parent)
    : QObject(parent), m_store(store), m_panel(panel), m_menu(new QMenu), m_icon(new QSystemTrayIcon(this)) {
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // Texts only: no shortcut is registered for any of them.
    m_menu->addAction(QStringLiteral("Lock Everything Now"), [&commands] { commands.lockEverythingNow(); });
    m_menu->addAction(QStringLiteral("Open Quietkeep"), [&commands] { commands.openMainWindow(); });
    m_menu->addAction(QStringLiteral("Settings..."), [&commands] { commands.openSettings(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Quietkeep"), [&commands] { commands.requestQuit(); });
    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(QStringLiteral("Quietkeep"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A quick second click comes as a double click: it is a second click all the same.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_panel.toggle(m_icon->geometry());
    });
    connect(&m_store, &VaultStore::isGuardActiveChanged, this, &TrayIcon::updateGlyph);
    m_active = !m_store.isGuardActive();
    updateGlyph();
    m_icon->show();
}

TrayIcon::~TrayIcon() {
    delete m_menu; // the tray icon does not own its menu
}

void TrayIcon::updateGlyph() {
    const bool active = m_store.isGuardActive();
    if (active == m_active)
        return;
    m_active = active;
    m_icon->setIcon(TrayGlyph::icon(active));
}
