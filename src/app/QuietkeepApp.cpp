#include "app/QuietkeepApp.h"

#include "store/VaultStore.h"
#include "ui/UserInterface.h"
#include "ui/shell/MainView.h"

namespace {
// The user interface's ports are in place before the store's initialiser needs them.
VaultStore* makeStore(QObject* parent) {
    UserInterface::install();
    return new VaultStore(parent);
}
} // namespace

QuietkeepApp::QuietkeepApp(QObject* parent) : QObject(parent), m_store(makeStore(this)) {}

QuietkeepApp::~QuietkeepApp() = default;

void QuietkeepApp::showMainWindow() {
    if (!m_mainWindow)
        m_mainWindow = std::make_unique<MainView>(*m_store);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}
