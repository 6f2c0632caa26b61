// Folder vaults in the store: the vault list, the mount table, mount times and the busy set.
#include "store/VaultStore.h"

#include "base/AppPaths.h"
#include "platform/UrlOpener.h"
#include "secrets/BiometricAuth.h"
#include "secrets/PINManager.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

namespace {

// Plain ejects tried before a forced one, the pause before each retry doubling from the first: 0.7 s in all.
constexpr int plainEjectAttempts = 4;
constexpr std::chrono::milliseconds firstEjectPause{100};

// Keeps a vault's id in busyVaultIDs for the life of an unlock or lock, removed on every way out.
class BusyVault {
public:
    BusyVault(VaultStore* store, const QUuid& id) : m_store(store), m_id(id) {
        QSet<QUuid> ids = store->busyVaultIDs();
        ids.insert(id);
        store->setBusyVaultIDs(ids);
    }
    ~BusyVault() {
        if (!m_store)
            return;
        QSet<QUuid> ids = m_store->busyVaultIDs();
        ids.remove(m_id);
        m_store->setBusyVaultIDs(ids);
    }
    BusyVault(const BusyVault&) = delete;
    BusyVault& operator=(const BusyVault&) = delete;

private:
    QPointer<VaultStore> m_store;
    QUuid m_id;
};

bool listed(const QList<EncryptedVault>& vaults, const QUuid& id) {
    return std::any_of(vaults.begin(), vaults.end(), [&](const EncryptedVault& v) { return v.id == id; });
}

QString descriptionOf(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    return QString::fromUtf8(error.what());
}

} // namespace

void VaultStore::recordVaultMounted(const QUuid& id, const QString& mountPoint) {
    QHash<QUuid, QString> mounted = m_mountedVaults;
    mounted.insert(id, mountPoint);
    setMountedVaults(mounted);
    QHash<QUuid, Timestamp> times = m_vaultUnlockedAt;
    times.insert(id, Timestamp::now());
    setVaultUnlockedAt(times);
}

void VaultStore::forgetVaultMount(const QUuid& id) {
    QHash<QUuid, QString> mounted = m_mountedVaults;
    mounted.remove(id);
    setMountedVaults(mounted);
    QHash<QUuid, Timestamp> times = m_vaultUnlockedAt;
    times.remove(id);
    setVaultUnlockedAt(times);
}

QCoro::Task<> VaultStore::createVault(QString name, qint64 maxSizeGB, QString customPassphrase) {
    const QPointer<VaultStore> self(this);
    const EncryptedVault vault = co_await FolderVaultService::createVault(name, maxSizeGB, customPassphrase);
    if (!self)
        co_return;
    QList<EncryptedVault> vaults = m_vaults;
    vaults.prepend(vault);
    setVaults(vaults);
    saveState();

    // A failed first mount reaches the caller; the vault stays listed, locked. Busy while it mounts, so that it is
    // not deleted under the mount.
    const BusyVault busy(this, vault.id);
    const QString mountPoint = co_await FolderVaultService::mountVault(vault);
    if (!self || !listed(m_vaults, vault.id))
        co_return;
    recordVaultMounted(vault.id, mountPoint);
    logEvent(AuditEvent::Kind::vaultMounted, vault.name, QStringLiteral("Created & mounted AES-256 vault"));
    UrlOpener::open(QUrl::fromLocalFile(mountPoint));
}

QCoro::Task<> VaultStore::unlockAndMountVault(EncryptedVault vault) {
    if (m_busyVaultIDs.contains(vault.id))
        co_return;
    const QPointer<VaultStore> self(this);
    const BusyVault busy(this, vault.id);

    const QString reason = QStringLiteral("Unlock folder vault \"") + vault.name + u'"';
    const bool passwordFallback = m_allowMacPasswordFallback || !PINManager::hasPIN();
    QString mountPoint;
    try {
        co_await BiometricAuth::authenticate(reason, passwordFallback);
        if (!self)
            co_return;
        mountPoint = co_await FolderVaultService::mountVault(vault);
    } catch (const std::exception& error) {
        if (self)
            setStatusBanner(descriptionOf(error));
        co_return;
    }
    if (!self || !listed(m_vaults, vault.id))
        co_return;
    recordVaultMounted(vault.id, mountPoint);
    logEvent(AuditEvent::Kind::vaultMounted, vault.name, QStringLiteral("Unlocked at ") + mountPoint);
    UrlOpener::open(QUrl::fromLocalFile(mountPoint));
    setStatusBanner(std::nullopt);
}

QCoro::Task<> VaultStore::lockVault(EncryptedVault vault) {
    const auto entry = m_mountedVaults.constFind(vault.id);
    if (entry == m_mountedVaults.constEnd())
        co_return;
    const QString mountPoint = *entry;
    if (m_busyVaultIDs.contains(vault.id))
        co_return;
    const QPointer<VaultStore> self(this);
    const BusyVault busy(this, vault.id);

    // A plain eject first, tried again for a moment: another program looking at the volume (a stat in flight,
    // lsof) keeps it busy for an instant. When it stays busy (a file open in the volume), a forced one. Only the
    // last attempt's outcome is reported.
    for (int attempt = 0; attempt <= plainEjectAttempts; ++attempt) {
        const bool force = attempt == plainEjectAttempts;
        if (attempt > 0 && !force) {
            const std::chrono::milliseconds pause = firstEjectPause * (1 << (attempt - 1));
            co_await QCoro::sleepFor(pause);
            if (!self)
                co_return;
        }
        bool ejected = false;
        try {
            co_await FolderVaultService::unmountVault(mountPoint, force);
            ejected = true;
        } catch (const std::exception&) {
        }
        if (!self)
            co_return;
        if (ejected) {
            forgetVaultMount(vault.id);
            logEvent(AuditEvent::Kind::vaultLocked, vault.name,
                     force ? QStringLiteral("Force-locked & unmounted") : QStringLiteral("Encrypted & unmounted"));
            if (!force)
                setStatusBanner(std::nullopt);
            co_return;
        }
    }
    setStatusBanner(QStringLiteral("Could not lock ") + vault.name + QStringLiteral(": close open files first."));
}

QCoro::Task<> VaultStore::deleteVault(EncryptedVault vault) {
    // A mount being made would outlive the record, with no way left to eject it.
    if (m_busyVaultIDs.contains(vault.id)) {
        setStatusBanner(QStringLiteral("Could not delete ") + vault.name +
                        QStringLiteral(": it is being unlocked or locked. Try again when that has finished."));
        co_return;
    }
    const QPointer<VaultStore> self(this);
    if (m_mountedVaults.contains(vault.id)) {
        co_await lockVault(vault); // goes on whether or not the eject worked
        if (!self)
            co_return;
    }
    try {
        FolderVaultService::deleteVaultFiles(vault);
    } catch (const std::exception& error) {
        setStatusBanner(descriptionOf(error));
        co_return;
    }
    QList<EncryptedVault> remaining;
    for (const EncryptedVault& v : m_vaults) {
        if (v.id != vault.id)
            remaining.append(v);
    }
    setVaults(remaining);
    saveState();
}

QCoro::Task<> VaultStore::refreshMountedVaults() {
    const QPointer<VaultStore> self(this);
    const QHash<QString, QString> attached = co_await FolderVaultService::mountedVaultPaths();
    if (!self)
        co_return;
    // Compared with every link resolved on both sides: a link anywhere in the data folder's path must not make a
    // mounted vault look locked.
    QHash<QString, QString> byCanonicalPath;
    for (auto image = attached.constBegin(); image != attached.constEnd(); ++image)
        byCanonicalPath.insert(AppPaths::canonicalPath(image.key()), image.value());
    QHash<QUuid, QString> mounted;
    for (const EncryptedVault& vault : m_vaults) {
        const QString canonical = AppPaths::canonicalPath(vault.bundlePath);
        if (byCanonicalPath.contains(canonical))
            mounted.insert(vault.id, byCanonicalPath.value(canonical));
        else if (attached.contains(vault.bundlePath))
            mounted.insert(vault.id, attached.value(vault.bundlePath));
    }
    setMountedVaults(mounted);
}
