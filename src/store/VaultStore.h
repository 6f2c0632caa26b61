#pragma once

#include "records/AuditEvent.h"
#include "records/EncryptedVault.h"
#include "records/InstalledAppInfo.h"
#include "records/LockedApp.h"
#include "records/ProtectedFileItem.h"
#include "records/Timestamp.h"
#include "store/AppThemeMode.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

class AppGuardService;

// The one object that holds the application's state: the persisted lists and settings, the in-memory unlock and
// mount state, and the flags through which screens, panel, onboarding and guard meet. Created once on the GUI
// thread and confined to it. Every property has a change signal, emitted only when the value changes (`events`
// and `guardService` on every assignment). Assigning a setting saves the state file, also when the value stays.
// The operations are split by topic over the VaultStore*.cpp files.
class VaultStore : public QObject {
    Q_OBJECT
public:
    explicit VaultStore(QObject* parent = nullptr);
    ~VaultStore() override;

    // Properties, in declaration order.
    const QList<LockedApp>& lockedApps() const { return m_lockedApps; }
    const QList<ProtectedFileItem>& protectedFiles() const { return m_protectedFiles; }
    const QList<EncryptedVault>& vaults() const { return m_vaults; }
    const QList<AuditEvent>& events() const { return m_events; }
    const QHash<QUuid, QString>& mountedVaults() const { return m_mountedVaults; }
    const QSet<QString>& unlockedApps() const { return m_unlockedApps; }
    const QHash<QString, Timestamp>& awayRelockDeadline() const { return m_awayRelockDeadline; }
    const QHash<QUuid, Timestamp>& fileUnlockedAt() const { return m_fileUnlockedAt; }
    const QHash<QUuid, Timestamp>& vaultUnlockedAt() const { return m_vaultUnlockedAt; }
    Timestamp nowTick() const { return m_nowTick; }
    bool isGuardActive() const { return m_isGuardActive; }
    qint64 gracePeriodMinutes() const { return m_gracePeriodMinutes; }
    bool lockOnAppSwitch() const { return m_lockOnAppSwitch; }
    bool relockOnWindowClose() const { return m_relockOnWindowClose; }
    bool lockOnSleep() const { return m_lockOnSleep; }
    bool closeAppsOnSleep() const { return m_closeAppsOnSleep; }
    bool lockOnScreenLock() const { return m_lockOnScreenLock; }
    qint64 idleAutoLockMinutes() const { return m_idleAutoLockMinutes; }
    bool useTouchID() const { return m_useTouchID; }
    bool allowMacPasswordFallback() const { return m_allowMacPasswordFallback; }
    bool captureIntruderPhotos() const { return m_captureIntruderPhotos; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    AppThemeMode themeMode() const { return m_themeMode; }
    bool protectQuietkeepControls() const { return m_protectQuietkeepControls; }
    bool hideDockIcon() const { return m_hideDockIcon; }
    bool showingOnboarding() const { return m_showingOnboarding; }
    bool allowAuthorizedTermination() const { return m_allowAuthorizedTermination; }
    const std::optional<QString>& requestedTabRaw() const { return m_requestedTabRaw; }
    const QList<InstalledAppInfo>& installedApps() const { return m_installedApps; }
    const QSet<QUuid>& busyVaultIDs() const { return m_busyVaultIDs; }
    const QSet<QUuid>& busyFileIDs() const { return m_busyFileIDs; }
    const std::optional<QString>& statusBanner() const { return m_statusBanner; }
    AppGuardService* guardService() const { return m_guardService; }

    void setLockedApps(const QList<LockedApp>& value);
    void setProtectedFiles(const QList<ProtectedFileItem>& value);
    void setVaults(const QList<EncryptedVault>& value);
    void setEvents(const QList<AuditEvent>& value);
    void setMountedVaults(const QHash<QUuid, QString>& value);
    void setUnlockedApps(const QSet<QString>& value);
    void setAwayRelockDeadline(const QHash<QString, Timestamp>& value);
    void setFileUnlockedAt(const QHash<QUuid, Timestamp>& value);
    void setVaultUnlockedAt(const QHash<QUuid, Timestamp>& value);
    void setNowTick(Timestamp value);
    void setIsGuardActive(bool value);
    void setGracePeriodMinutes(qint64 value);
    void setLockOnAppSwitch(bool value);
    void setRelockOnWindowClose(bool value);
    void setLockOnSleep(bool value);
    void setCloseAppsOnSleep(bool value);
    void setLockOnScreenLock(bool value);
    void setIdleAutoLockMinutes(qint64 value);
    void setUseTouchID(bool value);
    void setAllowMacPasswordFallback(bool value);
    void setCaptureIntruderPhotos(bool value);
    void setHasCompletedOnboarding(bool value);
    void setThemeMode(AppThemeMode value);
    void setProtectQuietkeepControls(bool value);
    void setHideDockIcon(bool value);
    void setShowingOnboarding(bool value);
    void setAllowAuthorizedTermination(bool value);
    void setRequestedTabRaw(const std::optional<QString>& value);
    void setInstalledApps(const QList<InstalledAppInfo>& value);
    void setBusyVaultIDs(const QSet<QUuid>& value);
    void setBusyFileIDs(const QSet<QUuid>& value);
    void setStatusBanner(const std::optional<QString>& value);

    // The state file "state.json" in the data folder.
    static QString stateFilePath();

    // Audit trail, admin gate, login item and authorised quit (VaultStoreAudit.cpp).
    void logEvent(AuditEvent::Kind kind, const QString& target, const QString& detail,
                  const std::optional<QString>& photoPath = std::nullopt);
    void clearEvents();
    // The admin gate: true when the action may go ahead. Never throws; a refusal may leave a banner.
    QCoro::Task<bool> authenticateAdminAction(QString reason);
    QCoro::Task<> setGuardActiveProtected(bool active); // switching the guard off passes the gate
    QCoro::Task<> requestAuthorizedQuit();              // passes the gate, resumes stopped apps, quits
    void setLaunchAtLogin(bool enabled);                // the XDG autostart entry; the banner tells a failure

    // Locked apps and unlock windows (VaultStoreApps.cpp).
    static const QSet<QString>& systemBlacklist(); // desktop-entry ids that can never be locked
    void refreshInstalledApps();
    void addLockedApp(const InstalledAppInfo& app);
    void toggleApp(const LockedApp& app);
    void toggleFakeCrash(const LockedApp& app);
    void removeLockedApp(const LockedApp& app);
    bool isAppCurrentlyUnlocked(const QString& bundleID) const;
    void markAppUnlocked(const QString& bundleID, const QString& appName);
    void startAwayTimerIfConfigured(const QString& bundleID);
    void cancelAwayTimer(const QString& bundleID);
    void expireElapsedAppUnlocks();
    void relockSingleApp(const QString& bundleID, bool hideApp);
    void lockAllApps(bool terminate);
    bool hasAnyUnlockedItems() const;
    std::optional<QString> remainingUnlockText(const QString& bundleID) const;

    // Sealed items (VaultStoreFiles.cpp).
    // Each runs on the GUI thread, reports its outcome in statusBanner and never throws; an unseal authenticates
    // first and opens the restored item.
    QCoro::Task<> protectFileOrFolder(QUrl url);
    QCoro::Task<> unlockProtectedFile(ProtectedFileItem item);
    QCoro::Task<> relockProtectedFile(ProtectedFileItem item);
    QCoro::Task<> relockAllFiles();
    QCoro::Task<> removeProtectedFileRecord(ProtectedFileItem item);
    QCoro::Task<> handleOpenQkeepURL(QUrl url);

    // Folder vaults (VaultStoreVaults.cpp). Only createVault throws (the service's errors, to the create sheet); the
    // others report failures in statusBanner.
    QCoro::Task<> createVault(QString name, qint64 maxSizeGB, QString customPassphrase);
    QCoro::Task<> unlockAndMountVault(EncryptedVault vault);
    QCoro::Task<> lockVault(EncryptedVault vault);
    QCoro::Task<> deleteVault(EncryptedVault vault);
    QCoro::Task<> refreshMountedVaults();

Q_SIGNALS:
    void lockedAppsChanged();
    void protectedFilesChanged();
    void vaultsChanged();
    void eventsChanged();
    void mountedVaultsChanged();
    void unlockedAppsChanged();
    void awayRelockDeadlineChanged();
    void fileUnlockedAtChanged();
    void vaultUnlockedAtChanged();
    void nowTickChanged();
    void isGuardActiveChanged();
    void gracePeriodMinutesChanged();
    void lockOnAppSwitchChanged();
    void relockOnWindowCloseChanged();
    void lockOnSleepChanged();
    void closeAppsOnSleepChanged();
    void lockOnScreenLockChanged();
    void idleAutoLockMinutesChanged();
    void useTouchIDChanged();
    void allowMacPasswordFallbackChanged();
    void captureIntruderPhotosChanged();
    void hasCompletedOnboardingChanged();
    void themeModeChanged();
    void protectQuietkeepControlsChanged();
    void hideDockIconChanged();
    void showingOnboardingChanged();
    void allowAuthorizedTerminationChanged();
    void requestedTabRawChanged();
    void installedAppsChanged();
    void busyVaultIDsChanged();
    void busyFileIDsChanged();
    void statusBannerChanged();
    void guardServiceChanged();

private:
    void loadState();
    void saveState();
    bool moveUnreadableStateAside();
    void setGuardService(AppGuardService* guard);

    // Audit trail, admin gate, login item and authorised quit.
    QCoro::Task<bool> promptForAdminPIN(QString reason); // false when cancelled or wrong (then a banner)
    friend struct VaultStoreTestAccess;

    // Folder vaults.
    void recordVaultMounted(const QUuid& id, const QString& mountPoint);
    void forgetVaultMount(const QUuid& id);

    template <typename T> void assign(T& field, const T& value, void (VaultStore::*changed)()) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }

    QList<LockedApp> m_lockedApps;
    QList<ProtectedFileItem> m_protectedFiles;
    QList<EncryptedVault> m_vaults;
    QList<AuditEvent> m_events;
    QHash<QUuid, QString> m_mountedVaults;
    QSet<QString> m_unlockedApps;
    QHash<QString, Timestamp> m_awayRelockDeadline;
    QHash<QUuid, Timestamp> m_fileUnlockedAt;
    QHash<QUuid, Timestamp> m_vaultUnlockedAt;
    Timestamp m_nowTick = Timestamp::now();
    bool m_isGuardActive = true;
    qint64 m_gracePeriodMinutes = 0;
    bool m_lockOnAppSwitch = true;
    bool m_relockOnWindowClose = true;
    bool m_lockOnSleep = true;
    bool m_closeAppsOnSleep = false;
    bool m_lockOnScreenLock = true;
    qint64 m_idleAutoLockMinutes = 0;
    bool m_useTouchID = true;
    bool m_allowMacPasswordFallback = true;
    bool m_captureIntruderPhotos = false;
    bool m_hasCompletedOnboarding = false;
    AppThemeMode m_themeMode = AppThemeMode::dark;
    bool m_protectQuietkeepControls = true;
    bool m_hideDockIcon = true;
    bool m_showingOnboarding = false;
    bool m_allowAuthorizedTermination = false;
    std::optional<QString> m_requestedTabRaw = std::nullopt;
    QList<InstalledAppInfo> m_installedApps;
    QSet<QUuid> m_busyVaultIDs;
    QSet<QUuid> m_busyFileIDs;
    std::optional<QString> m_statusBanner = std::nullopt;
    AppGuardService* m_guardService = nullptr;

    // A state file that existed but could not be read or decoded; it is kept under a new name before the first save.
    std::optional<QString> m_unreadableStateFile;
};
