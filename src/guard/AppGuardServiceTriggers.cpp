// The guard's timers and auto-lock triggers: the idle, unlock-expiry and window-close timers, the relock of an
// unlocked application that loses the front, and the relock of everything on sleep, screen lock, screen saver and
// idle time.
#include "guard/AppGuardService.h"

#include "platform/IdleTime.h"
#include "records/Text.h"
#include "store/VaultStore.h"

#include <QMetaObject>

#include <chrono>
#include <cstdint>
#include <limits>

using namespace std::chrono_literals;

namespace {

const QString allProtectedItems = QStringLiteral("All Protected Items");

// Runs a started task to its end; nobody awaits it, so nothing may escape it.
QCoro::Task<> ignoringFailures(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Every unlock window closes and every running locked application is hidden (or asked to quit), then every opened
// item is resealed and every mounted vault ejected, one after another; one event records the run whatever the
// steps achieved: a step that fails leaves its items open and the run goes on. The sleep is held back until the
// run has ended.
QCoro::Task<> relockEverything(QPointer<VaultStore> store, bool terminate, QString detail, SleepDelay sleepDelay) {
    try {
        if (store)
            store->lockAllApps(terminate);
    } catch (...) {
    }
    try {
        if (store)
            co_await store->relockAllFiles();
    } catch (...) {
    }
    const QList<EncryptedVault> vaults = store ? store->vaults() : QList<EncryptedVault>();
    for (const EncryptedVault& vault : vaults) {
        try {
            if (store && store->mountedVaults().contains(vault.id))
                co_await store->lockVault(vault);
        } catch (...) {
        }
    }
    try {
        if (store)
            store->logEvent(AuditEvent::Kind::systemAutoLock, allProtectedItems, detail);
    } catch (...) {
    }
    sleepDelay.release();
}

// Runs `work` from the event loop, not inside the callback that asks for it; dropped when `context` goes first.
template <typename Work> void startTask(QObject* context, Work work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// The idle threshold in seconds; none when the minutes are off or too many to count in seconds.
std::optional<std::int64_t> idleThresholdSeconds(qint64 minutes) {
    if (minutes <= 0 || minutes > std::numeric_limits<std::int64_t>::max() / 60)
        return std::nullopt;
    return std::int64_t(minutes) * 60;
}

} // namespace

void AppGuardService::observeSessionSignals() {
    m_sessionSignals = std::make_unique<SessionSignals>();
    connect(m_sessionSignals.get(), &SessionSignals::willSleep, this, [this](const SleepDelay& delay) {
        handleAutoLockTrigger(QStringLiteral("Computer went to sleep"), true, delay);
    });
    connect(m_sessionSignals.get(), &SessionSignals::screenLocked, this,
            [this] { handleAutoLockTrigger(QStringLiteral("Screen locked"), false); });
    connect(m_sessionSignals.get(), &SessionSignals::screenSaverStarted, this,
            [this] { handleAutoLockTrigger(QStringLiteral("Screen saver started"), false); });
}

void AppGuardService::startTimers() {
    // Repeating; the first firing comes one interval after the start. The timers belong to the guard, so a firing
    // never outlives it; each one only starts its work, which runs from the event loop.
    m_idleTimer.setInterval(15s);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { checkInactivity(); });
    m_idleTimer.start();

    m_unlockExpiryTimer.setInterval(1s);
    connect(&m_unlockExpiryTimer, &QTimer::timeout, this, [this] {
        if (m_store)
            m_store->expireElapsedAppUnlocks();
    });
    m_unlockExpiryTimer.start();

    m_windowCloseTimer.setInterval(3s);
    connect(&m_windowCloseTimer, &QTimer::timeout, this, [this] { ignoringFailures(checkClosedWindowsAndRelock()); });
    m_windowCloseTimer.start();
}

void AppGuardService::handleAppDeactivated(const RunningApplication& app) {
    VaultStore* store = m_store;
    if (!store || !store->isGuardActive())
        return;
    const std::optional<LockedApp> locked = lockedAppFor(app);
    const QString bundleID = locked ? locked->id : app.id;
    if (bundleID.isEmpty())
        return;
    // Showing a prompt takes the front from the application it is for; that is no switch away, also when the
    // news of it comes after the prompt was answered.
    const bool hiddenForPrompt = m_pendingHideDeactivations.remove(bundleID.normalized(QString::NormalizationForm_C));
    if (hiddenForPrompt || (m_activePromptBundleID && sameText(*m_activePromptBundleID, bundleID)))
        return;
    if (!store->isAppCurrentlyUnlocked(bundleID))
        return;
    if (store->lockOnAppSwitch())
        store->relockSingleApp(bundleID, false);
    else
        store->startAwayTimerIfConfigured(bundleID);
}

void AppGuardService::handleAutoLockTrigger(const QString& reason, bool checkSleepSetting, SleepDelay sleepDelay) {
    VaultStore* store = m_store;
    if (!store)
        return;
    bool terminate = false;
    if (checkSleepSetting) {
        if (!store->lockOnSleep())
            return; // the delay goes with its last copy: the sleep is not held back
        terminate = store->closeAppsOnSleep();
    } else if (!store->lockOnScreenLock()) {
        return;
    }
    const QPointer<VaultStore> target(store);
    startTask(store,
              [target, terminate, reason, sleepDelay] { relockEverything(target, terminate, reason, sleepDelay); });
}

void AppGuardService::checkInactivity() {
    VaultStore* store = m_store;
    if (!store)
        return;
    const std::optional<std::int64_t> threshold = idleThresholdSeconds(store->idleAutoLockMinutes());
    if (!threshold)
        return;
    const std::optional<double> idleSeconds = IdleTime::secondsSinceLastInput();
    if (!idleSeconds || *idleSeconds < double(*threshold))
        return;
    if (!store->hasAnyUnlockedItems())
        return;
    const QPointer<VaultStore> target(store);
    startTask(store, [target] {
        if (!target)
            return;
        const QString detail =
            QStringLiteral("Idle for ") + QString::number(target->idleAutoLockMinutes()) + QStringLiteral("m");
        relockEverything(target, false, detail, SleepDelay());
    });
}
