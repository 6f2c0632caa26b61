#include "app/QuietkeepApp.h"

#include "services/VaultStore.h"
#include "views/MainView.h"

QuietkeepApp::QuietkeepApp(QObject* parent) : QObject(parent), m_store(new VaultStore(this)) {}

QuietkeepApp::~QuietkeepApp() = default;

void QuietkeepApp::showMainWindow() {
    if (!m_mainWindow)
        m_mainWindow = std::make_unique<MainView>(*m_store);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}
