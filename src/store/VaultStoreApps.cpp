// Locked apps and unlock windows.
#include "store/VaultStore.h"

#include "platform/DesktopEntries.h"
#include "platform/SystemApps.h"
#include "platform/Workspace.h"
#include "records/Text.h"

#include <QCollator>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Identifiers compare by canonical Unicode equality; the in-memory sets and maps hold this form.
QString appKey(const QString& id) {
    return id.normalized(QString::NormalizationForm_C);
}

// Stable ascending order of the names, compared in the user's language without regard to case.
template <typename Record> void sortByName(QList<Record>& records) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(records.begin(), records.end(),
                     [&](const Record& a, const Record& b) { return collator.compare(a.name, b.name) < 0; });
}

// Minutes as seconds without overflow: a setting too large for the arithmetic is held at the largest that fits.
qint64 minutesAsSeconds(qint64 minutes) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max() / 60;
    return std::clamp<qint64>(minutes, 0, largest) * 60;
}

qint64 wholeSeconds(double seconds) {
    if (!(seconds > 0))
        return 0;
    if (seconds >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(seconds));
}

// Out of unlockedApps and awayRelockDeadline: the app is locked again.
void closeUnlockWindow(VaultStore& store, const QString& key) {
    QSet<QString> unlocked = store.unlockedApps();
    unlocked.remove(key);
    store.setUnlockedApps(unlocked);
    QHash<QString, Timestamp> deadlines = store.awayRelockDeadline();
    deadlines.remove(key);
    store.setAwayRelockDeadline(deadlines);
}

// Changes the first locked app with this id; false when there is none.
template <typename Change> bool changeLockedApp(VaultStore& store, const QString& id, Change change) {
    QList<LockedApp> apps = store.lockedApps();
    const auto it = std::find_if(apps.begin(), apps.end(), [&](const LockedApp& a) { return sameText(a.id, id); });
    if (it == apps.end())
        return false;
    change(*it);
    store.setLockedApps(apps);
    return true;
}

void forEachRunning(const QString& id, void (Workspace::*action)(const RunningApplication&)) {
    Workspace& workspace = Workspace::shared();
    const QList<RunningApplication> running = workspace.runningApplications(id);
    for (const RunningApplication& app : running)
        (workspace.*action)(app);
}

} // namespace

const QSet<QString>& VaultStore::systemBlacklist() {
    static const QSet<QString> ids = [] {
        QSet<QString> set;
        for (const QString& id : SystemApps::protectedApps())
            set.insert(appKey(id));
        return set;
    }();
    return ids;
}

void VaultStore::refreshInstalledApps() {
    const QString own = appKey(QGuiApplication::desktopFileName());
    QList<InstalledAppInfo> apps;
    for (const DesktopEntries::Entry& entry : DesktopEntries::scan()) {
        const QString id = appKey(entry.id);
        if ((!own.isEmpty() && id == own) || systemBlacklist().contains(id))
            continue;
        apps << InstalledAppInfo{entry.id, entry.name, entry.path};
    }
    sortByName(apps);
    setInstalledApps(apps);
}

void VaultStore::addLockedApp(const InstalledAppInfo& app) {
    if (systemBlacklist().contains(appKey(app.id))) {
        setStatusBanner(app.name + QStringLiteral(" is a protected system app and cannot be locked."));
        return;
    }
    if (std::any_of(m_lockedApps.cbegin(), m_lockedApps.cend(),
                    [&](const LockedApp& locked) { return sameText(locked.id, app.id); }))
        return;
    QList<LockedApp> apps = m_lockedApps;
    apps << LockedApp{app.id, app.name, app.path, true, false};
    sortByName(apps);
    setLockedApps(apps);
    saveState();
}

void VaultStore::toggleApp(const LockedApp& app) {
    bool enabled = false;
    if (!changeLockedApp(*this, app.id, [&](LockedApp& a) { enabled = a.isEnabled = !a.isEnabled; }))
        return;
    if (enabled)
        closeUnlockWindow(*this, appKey(app.id)); // a re-enabled app starts locked; pausing leaves it alone
    saveState();
}

void VaultStore::toggleFakeCrash(const LockedApp& app) {
    if (changeLockedApp(*this, app.id, [](LockedApp& a) { a.fakeCrashEnabled = !a.fakeCrashEnabled; }))
        saveState();
}

void VaultStore::removeLockedApp(const LockedApp& app) {
    QList<LockedApp> apps = m_lockedApps;
    apps.removeIf([&](const LockedApp& a) { return sameText(a.id, app.id); });
    setLockedApps(apps);
    closeUnlockWindow(*this, appKey(app.id));
    saveState();
}

bool VaultStore::isAppCurrentlyUnlocked(const QString& bundleID) const {
    const QString key = appKey(bundleID);
    if (!m_unlockedApps.contains(key))
        return false;
    const auto deadline = m_awayRelockDeadline.constFind(key);
    return deadline == m_awayRelockDeadline.cend() || *deadline > m_nowTick;
}

void VaultStore::markAppUnlocked(const QString& bundleID, const QString& appName) {
    const QString key = appKey(bundleID);
    QSet<QString> unlocked = m_unlockedApps;
    unlocked.insert(key);
    setUnlockedApps(unlocked);
    cancelAwayTimer(key);
    setNowTick(Timestamp::now());
    QString detail;
    if (m_lockOnAppSwitch)
        detail = QStringLiteral("Unlocked until app switch");
    else if (m_gracePeriodMinutes < 1)
        detail = QStringLiteral("Unlocked until quit");
    else
        detail = QStringLiteral("Unlocked (") + QString::number(m_gracePeriodMinutes) + QStringLiteral("m away timer)");
    logEvent(AuditEvent::Kind::appUnlocked, appName, detail);
}

void VaultStore::startAwayTimerIfConfigured(const QString& bundleID) {
    const QString key = appKey(bundleID);
    if (m_lockOnAppSwitch || m_gracePeriodMinutes < 1 || !m_unlockedApps.contains(key))
        return;
    QHash<QString, Timestamp> deadlines = m_awayRelockDeadline;
    deadlines.insert(key, Timestamp::now().addingSeconds(double(minutesAsSeconds(m_gracePeriodMinutes))));
    setAwayRelockDeadline(deadlines);
    setNowTick(Timestamp::now());
}

void VaultStore::cancelAwayTimer(const QString& bundleID) {
    QHash<QString, Timestamp> deadlines = m_awayRelockDeadline;
    if (deadlines.remove(appKey(bundleID)))
        setAwayRelockDeadline(deadlines);
}

void VaultStore::expireElapsedAppUnlocks() {
    const Timestamp now = Timestamp::now();
    setNowTick(now);
    QStringList elapsed;
    for (auto it = m_awayRelockDeadline.cbegin(); it != m_awayRelockDeadline.cend(); ++it)
        if (it.value() <= now)
            elapsed << it.key();
    for (const QString& key : std::as_const(elapsed)) {
        closeUnlockWindow(*this, key);
        if (!m_isGuardActive)
            continue;
        const auto locked = std::find_if(m_lockedApps.cbegin(), m_lockedApps.cend(),
                                         [&](const LockedApp& app) { return app.isEnabled && sameText(app.id, key); });
        if (locked == m_lockedApps.cend())
            continue;
        const QString name = locked->name;
        forEachRunning(locked->id, &Workspace::hide);
        logEvent(AuditEvent::Kind::systemAutoLock, name, QStringLiteral("Away timer expired — auto-locked"));
    }
}

void VaultStore::relockSingleApp(const QString& bundleID, bool hideApp) {
    closeUnlockWindow(*this, appKey(bundleID));
    if (hideApp)
        forEachRunning(bundleID, &Workspace::hide);
}

void VaultStore::lockAllApps(bool terminate) {
    setUnlockedApps({});
    setAwayRelockDeadline({});
    const QList<LockedApp> apps = m_lockedApps;
    for (const LockedApp& app : apps)
        if (app.isEnabled)
            forEachRunning(app.id, terminate ? &Workspace::askToQuit : &Workspace::hide);
}

bool VaultStore::hasAnyUnlockedItems() const {
    return std::any_of(m_protectedFiles.cbegin(), m_protectedFiles.cend(),
                       [](const ProtectedFileItem& item) { return !item.isLocked; }) ||
           !m_unlockedApps.isEmpty() || !m_mountedVaults.isEmpty();
}

std::optional<QString> VaultStore::remainingUnlockText(const QString& bundleID) const {
    if (!isAppCurrentlyUnlocked(bundleID))
        return std::nullopt;
    if (m_lockOnAppSwitch)
        return QStringLiteral("Unlocked • locks on switch");
    const auto deadline = m_awayRelockDeadline.constFind(appKey(bundleID));
    if (deadline != m_awayRelockDeadline.cend()) {
        const qint64 left = wholeSeconds(deadline->secondsSince(m_nowTick));
        return QStringLiteral("Unlocked • auto-locks in ") + QString::number(left / 60) + QStringLiteral("m ") +
               QString::number(left % 60) + QStringLiteral("s");
    }
    if (m_gracePeriodMinutes < 1)
        return QStringLiteral("Unlocked • until quit");
    return QStringLiteral("Unlocked • active (") + QString::number(m_gracePeriodMinutes) +
           QStringLiteral("m away timer)");
}
