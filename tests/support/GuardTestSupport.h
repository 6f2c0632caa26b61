#pragma once

// Helpers for the guard's tests in a private X session (tests/harness/x11-session.sh): the state of a process, a
// locked client that is continued before it is killed, and the overlay's windows as the guard put them up.

#include "guard/AppGuardService.h"
#include "store/VaultStore.h"
#include "support/TestAccess.h"
#include "support/X11TestSupport.h"
#include "ui/lock/LockOverlayController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

using Access = AppGuardServiceTestAccess;

namespace GuardTest {

// The process state letter of /proc/<pid>/stat ('T' when stopped).
inline char processState(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = file.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() ? text.at(end + 2) : '?';
}
inline bool isStopped(pid_t pid) {
    return processState(pid) == 'T';
}
// Alive and not stopped: running or waiting for input.
inline bool isRunning(pid_t pid) {
    const char state = processState(pid);
    return state == 'R' || state == 'S';
}

// A locked client: the test window program with its desktop-entry id. Continued before it is killed.
class Client {
public:
    explicit Client(const QString& id) : m_window(options(id)) {}
    ~Client() {
        if (m_window.pid() > 0)
            ::kill(m_window.pid(), SIGCONT);
    }
    bool start() { return m_window.start(); }
    pid_t pid() const { return m_window.pid(); }
    quint32 window() const { return m_window.windows().value(0); }
    TestWindow& testWindow() { return m_window; }

private:
    static TestWindow::Options options(const QString& id) {
        TestWindow::Options o;
        o.netWmPid = true;
        o.gtkID = id;
        return o;
    }
    TestWindow m_window;
};

inline int eventsOf(const VaultStore& store, AuditEvent::Kind kind) {
    return int(std::count_if(store.events().cbegin(), store.events().cend(),
                             [&](const AuditEvent& event) { return event.kind == kind; }));
}

inline QString panelTitle(LockOverlayController& overlay) {
    QWidget* panel = overlay.promptPanel();
    const auto* title = panel ? panel->findChild<QLabel*>(QStringLiteral("titleLabel")) : nullptr;
    return title ? title->text() : QString();
}

inline QLineEdit* pinField(LockOverlayController& overlay) {
    QWidget* panel = overlay.promptPanel();
    return panel ? panel->findChild<QLineEdit*>(QStringLiteral("pinField")) : nullptr;
}

inline bool promptIsUp(LockOverlayController& overlay, bool withShields) {
    QWidget* panel = overlay.promptPanel();
    if (!panel || !panel->isVisible() || !overlay.holdsInputGrab())
        return false;
    const QList<QWidget*> shields = overlay.shieldWindows();
    if (!withShields)
        return shields.isEmpty();
    return shields.size() == QGuiApplication::screens().size() &&
           std::all_of(shields.cbegin(), shields.cend(), [](QWidget* shield) { return shield->isVisible(); });
}

// Types the PIN into the prompt's field, then presses Return.
inline bool enterPIN(LockOverlayController& overlay, const QString& text) {
    if (!QTest::qWaitFor([&] { return pinField(overlay) && pinField(overlay)->hasFocus(); }, 5000))
        return false;
    if (!X11Test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}))
        return false;
    if (!QTest::qWaitFor([&] { return pinField(overlay) && pinField(overlay)->text() == text; }, 5000))
        return false;
    return X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// A fresh store with these installed apps locked, the prompt asking for the PIN only (no password dialog).
inline std::unique_ptr<VaultStore> lockedStore(const QStringList& ids) {
    auto store = std::make_unique<VaultStore>();
    store->setUseTouchID(false);
    for (const QString& id : ids)
        for (const InstalledAppInfo& app : store->installedApps())
            if (app.id == id)
                store->addLockedApp(app);
    return store;
}

} // namespace GuardTest
