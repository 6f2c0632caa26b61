#include "store/VaultStore.h"

#include "base/AppPaths.h"
#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "base/PrivateFolders.h"
#include "guard/AppGuardService.h"
#include "platform/ActivationPolicy.h"
#include "records/JsonFields.h"
#include "sealing/FileLockerService.h"
#include "store/Appearance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace JsonFields;

namespace {

void consoleLine(const QString& line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// The persisted part of the store, in the order of the state file's keys.
struct PersistedState {
    QList<LockedApp> lockedApps;
    QList<ProtectedFileItem> protectedFiles;
    QList<EncryptedVault> vaults;
    QList<AuditEvent> events;
    bool isGuardActive = true;
    qint64 gracePeriodMinutes = 0;
    bool lockOnAppSwitch = true;
    bool relockOnWindowClose = true;
    bool lockOnSleep = true;
    bool closeAppsOnSleep = false;
    bool lockOnScreenLock = true;
    qint64 idleAutoLockMinutes = 0;
    bool useTouchID = true;
    bool allowMacPasswordFallback = true;
    bool captureIntruderPhotos = false;
    bool hasCompletedOnboarding = false;
    AppThemeMode themeMode = AppThemeMode::dark;
    bool protectQuietkeepControls = true;
    bool hideDockIcon = true;
};

template <typename Record> QList<Record> readList(const Json& object, const char* key) {
    QList<Record> records;
    const Json* value = optionalValue(object, key);
    if (!value)
        return records;
    if (!value->is_array())
        throw JsonShapeError(std::string("\"") + key + "\": expected an array");
    records.reserve(qsizetype(value->size()));
    for (const Json& element : *value)
        records.append(Record::fromJson(element));
    return records;
}

template <typename Record> OrderedJson writeList(const QList<Record>& records) {
    OrderedJson array = OrderedJson::array();
    for (const Record& record : records)
        array.push_back(record.toJson());
    return array;
}

void readBool(const Json& object, const char* key, bool& field) {
    if (const Json* value = optionalValue(object, key))
        field = toBool(*value, key);
}

void readInt(const Json& object, const char* key, qint64& field) {
    if (const Json* value = optionalValue(object, key))
        field = toInt64(*value, key);
}

// Decodes the whole file or throws: any value of the wrong form makes nothing of it usable.
PersistedState decodeState(const QByteArray& bytes) {
    Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (root.is_discarded())
        throw JsonShapeError("the state file is no JSON the parser takes");
    const Json& o = object(root, "state");
    PersistedState state;
    state.lockedApps = readList<LockedApp>(o, "lockedApps");
    state.protectedFiles = readList<ProtectedFileItem>(o, "protectedFiles");
    state.vaults = readList<EncryptedVault>(o, "vaults");
    state.events = readList<AuditEvent>(o, "events");
    readBool(o, "isGuardActive", state.isGuardActive);
    readInt(o, "gracePeriodMinutes", state.gracePeriodMinutes);
    readBool(o, "lockOnAppSwitch", state.lockOnAppSwitch);
    readBool(o, "relockOnWindowClose", state.relockOnWindowClose);
    readBool(o, "lockOnSleep", state.lockOnSleep);
    readBool(o, "closeAppsOnSleep", state.closeAppsOnSleep);
    readBool(o, "lockOnScreenLock", state.lockOnScreenLock);
    readInt(o, "idleAutoLockMinutes", state.idleAutoLockMinutes);
    readBool(o, "useTouchID", state.useTouchID);
    readBool(o, "allowMacPasswordFallback", state.allowMacPasswordFallback);
    readBool(o, "captureIntruderPhotos", state.captureIntruderPhotos);
    readBool(o, "hasCompletedOnboarding", state.hasCompletedOnboarding);
    if (const Json* value = optionalValue(o, "themeMode")) {
        const auto mode = AppThemeModes::fromRaw(toText(*value, "themeMode"));
        if (!mode)
            throw JsonShapeError("\"themeMode\": not System, Light or Dark");
        state.themeMode = *mode;
    }
    readBool(o, "protectQuietkeepControls", state.protectQuietkeepControls);
    readBool(o, "hideDockIcon", state.hideDockIcon);
    return state;
}

OrderedJson encodeState(const PersistedState& s) {
    return OrderedJson{
        {"lockedApps", writeList(s.lockedApps)},
        {"protectedFiles", writeList(s.protectedFiles)},
        {"vaults", writeList(s.vaults)},
        {"events", writeList(s.events)},
        {"isGuardActive", s.isGuardActive},
        {"gracePeriodMinutes", std::int64_t(s.gracePeriodMinutes)},
        {"lockOnAppSwitch", s.lockOnAppSwitch},
        {"relockOnWindowClose", s.relockOnWindowClose},
        {"lockOnSleep", s.lockOnSleep},
        {"closeAppsOnSleep", s.closeAppsOnSleep},
        {"lockOnScreenLock", s.lockOnScreenLock},
        {"idleAutoLockMinutes", std::int64_t(s.idleAutoLockMinutes)},
        {"useTouchID", s.useTouchID},
        {"allowMacPasswordFallback", s.allowMacPasswordFallback},
        {"captureIntruderPhotos", s.captureIntruderPhotos},
        {"hasCompletedOnboarding", s.hasCompletedOnboarding},
        {"themeMode", AppThemeModes::rawValue(s.themeMode).toStdString()},
        {"protectQuietkeepControls", s.protectQuietkeepControls},
        {"hideDockIcon", s.hideDockIcon},
    };
}

// The state file's bytes: empty when there is none; nothing when something stands there that cannot be read (no
// permission, an I/O error, a folder or another kind of file; opened without waiting for a writer).
std::optional<QByteArray> readStateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        struct stat status {};
        const bool missing = errno == ENOENT && ::lstat(QFile::encodeName(path).constData(), &status) != 0;
        return missing ? std::optional(QByteArray()) : std::nullopt;
    }
    QFile file;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

VaultStore::VaultStore(QObject* parent) : QObject(parent) {
    // 1. Every property starts at its default (the member initialisers).
    // 2. The state file (folders and files that older versions made readable by others are made private first).
    AppPaths::tightenDataFolder();
    loadState();
    // Sealed items' containers made private and what cut-off restores left beside them removed, on a task of its own.
    FileLockerService::tidyAtStart(m_protectedFiles);
    // 3 to 5 assign and apply directly, without saving.
    m_showingOnboarding = !m_hasCompletedOnboarding;
    Appearance::apply(m_themeMode);
    ActivationPolicy::setAccessory(m_hideDockIcon);
    setGuardService(new AppGuardService(this)); // 6. The guard, for the life of the store.
    refreshInstalledApps();                     // 7. The installed applications.
    // 8. One task, not awaited, rebuilds the mounted-vault table, so vaults left mounted earlier show as mounted.
    refreshMountedVaults();
}

VaultStore::~VaultStore() = default;

QString VaultStore::stateFilePath() {
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("state.json"));
}

void VaultStore::loadState() {
    const QString path = stateFilePath();
    const std::optional<QByteArray> bytes = readStateFile(path);
    if (bytes && bytes->isEmpty())
        return; // missing or empty: the defaults, silently
    PersistedState state;
    try {
        if (!bytes)
            throw JsonShapeError("the state file cannot be read");
        state = decodeState(*bytes);
    } catch (const std::exception&) {
        m_unreadableStateFile = path; // start from the defaults, silently; the file is kept at the first save
        return;
    }
    m_lockedApps = state.lockedApps;
    m_protectedFiles = state.protectedFiles;
    m_vaults = state.vaults;
    m_events = state.events;
    m_isGuardActive = state.isGuardActive;
    m_gracePeriodMinutes = state.gracePeriodMinutes;
    m_lockOnAppSwitch = state.lockOnAppSwitch;
    m_relockOnWindowClose = state.relockOnWindowClose;
    m_lockOnSleep = state.lockOnSleep;
    m_closeAppsOnSleep = state.closeAppsOnSleep;
    m_lockOnScreenLock = state.lockOnScreenLock;
    m_idleAutoLockMinutes = state.idleAutoLockMinutes;
    m_useTouchID = state.useTouchID;
    m_allowMacPasswordFallback = state.allowMacPasswordFallback;
    m_captureIntruderPhotos = state.captureIntruderPhotos;
    m_hasCompletedOnboarding = state.hasCompletedOnboarding;
    m_themeMode = state.themeMode;
    m_protectQuietkeepControls = state.protectQuietkeepControls;
    m_hideDockIcon = state.hideDockIcon;
}

// Renames the unreadable state file (whatever stands there: a file, a folder, a link) to a free name beside it,
// so the first save does not write over it. When it cannot be moved nothing is saved, and the banner says so.
bool VaultStore::moveUnreadableStateAside() {
    if (!m_unreadableStateFile)
        return true;
    const QString original = *m_unreadableStateFile;
    const QByteArray from = QFile::encodeName(original);
    struct stat status {};
    if (::lstat(from.constData(), &status) != 0 && errno == ENOENT) {
        m_unreadableStateFile.reset();
        return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = original + QStringLiteral(".unreadable-") + stamp;
    int moved = -1;
    for (int n = 2; n < 1000; ++n) {
        const QByteArray to = QFile::encodeName(kept);
        moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL && ::lstat(to.constData(), &status) != 0) // no RENAME_NOREPLACE here
            moved = ::rename(from.constData(), to.constData());
        if (moved == 0 || errno != EEXIST)
            break;
        kept = original + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-") + QString::number(n);
    }
    if (moved != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        consoleLine(QStringLiteral("VaultStore save error: the unreadable state file “%1” could not be kept aside "
                                   "(%2), so it was not written over")
                        .arg(original, reason));
        setStatusBanner(QStringLiteral("Quietkeep cannot read its state file “%1” and cannot move it aside (%2), so "
                                       "changes are not saved until it is moved or removed.")
                            .arg(original, reason));
        return false;
    }
    m_unreadableStateFile.reset();
    consoleLine(QStringLiteral("VaultStore: the state file could not be read and was kept as “%1”").arg(kept));
    return true;
}

void VaultStore::saveState() {
    const PersistedState snapshot{m_lockedApps,
                                  m_protectedFiles,
                                  m_vaults,
                                  m_events,
                                  m_isGuardActive,
                                  m_gracePeriodMinutes,
                                  m_lockOnAppSwitch,
                                  m_relockOnWindowClose,
                                  m_lockOnSleep,
                                  m_closeAppsOnSleep,
                                  m_lockOnScreenLock,
                                  m_idleAutoLockMinutes,
                                  m_useTouchID,
                                  m_allowMacPasswordFallback,
                                  m_captureIntruderPhotos,
                                  m_hasCompletedOnboarding,
                                  m_themeMode,
                                  m_protectQuietkeepControls,
                                  m_hideDockIcon};
    try {
        const QString path = stateFilePath();
        PrivateFolders::ensure(QFileInfo(path).absolutePath());
        const std::string json = encodeState(snapshot).dump();
        if (!moveUnreadableStateAside())
            return;
        writeFileAtomically(path, QByteArray::fromStdString(json), 0600);
    } catch (const Failure& error) {
        consoleLine(QStringLiteral("VaultStore save error: ") + error.description());
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("VaultStore save error: ") + QString::fromUtf8(error.what()));
    }
}

void VaultStore::setGuardService(AppGuardService* guard) {
    m_guardService = guard;
    Q_EMIT guardServiceChanged();
}

// Property setters.

void VaultStore::setLockedApps(const QList<LockedApp>& value) {
    assign(m_lockedApps, value, &VaultStore::lockedAppsChanged);
}

void VaultStore::setProtectedFiles(const QList<ProtectedFileItem>& value) {
    assign(m_protectedFiles, value, &VaultStore::protectedFilesChanged);
}

void VaultStore::setVaults(const QList<EncryptedVault>& value) {
    assign(m_vaults, value, &VaultStore::vaultsChanged);
}

void VaultStore::setEvents(const QList<AuditEvent>& value) {
    m_events = value;
    Q_EMIT eventsChanged();
}

void VaultStore::setMountedVaults(const QHash<QUuid, QString>& value) {
    assign(m_mountedVaults, value, &VaultStore::mountedVaultsChanged);
}

void VaultStore::setUnlockedApps(const QSet<QString>& value) {
    assign(m_unlockedApps, value, &VaultStore::unlockedAppsChanged);
}

void VaultStore::setAwayRelockDeadline(const QHash<QString, Timestamp>& value) {
    assign(m_awayRelockDeadline, value, &VaultStore::awayRelockDeadlineChanged);
}

void VaultStore::setFileUnlockedAt(const QHash<QUuid, Timestamp>& value) {
    assign(m_fileUnlockedAt, value, &VaultStore::fileUnlockedAtChanged);
}

void VaultStore::setVaultUnlockedAt(const QHash<QUuid, Timestamp>& value) {
    assign(m_vaultUnlockedAt, value, &VaultStore::vaultUnlockedAtChanged);
}

void VaultStore::setNowTick(Timestamp value) {
    assign(m_nowTick, value, &VaultStore::nowTickChanged);
}

void VaultStore::setIsGuardActive(bool value) {
    assign(m_isGuardActive, value, &VaultStore::isGuardActiveChanged);
    saveState();
}

void VaultStore::setGracePeriodMinutes(qint64 value) {
    assign(m_gracePeriodMinutes, value, &VaultStore::gracePeriodMinutesChanged);
    saveState();
}

void VaultStore::setLockOnAppSwitch(bool value) {
    assign(m_lockOnAppSwitch, value, &VaultStore::lockOnAppSwitchChanged);
    saveState();
}

void VaultStore::setRelockOnWindowClose(bool value) {
    assign(m_relockOnWindowClose, value, &VaultStore::relockOnWindowCloseChanged);
    saveState();
}

void VaultStore::setLockOnSleep(bool value) {
    assign(m_lockOnSleep, value, &VaultStore::lockOnSleepChanged);
    saveState();
}

void VaultStore::setCloseAppsOnSleep(bool value) {
    assign(m_closeAppsOnSleep, value, &VaultStore::closeAppsOnSleepChanged);
    saveState();
}

void VaultStore::setLockOnScreenLock(bool value) {
    assign(m_lockOnScreenLock, value, &VaultStore::lockOnScreenLockChanged);
    saveState();
}

void VaultStore::setIdleAutoLockMinutes(qint64 value) {
    assign(m_idleAutoLockMinutes, value, &VaultStore::idleAutoLockMinutesChanged);
    saveState();
}

void VaultStore::setUseTouchID(bool value) {
    assign(m_useTouchID, value, &VaultStore::useTouchIDChanged);
    saveState();
}

void VaultStore::setAllowMacPasswordFallback(bool value) {
    assign(m_allowMacPasswordFallback, value, &VaultStore::allowMacPasswordFallbackChanged);
    saveState();
}

void VaultStore::setCaptureIntruderPhotos(bool value) {
    assign(m_captureIntruderPhotos, value, &VaultStore::captureIntruderPhotosChanged);
    saveState();
}

void VaultStore::setHasCompletedOnboarding(bool value) {
    assign(m_hasCompletedOnboarding, value, &VaultStore::hasCompletedOnboardingChanged);
    saveState();
}

void VaultStore::setThemeMode(AppThemeMode value) {
    assign(m_themeMode, value, &VaultStore::themeModeChanged);
    Appearance::apply(value);
    saveState();
}

void VaultStore::setProtectQuietkeepControls(bool value) {
    assign(m_protectQuietkeepControls, value, &VaultStore::protectQuietkeepControlsChanged);
    saveState();
}

void VaultStore::setHideDockIcon(bool value) {
    assign(m_hideDockIcon, value, &VaultStore::hideDockIconChanged);
    ActivationPolicy::setAccessory(value);
    saveState();
}

void VaultStore::setShowingOnboarding(bool value) {
    assign(m_showingOnboarding, value, &VaultStore::showingOnboardingChanged);
}

void VaultStore::setAllowAuthorizedTermination(bool value) {
    assign(m_allowAuthorizedTermination, value, &VaultStore::allowAuthorizedTerminationChanged);
}

void VaultStore::setRequestedTabRaw(const std::optional<QString>& value) {
    assign(m_requestedTabRaw, value, &VaultStore::requestedTabRawChanged);
}

void VaultStore::setInstalledApps(const QList<InstalledAppInfo>& value) {
    assign(m_installedApps, value, &VaultStore::installedAppsChanged);
}

void VaultStore::setBusyVaultIDs(const QSet<QUuid>& value) {
    assign(m_busyVaultIDs, value, &VaultStore::busyVaultIDsChanged);
}

void VaultStore::setBusyFileIDs(const QSet<QUuid>& value) {
    assign(m_busyFileIDs, value, &VaultStore::busyFileIDsChanged);
}

void VaultStore::setStatusBanner(const std::optional<QString>& value) {
    assign(m_statusBanner, value, &VaultStore::statusBannerChanged);
}
