#pragma once

#include "platform/SessionSignals.h"
#include "platform/Workspace.h"
#include "records/LockedApp.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include <sys/types.h>

class GlobalHotKey;
class LockOverlay;
class VaultStore;

// Keeps locked applications locked: stops and hides a locked application that comes to the front and puts the
// overlay over it, relocks on sleep, screen lock, screen saver, idle time and app switch, relocks opened items
// and vaults nobody uses any more, and owns the panic hot key. Created once by the store, which owns it; it
// refers back to the store weakly. Everything starts in the constructor. GUI thread only.
// The class is split by topic: AppGuardService.cpp (core), AppGuardServiceTriggers.cpp (timers and auto-lock
// triggers), AppGuardServiceSweep.cpp (window-close relock sweep).
class AppGuardService final : public QObject {
    Q_OBJECT
public:
    explicit AppGuardService(VaultStore* store);
    ~AppGuardService() override;

    // Continues every process this guard stopped, then forgets them all.
    void resumeAllSuspendedProcesses();
    // The panic: takes the overlay down, continues every stopped process and pauses the guard.
    void triggerEmergencyPanicUnlock();

private:
    friend struct AppGuardServiceTestAccess;

    // Guard core (AppGuardService.cpp).
    void startObserving();
    void registerPanicHotKey();
    void handleAppActivated(const RunningApplication& app);
    // The enabled locked app among the desktop entries that claim the application's windows, the first that is.
    std::optional<LockedApp> lockedAppFor(const RunningApplication& app) const;
    static QStringList claimingIDs(const RunningApplication& app);
    // Whether an instance of the entry `bundleID` runs; `app` is one of its instances, seen earlier, whose ids spell
    // the entry as the workspace does.
    static bool entryRuns(const RunningApplication& app, const QString& bundleID);
    void hideAppSweep(const RunningApplication& app, const QString& bundleID);
    void resumeProcess(pid_t pid);
    void handleAppTerminated(const RunningApplication& app);
    // Called once no instance of the entry runs any more: its prompt or decoy, when up, goes as by Cancel.
    void forgetEndedApp(const QString& bundleID);

    // Timers and auto-lock triggers (AppGuardServiceTriggers.cpp).
    void observeSessionSignals(); // sleep, screen lock and screen saver
    void startTimers();
    void handleAppDeactivated(const RunningApplication& app);
    void handleAutoLockTrigger(const QString& reason, bool checkSleepSetting, SleepDelay sleepDelay = {});
    void checkInactivity();

    // Window-close relock sweep (AppGuardServiceSweep.cpp).
    QCoro::Task<> checkClosedWindowsAndRelock();

    QPointer<VaultStore> m_store;
    std::unique_ptr<LockOverlay> m_overlay;
    std::unique_ptr<SessionSignals> m_sessionSignals;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    QTimer m_idleTimer;
    QTimer m_unlockExpiryTimer;
    QTimer m_windowCloseTimer;
    bool m_isCheckingClosedWindows = false;
    std::optional<QString> m_activePromptBundleID;
    // Applications hidden for a prompt whose loss of the front has not been reported yet. The window manager may
    // report it only after the prompt was answered; it is no switch away then either.
    QSet<QString> m_pendingHideDeactivations;
    QSet<pid_t> m_suspendedPIDs; // stopped by this guard and not continued yet
    // How often each entry (by its NFC key) was unlocked: a prompt's late re-hides stop once its app was unlocked,
    // also when it has been locked again since.
    QHash<QString, quint64> m_unlockCounts;
};
