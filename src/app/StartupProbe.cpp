#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace {
double millisecondsSince(qint64 startNs) {
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(qint64(now.tv_sec) * 1000000000 + now.tv_nsec - startNs) / 1e6;
}
} // namespace

void StartupProbe::attachIfAsked(QWidget* mainWindow, QSystemTrayIcon* trayIcon) {
    bool ok = false;
    const qint64 startNs = qEnvironmentVariable("QK_STARTUP_PROBE").toLongLong(&ok);
    if (ok && mainWindow && trayIcon)
        new StartupProbe(startNs, mainWindow, trayIcon);
}

StartupProbe::StartupProbe(qint64 startNs, QWidget* mainWindow, QSystemTrayIcon* trayIcon)
    : QObject(trayIcon), m_startNs(startNs), m_mainWindow(mainWindow), m_trayIcon(trayIcon) {
    // The window's content paints it, not always the window itself: any paint inside it counts.
    QCoreApplication::instance()->installEventFilter(this);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &StartupProbe::checkTray);
    timer->start(2);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_windowMs) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_mainWindow) {
            m_windowMs = millisecondsSince(m_startNs);
            QCoreApplication::instance()->removeEventFilter(this);
            reportWhenDone();
        }
    }
    return false;
}

void StartupProbe::checkTray() {
    // Docked: the tray has given the icon its place (before that its geometry is at the origin).
    if (m_trayMs || !QSystemTrayIcon::isSystemTrayAvailable() || !m_trayIcon->isVisible() ||
        m_trayIcon->geometry().isEmpty() || m_trayIcon->geometry().topLeft().isNull())
        return;
    m_trayMs = millisecondsSince(m_startNs);
    reportWhenDone();
}

void StartupProbe::reportWhenDone() {
    if (!m_windowMs || !m_trayMs)
        return;
    QTextStream(stderr) << "startup window_ms=" << *m_windowMs << " tray_ms=" << *m_trayMs << Qt::endl;
    deleteLater();
}
