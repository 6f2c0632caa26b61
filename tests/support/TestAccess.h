#pragma once

// The private state and operations of the store and the guard, for the tests and the benchmark: the one
// definition of the friends those classes name.

#include "guard/AppGuardService.h"
#include "guard/LockOverlay.h"
#include "store/VaultStore.h"
#include "ui/lock/LockOverlayController.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QList>
#include <QSet>
#include <QTimer>

#include <optional>

struct VaultStoreTestAccess {
    static void setGuardService(VaultStore& store, AppGuardService* guard) { store.setGuardService(guard); }
};

struct AppGuardServiceTestAccess {
    // The widget overlay the user interface installed (UserInterface::install()).
    static LockOverlayController& overlay(AppGuardService& guard) {
        return dynamic_cast<LockOverlayController&>(*guard.m_overlay);
    }
    static LockOverlayController& overlay(VaultStore& store) { return overlay(*store.guardService()); }
    static std::optional<QString> activePrompt(VaultStore& store) {
        return store.guardService()->m_activePromptBundleID;
    }
    static QSet<pid_t> suspended(VaultStore& store) { return store.guardService()->m_suspendedPIDs; }
    static void remember(AppGuardService& guard, pid_t pid) { guard.m_suspendedPIDs.insert(pid); }
    static bool remembers(const AppGuardService& guard) { return !guard.m_suspendedPIDs.isEmpty(); }
    // The store's guard; one is created for it when the store has none yet.
    static AppGuardService& guardOf(VaultStore& store) {
        if (!store.guardService())
            new AppGuardService(&store);
        AppGuardService* guard = store.guardService() ? store.guardService() : store.findChild<AppGuardService*>();
        return *guard;
    }
    // True once the guard's session watches have their first answers (service owners, session, sleep delay).
    static bool waitForSessionSignals(AppGuardService& guard) {
        SessionSignals* signals = guard.m_sessionSignals.get();
        if (!signals)
            return false;
        if (!signals->isStarted()) {
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            QObject::connect(signals, &SessionSignals::started, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return signals->isStarted();
    }
    static void checkInactivity(AppGuardService& guard) { guard.checkInactivity(); }
    static void handleAutoLockTrigger(AppGuardService& guard, const QString& reason) {
        guard.handleAutoLockTrigger(reason, false);
    }
    static void handleAppDeactivated(AppGuardService& guard, const QString& id) {
        RunningApplication app;
        app.id = id;
        guard.handleAppDeactivated(app);
    }
    static void setActivePrompt(AppGuardService& guard, const std::optional<QString>& id) {
        guard.m_activePromptBundleID = id;
    }
    static QCoro::Task<> sweep(AppGuardService& guard) { return guard.checkClosedWindowsAndRelock(); }
    static bool isSweeping(const AppGuardService& guard) { return guard.m_isCheckingClosedWindows; }
    // Leaves every check to the caller: the timers would start checks and sweeps of their own.
    static void stopTimers(AppGuardService& guard) {
        guard.m_idleTimer.stop();
        guard.m_unlockExpiryTimer.stop();
        guard.m_windowCloseTimer.stop();
    }
    static QList<const QTimer*> timers(const AppGuardService& guard) {
        return {&guard.m_idleTimer, &guard.m_unlockExpiryTimer, &guard.m_windowCloseTimer};
    }
};
