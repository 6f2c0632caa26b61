#include "app/QuietkeepApp.h"

#include "app/CommandLine.h"
#include "app/StartupProbe.h"
#include "guard/AppGuardService.h"
#include "platform/DesktopSession.h"
#include "platform/SessionEnd.h"
#include "store/VaultStore.h"
#include "ui/UserInterface.h"
#include "ui/shell/MainView.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayPanelWindow.h"
#include "ui/style/AlertLook.h"
#include "ui/style/StoreTask.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace {

// A tray that starts with the session may come up a little after the program.
constexpr int trayGraceMs = 3000;

// The user interface's ports are in place before the store's initialiser needs them.
VaultStore* makeStore(QObject* parent) {
    UserInterface::install();
    return new VaultStore(parent);
}

QCoro::Task<> lockEverything(VaultStore* store) {
    store->lockAllApps(false);
    co_await store->relockAllFiles();
    const QList<EncryptedVault> vaults = store->vaults();
    for (const EncryptedVault& vault : vaults) {
        if (store->mountedVaults().contains(vault.id))
            co_await store->lockVault(vault);
    }
    store->logEvent(AuditEvent::Kind::systemAutoLock, QStringLiteral("All Protected Items"),
                    QStringLiteral("Locked from tray"));
}

} // namespace

QuietkeepApp::QuietkeepApp(std::optional<InstanceLock> lock, QObject* parent)
    : QObject(parent), m_store(makeStore(this)), m_panel(std::make_unique<TrayPanelWindow>()) {
    // Installed before anything can ask to quit, independent of any window.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QuietkeepApp::resumeStoppedApps);
    m_sessionEnd = new SessionEnd(this);
    connect(m_sessionEnd, &SessionEnd::ending, this, &QuietkeepApp::quitAtOnce);
    if (lock) {
        // Held whether or not later starts can reach this one: without it they would run as instances of their own.
        m_instanceLock = std::move(lock);
        QString error;
        m_instanceServer = InstanceServer::listen(*m_instanceLock, &error);
        if (m_instanceServer)
            connect(m_instanceServer.get(), &InstanceServer::requestReceived, this, &QuietkeepApp::takeRequest);
        else
            QTextStream(stderr) << "quietkeep: later starts cannot reach this one: " << error << '\n';
    }
    m_panel->setContent(new MenuBarView(*m_store, *this));
    m_trayIcon = new TrayIcon(*m_store, *this, *m_panel, this);
}

QuietkeepApp::~QuietkeepApp() {
    delete m_mainWindow;
}

void QuietkeepApp::start(const InstanceRequest& request) {
    openMainWindow();
    StartupProbe::attachIfAsked(m_mainWindow, &m_trayIcon->systemTrayIcon());
    if (!request.paths.isEmpty())
        takeRequest(request);
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        showNotice(QStringLiteral("This is a Wayland session without X11: the app guard, the idle auto-lock and the "
                                  "panic key (Ctrl Alt Shift Super U) do not work here. Sealed files and folder "
                                  "vaults work as usual."));
    if (!DesktopSession::fuseAvailable())
        showNotice(QStringLiteral("Folder vaults need FUSE, and /dev/fuse cannot be opened here. Install fuse3 (or "
                                  "load the fuse module) to use them."));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QTimer::singleShot(trayGraceMs, this, &QuietkeepApp::checkSystemTray);
}

void QuietkeepApp::checkSystemTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        showNotice(QStringLiteral("The tray panel needs a system tray, and this desktop has none. The main window is "
                                  "the way in: start Quietkeep again to bring it back."));
}

void QuietkeepApp::showNotice(const QString& text) {
    QTextStream(stderr) << "quietkeep: " << text << '\n';
    // Blocks no window: the lock overlay's prompt may come up while it is open.
    QMessageBox* box = AlertLook::notice(text);
    box->show();
    Q_EMIT noticeShown(text);
}

void QuietkeepApp::takeRequest(const InstanceRequest& request) {
    if (request.paths.isEmpty()) {
        openMainWindow();
        return;
    }
    QList<QUrl> urls;
    for (const QString& path : request.paths)
        urls.append(QUrl::fromLocalFile(path));
    if (request.lock)
        lockItems(urls);
    else
        openDocuments(urls);
}

void QuietkeepApp::openDocuments(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (isSealedContainerPath(url.toLocalFile()))
            startStoreTask(this, m_store->handleOpenQkeepURL(url));
    }
}

void QuietkeepApp::lockItems(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (isSealedContainerPath(url.toLocalFile()))
            startStoreTask(this, m_store->handleOpenQkeepURL(url));
        else
            startStoreTask(this, m_store->protectFileOrFolder(url));
    }
}

void QuietkeepApp::requestQuit() {
    startStoreTask(this, m_store->requestAuthorizedQuit());
}

void QuietkeepApp::quitAtOnce() {
    resumeStoppedApps();
    QCoreApplication::quit();
}

void QuietkeepApp::resumeStoppedApps() {
    if (AppGuardService* guard = m_store->guardService())
        guard->resumeAllSuspendedProcesses();
}

void QuietkeepApp::lockEverythingNow() {
    startStoreTask(this, lockEverything(m_store));
}

void QuietkeepApp::openMainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new MainView(*m_store);
        m_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    DesktopSession::activate(m_mainWindow->windowHandle());
}

void QuietkeepApp::openSettings() {
    m_store->setRequestedTabRaw(QStringLiteral("Settings"));
    openMainWindow();
}
