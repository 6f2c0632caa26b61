#pragma once

#include "platform/SingleInstance.h"
#include "ui/shell/ShellCommands.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class InstanceServer;
class SessionEnd;
class TrayIcon;
class TrayPanelWindow;
class VaultStore;

// The application: owns the one store for the life of the process, the main window (at most one; closing it
// deletes it, opening builds a new one), the tray icon and its panel, and the rules for what reaches the program
// from outside, installed once at the start: opened documents, items to lock, the quit gate, and the end of the
// process, which continues every stopped app. Closing the main window never ends the program.
class QuietkeepApp : public QObject, public ShellCommands {
    Q_OBJECT
public:
    // With `lock` this process is the running instance and takes the requests of later starts.
    explicit QuietkeepApp(std::optional<InstanceLock> lock = std::nullopt, QObject* parent = nullptr);
    ~QuietkeepApp() override;

    VaultStore& store() { return *m_store; }
    QWidget* mainWindow() const { return m_mainWindow; }
    TrayPanelWindow& trayPanel() { return *m_panel; }
    TrayIcon& trayIcon() { return *m_trayIcon; }

    // The start: the main window, this start's own request, and once each what the session lacks.
    void start(const InstanceRequest& request);
    // A start's request: without paths it shows the main window; otherwise the paths are opened or locked.
    void takeRequest(const InstanceRequest& request);

    // Opened documents: each sealed container is opened through the store; anything else is skipped.
    void openDocuments(const QList<QUrl>& urls);
    // Items to lock: each sealed container is opened, anything else is sealed in place.
    void lockItems(const QList<QUrl>& urls);

    // The panel's and the tray menu's quit: the admin gate decides, asking whenever the program's controls are
    // protected (the guard paused or not); only when it passes are the stopped apps continued and the program ended.
    void requestQuit() override;
    // The end of the session or a shutdown: every stopped app is continued and the program quits, ungated.
    void quitAtOnce();

    void lockEverythingNow() override;
    void openMainWindow() override;
    void openSettings() override;

Q_SIGNALS:
    // A notice about what this session lacks, said once (also on standard error).
    void noticeShown(const QString& text);

private:
    void resumeStoppedApps();
    void showNotice(const QString& text);
    void checkSystemTray();

    VaultStore* m_store = nullptr;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<TrayPanelWindow> m_panel;
    TrayIcon* m_trayIcon = nullptr;
    SessionEnd* m_sessionEnd = nullptr;
    std::optional<InstanceLock> m_instanceLock;
    std::unique_ptr<InstanceServer> m_instanceServer;
};
