#include "guard/AppGuardService.h"

#include "store/VaultStore.h"

#include "guard/IntruderCameraService.h"
#include "guard/LockOverlay.h"
#include "platform/GlobalHotKey.h"
#include "platform/SystemApps.h"
#include "records/Text.h"
#include "secrets/BiometricAuth.h"
#include "secrets/PINManager.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr quint32 panicHotKeyID = 1;
// A locked application may map or raise windows again right after it was hidden; it is hidden again then.
constexpr std::chrono::milliseconds reHideDelays[] = {150ms, 400ms};

const QString panicTarget = QStringLiteral("Emergency Panic (Ctrl+Alt+Shift+Super+U)");
const QString panicDetail = QStringLiteral("Overlays dismissed, apps resumed, Guard paused");

// The photo, when the store wants one, then the appDenied event. Started without being awaited by the PIN path:
// it catches everything itself.
QCoro::Task<> logDenied(QPointer<VaultStore> store, QString appName, QString detail) {
    std::optional<QString> photo;
    try {
        if (store && store->captureIntruderPhotos())
            photo = co_await IntruderCameraService::shared().captureSnapshot();
    } catch (...) {
        photo.reset();
    }
    if (store)
        store->logEvent(AuditEvent::Kind::appDenied, appName, detail, photo);
}

// The prompt's fingerprint or password attempt. Everything it needs is passed by value: the prompt's handler
// object may be gone before the attempt ends.
QCoro::Task<bool> authenticateThenUnlock(QPointer<VaultStore> store, QString appName, bool allowPasswordFallback,
                                         std::function<void()> unlock) {
    std::optional<QString> failure;
    try {
        co_await BiometricAuth::authenticate(QStringLiteral("Unlock ") + appName, allowPasswordFallback);
    } catch (const Failure& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure) {
        unlock();
        co_return true;
    }
    co_await logDenied(store, appName, *failure);
    co_return false;
}

void activateFirstRunningFileManager() {
    Workspace& workspace = Workspace::shared();
    for (const QString& id : SystemApps::fileManagers()) {
        const QList<RunningApplication> running = workspace.runningApplications(id);
        if (!running.isEmpty()) {
            workspace.activate(running.first());
            return;
        }
    }
}

} // namespace

AppGuardService::AppGuardService(VaultStore* store) : QObject(store), m_store(store), m_overlay(LockOverlay::create()) {
    startObserving();
    observeSessionSignals();
    startTimers();
    registerPanicHotKey();
    // A normal quit continues every stopped process before anything else is torn down.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppGuardService::resumeAllSuspendedProcesses);
}

AppGuardService::~AppGuardService() {
    // Nothing stays stopped behind the guard, however the program ends.
    resumeAllSuspendedProcesses();
}

void AppGuardService::startObserving() {
    Workspace& workspace = Workspace::shared();
    // Each handler runs on a turn of the event loop of its own, after the workspace's signal has returned; a
    // guard that is gone by then drops it.
    const auto later = [this](auto handler) {
        return [this, handler](const RunningApplication& app) {
            QMetaObject::invokeMethod(
                this, [handler, app] { handler(app); }, Qt::QueuedConnection);
        };
    };
    const auto activated = [this](const RunningApplication& app) { handleAppActivated(app); };
    connect(&workspace, &Workspace::activated, this, later(activated));
    connect(&workspace, &Workspace::launched, this, later(activated));
    connect(&workspace, &Workspace::deactivated, this,
            later([this](const RunningApplication& app) { handleAppDeactivated(app); }));
    connect(&workspace, &Workspace::terminated, this,
            later([this](const RunningApplication& app) { handleAppTerminated(app); }));
}

void AppGuardService::handleAppTerminated(const RunningApplication& app) {
    // Its process ended (a continue is harmless then), or no longer counts as this application: nothing is left
    // stopped, and the number is not kept for later.
    resumeProcess(app.pid);
    // Any application that quits, locked or not, guard paused or not, loses its unlock window, under every entry
    // that claimed it.
    for (const QString& id : claimingIDs(app)) {
        if (id.isEmpty())
            continue;
        if (m_store)
            m_store->relockSingleApp(id, false);
        if (!entryRuns(app, id))
            forgetEndedApp(id);
    }
}

void AppGuardService::forgetEndedApp(const QString& bundleID) {
    m_pendingHideDeactivations.remove(bundleID.normalized(QString::NormalizationForm_C));
    if (!m_activePromptBundleID || !sameText(*m_activePromptBundleID, bundleID))
        return;
    m_overlay->dismiss();
    activateFirstRunningFileManager();
    m_activePromptBundleID.reset();
}

QStringList AppGuardService::claimingIDs(const RunningApplication& app) {
    return app.matchingIDs.isEmpty() ? QStringList{app.id} : app.matchingIDs;
}

bool AppGuardService::entryRuns(const RunningApplication& app, const QString& bundleID) {
    const QStringList ids = claimingIDs(app);
    return std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) {
        return sameText(id, bundleID) && !Workspace::shared().runningApplications(id).isEmpty();
    });
}

std::optional<LockedApp> AppGuardService::lockedAppFor(const RunningApplication& app) const {
    const VaultStore* store = m_store;
    if (!store)
        return std::nullopt;
    const QStringList ids = claimingIDs(app);
    const QString own = QGuiApplication::desktopFileName();
    if (!own.isEmpty() && std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) { return sameText(id, own); }))
        return std::nullopt;
    // Every desktop entry that claims the window counts: another entry claiming the same class or program must not
    // let a locked application pass as unlocked.
    for (const QString& id : ids) {
        if (id.isEmpty() || VaultStore::systemBlacklist().contains(id.normalized(QString::NormalizationForm_C)))
            continue;
        const QList<LockedApp>& lockedApps = store->lockedApps();
        const auto found = std::find_if(lockedApps.cbegin(), lockedApps.cend(), [&](const LockedApp& locked) {
            return locked.isEnabled && sameText(locked.id, id);
        });
        if (found != lockedApps.cend())
            return *found;
    }
    return std::nullopt;
}

void AppGuardService::handleAppActivated(const RunningApplication& app) {
    VaultStore* store = m_store;
    if (!store || !store->isGuardActive())
        return;
    const std::optional<LockedApp> found = lockedAppFor(app);
    if (!found)
        return;
    const LockedApp locked = *found;
    const QString bundleID = locked.id;
    const QString key = bundleID.normalized(QString::NormalizationForm_C);
    if (store->isAppCurrentlyUnlocked(bundleID)) {
        m_pendingHideDeactivations.remove(key);
        store->cancelAwayTimer(bundleID);
        return;
    }

    // Only a process the X server named, or one of the locked entry's own program, is ever stopped.
    const pid_t pid = Workspace::shared().processToSignal(app, bundleID);
    if (pid > 0 && ::kill(pid, SIGSTOP) == 0)
        m_suspendedPIDs.insert(pid);
    hideAppSweep(app, bundleID);
    m_pendingHideDeactivations.insert(key);

    if (m_activePromptBundleID == bundleID)
        return;
    m_activePromptBundleID = bundleID;

    const bool hasPIN = PINManager::hasPIN();
    const bool allowPasswordFallback = store->allowMacPasswordFallback() || !hasPIN;
    const QPointer<AppGuardService> guard(this);
    const QPointer<VaultStore> weakStore(store);

    // The success steps; the application is unhidden and brought to the front even when guard or store are gone.
    // An application that ended meanwhile is not unlocked: whatever starts next under its entry is prompted.
    const auto unlock = [guard, weakStore, locked, bundleID, pid, app] {
        if (!entryRuns(app, bundleID)) {
            if (guard) {
                guard->resumeProcess(pid);
                guard->forgetEndedApp(bundleID);
            }
            return;
        }
        if (weakStore)
            weakStore->markAppUnlocked(bundleID, locked.name);
        if (guard) {
            ++guard->m_unlockCounts[bundleID.normalized(QString::NormalizationForm_C)];
            guard->resumeProcess(pid);
            guard->m_overlay->dismiss();
            guard->m_activePromptBundleID.reset();
        }
        Workspace::shared().unhide(app);
        Workspace::shared().activate(app);
    };
    auto onBiometricAuth = [weakStore, locked, allowPasswordFallback, unlock]() -> QCoro::Task<bool> {
        return authenticateThenUnlock(weakStore, locked.name, allowPasswordFallback, unlock);
    };
    auto onVerifyPIN = [weakStore, locked, unlock](const QString& pin) -> LockOverlay::PINVerdict {
        const PINManager::Attempt attempt = PINManager::tryPIN(pin);
        if (attempt.outcome == PINManager::Attempt::Outcome::accepted) {
            unlock();
            return true;
        }
        // Every attempt is logged, also one refused for coming too soon. The prompt answers at once; the photo and
        // the event follow on a task of their own.
        const bool checked = attempt.outcome == PINManager::Attempt::Outcome::rejected;
        const QString detail = checked ? QStringLiteral("Wrong PIN entered") : QStringLiteral("Too many wrong PINs");
        QTimer::singleShot(0, [weakStore, name = locked.name, detail] { logDenied(weakStore, name, detail); });
        return {false, checked, attempt.wait};
    };
    auto onCancel = [guard, pid, app] {
        activateFirstRunningFileManager();
        if (guard)
            guard->resumeProcess(pid);
        Workspace::shared().hide(app);
        if (guard)
            guard->m_activePromptBundleID.reset();
    };
    m_overlay->show(locked.name, locked.appPath, locked.fakeCrashEnabled, store->useTouchID(), hasPIN,
                    std::move(onBiometricAuth), std::move(onVerifyPIN), std::move(onCancel));
}

void AppGuardService::hideAppSweep(const RunningApplication& app, const QString& bundleID) {
    Workspace::shared().hide(app);
    const QString key = bundleID.normalized(QString::NormalizationForm_C);
    const quint64 unlocks = m_unlockCounts.value(key);
    for (const std::chrono::milliseconds delay : reHideDelays)
        QTimer::singleShot(delay, this, [this, app, bundleID, key, unlocks] {
            if (m_store && !m_store->isAppCurrentlyUnlocked(bundleID) && m_unlockCounts.value(key) == unlocks)
                Workspace::shared().hide(app);
        });
}

void AppGuardService::resumeProcess(pid_t pid) {
    if (m_suspendedPIDs.remove(pid))
        ::kill(pid, SIGCONT);
}

void AppGuardService::resumeAllSuspendedProcesses() {
    for (const pid_t pid : std::as_const(m_suspendedPIDs))
        ::kill(pid, SIGCONT);
    m_suspendedPIDs.clear();
}

void AppGuardService::registerPanicHotKey() {
    m_hotKey = std::make_unique<GlobalHotKey>(panicHotKeyID);
    connect(m_hotKey.get(), &GlobalHotKey::pressed, this, [this](quint32 id) {
        if (id == panicHotKeyID)
            QMetaObject::invokeMethod(this, &AppGuardService::triggerEmergencyPanicUnlock, Qt::QueuedConnection);
    });
}

void AppGuardService::triggerEmergencyPanicUnlock() {
    m_overlay->dismiss();
    resumeAllSuspendedProcesses();
    m_activePromptBundleID.reset();
    if (VaultStore* store = m_store) {
        store->setIsGuardActive(false);
        store->logEvent(AuditEvent::Kind::systemAutoLock, panicTarget, panicDetail);
    }
}
