// The window-close relock sweep: opened items and mounted vaults that nobody uses any more are relocked.
#include "guard/AppGuardService.h"

#include "guard/WindowCloseChecks.h"
#include "store/VaultStore.h"

#include <algorithm>

namespace {

// An item or vault is left alone this long after its unseal or mount.
constexpr double gracePeriodSeconds = 5;

// True while a recorded unseal or mount is younger than the grace period; no record means long ago.
bool isWithinGracePeriod(const QHash<QUuid, Timestamp>& unlockedAt, const QUuid& id, Timestamp now) {
    const auto entry = unlockedAt.constFind(id);
    return entry != unlockedAt.constEnd() && now.secondsSince(*entry) < gracePeriodSeconds;
}

// Whether a folder is shown in a file-manager window or some process holds it, or anything in it, open; a plain
// file counts only when held. The lister runs also for a folder already shown.
QCoro::Task<bool> isInUse(QString path, bool isDirectory, QSet<QString> shownPaths, WindowCloseChecks::Lister lister) {
    const bool shown = isDirectory && WindowCloseChecks::isShownInFileManager(path, shownPaths);
    const bool held = co_await WindowCloseChecks::hasOpenFileHandles(path, isDirectory, lister);
    co_return shown || held;
}

// Clears the sweep's flag however the sweep ends, unless the guard has gone.
class SweepRunning {
public:
    SweepRunning(QObject* guard, bool& flag) : m_guard(guard), m_flag(flag) { m_flag = true; }
    ~SweepRunning() {
        if (m_guard)
            m_flag = false;
    }
    SweepRunning(const SweepRunning&) = delete;
    SweepRunning& operator=(const SweepRunning&) = delete;

private:
    QPointer<QObject> m_guard;
    bool& m_flag;
};

} // namespace

QCoro::Task<> AppGuardService::checkClosedWindowsAndRelock() {
    const QPointer<VaultStore> store = m_store;
    if (!store || !store->relockOnWindowClose() || m_isCheckingClosedWindows)
        co_return;

    // The candidates as they are now, used for the whole sweep.
    QList<ProtectedFileItem> files;
    for (const ProtectedFileItem& item : store->protectedFiles())
        if (!item.isLocked && !store->busyFileIDs().contains(item.id))
            files.append(item);
    QList<EncryptedVault> vaults;
    for (const EncryptedVault& vault : store->vaults())
        if (store->mountedVaults().contains(vault.id) && !store->busyVaultIDs().contains(vault.id))
            vaults.append(vault);
    if (files.isEmpty() && vaults.isEmpty())
        co_return;

    const SweepRunning running(this, m_isCheckingClosedWindows);
    const QPointer<AppGuardService> self(this);
    const auto gone = [&] { return !self || !store; };
    const Timestamp now = Timestamp::now();
    // Named: g++ 12 mishandles some temporaries in a co_await expression.
    const WindowCloseChecks::Lister lister = WindowCloseChecks::defaultLister();
    const std::chrono::milliseconds fileManagerTimeLimit = WindowCloseChecks::fileManagerTimeLimit;

    // The file manager is asked only when a folder or a vault may be shown in one of its windows.
    QSet<QString> shownPaths;
    const bool anyFolder =
        std::any_of(files.cbegin(), files.cend(), [](const ProtectedFileItem& item) { return item.isDirectory; });
    if (anyFolder || !vaults.isEmpty()) {
        shownPaths = co_await WindowCloseChecks::fetchOpenFileManagerPaths(fileManagerTimeLimit);
        if (gone())
            co_return;
    }

    // Files before vaults; each relock ends before the next candidate is looked at.
    for (const ProtectedFileItem& item : std::as_const(files)) {
        if (isWithinGracePeriod(store->fileUnlockedAt(), item.id, now))
            continue;
        const QString path = WindowCloseChecks::standardizedPath(item.originalPath);
        const bool inUse = co_await isInUse(path, item.isDirectory, shownPaths, lister);
        if (gone())
            co_return;
        if (!inUse)
            co_await store->relockProtectedFile(item);
        if (gone())
            co_return;
    }

    for (const EncryptedVault& vault : std::as_const(vaults)) {
        if (isWithinGracePeriod(store->vaultUnlockedAt(), vault.id, now))
            continue;
        const auto mountPoint = store->mountedVaults().constFind(vault.id);
        if (mountPoint == store->mountedVaults().constEnd())
            continue; // ejected meanwhile
        const QString path = WindowCloseChecks::standardizedPath(*mountPoint);
        const bool inUse = co_await isInUse(path, true, shownPaths, lister);
        if (gone())
            co_return;
        if (!inUse)
            co_await store->lockVault(vault);
        if (gone())
            co_return;
    }
}
