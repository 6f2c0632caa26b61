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

// Whether a candidate is in use: a folder shown in a file-manager window, or anything some process holds open (in
// a folder, anything in it). One pass over the process table answers for every candidate still to be judged; after
// a relock or an eject, which takes a while, the next candidate is judged afresh.
class InUseCheck {
public:
    InUseCheck(QSet<QString> shownPaths, WindowCloseChecks::Lister lister)
        : m_shownPaths(std::move(shownPaths)), m_lister(std::move(lister)) {}

    int add(const QString& path, bool isDirectory) {
        m_candidates.append({path, isDirectory});
        return int(m_candidates.size()) - 1;
    }
    void setPath(int candidate, const QString& path) {
        if (m_candidates[candidate].path != path) {
            m_candidates[candidate].path = path;
            invalidate();
        }
    }
    void invalidate() { m_held.clear(); }

    QCoro::Task<bool> isInUse(int candidate) {
        const WindowCloseChecks::Candidate& checked = m_candidates.at(candidate);
        const bool shown = checked.isDirectory && WindowCloseChecks::isShownInFileManager(checked.path, m_shownPaths);
        if (candidate < m_first || candidate - m_first >= m_held.size()) {
            // Where the lister runs for each candidate, only for the one whose turn it is.
            const QList<WindowCloseChecks::Candidate> remaining =
                m_candidates.mid(candidate, WindowCloseChecks::answersInOnePass() ? -1 : 1);
            m_held = co_await WindowCloseChecks::heldOpen(remaining, m_lister);
            m_first = candidate;
        }
        co_return shown || m_held.value(candidate - m_first, true); // true: a pass that gave no answer
    }

private:
    QSet<QString> m_shownPaths;
    WindowCloseChecks::Lister m_lister;
    QList<WindowCloseChecks::Candidate> m_candidates;
    QList<bool> m_held; // for the candidates from m_first on; empty when to be found out
    int m_first = 0;
};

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

    // Every candidate past its grace period as it is now, for the one pass over the process table.
    InUseCheck check(shownPaths, lister);
    QList<int> fileChecks;
    for (const ProtectedFileItem& item : std::as_const(files))
        fileChecks << (isWithinGracePeriod(store->fileUnlockedAt(), item.id, now)
                           ? -1
                           : check.add(WindowCloseChecks::standardizedPath(item.originalPath), item.isDirectory));
    QList<int> vaultChecks;
    for (const EncryptedVault& vault : std::as_const(vaults)) {
        const auto mountPoint = store->mountedVaults().constFind(vault.id);
        vaultChecks << (isWithinGracePeriod(store->vaultUnlockedAt(), vault.id, now) ||
                                mountPoint == store->mountedVaults().constEnd()
                            ? -1
                            : check.add(WindowCloseChecks::standardizedPath(*mountPoint), true));
    }

    // Files before vaults; each relock ends before the next candidate is looked at, each candidate looked at again
    // when its turn comes.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ProtectedFileItem& item = files.at(i);
        if (fileChecks.at(i) < 0 || isWithinGracePeriod(store->fileUnlockedAt(), item.id, now))
            continue;
        const bool inUse = co_await check.isInUse(fileChecks.at(i));
        if (gone())
            co_return;
        if (inUse)
            continue;
        co_await store->relockProtectedFile(item);
        if (gone())
            co_return;
        check.invalidate();
    }

    for (qsizetype i = 0; i < vaults.size(); ++i) {
        const EncryptedVault& vault = vaults.at(i);
        if (vaultChecks.at(i) < 0 || isWithinGracePeriod(store->vaultUnlockedAt(), vault.id, now))
            continue;
        const auto mountPoint = store->mountedVaults().constFind(vault.id);
        if (mountPoint == store->mountedVaults().constEnd())
            continue; // ejected meanwhile
        check.setPath(vaultChecks.at(i), WindowCloseChecks::standardizedPath(*mountPoint));
        const bool inUse = co_await check.isInUse(vaultChecks.at(i));
        if (gone())
            co_return;
        if (inUse)
            continue;
        co_await store->lockVault(vault);
        if (gone())
            co_return;
        check.invalidate();
    }
}
