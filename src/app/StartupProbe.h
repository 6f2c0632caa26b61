#pragma once

#include <QObject>

#include <optional>

class QSystemTrayIcon;
class QWidget;

// For quietkeep-bench startup: with QK_STARTUP_PROBE set to the CLOCK_MONOTONIC time (ns) at which the program
// was started, one line "startup window_ms=A tray_ms=B" goes to standard error once the main window has painted
// for the first time and the tray icon has its place in the tray.
class StartupProbe : public QObject {
    Q_OBJECT
public:
    static void attachIfAsked(QWidget* mainWindow, QSystemTrayIcon* trayIcon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupProbe(qint64 startNs, QWidget* mainWindow, QSystemTrayIcon* trayIcon);
    void checkTray();
    void reportWhenDone();

    qint64 m_startNs;
    QWidget* m_mainWindow;
    QSystemTrayIcon* m_trayIcon;
    std::optional<double> m_windowMs;
    std::optional<double> m_trayMs;
};
