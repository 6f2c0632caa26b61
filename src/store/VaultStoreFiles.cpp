// Sealed items: sealing, unsealing after authentication, resealing, forgetting, and opened containers.
#include "store/VaultStore.h"

#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "secrets/BiometricAuth.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// The text the banner shows for the exception being handled.
QString currentFailureText() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

// Awaits `task`; a failure goes to the banner and gives nothing (false for a task without a value).
template <typename T> QCoro::Task<std::optional<T>> reportingFailure(VaultStore& store, QCoro::Task<T> task) {
    std::optional<T> value;
    std::optional<QString> failure;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = currentFailureText();
    }
    if (failure)
        store.setStatusBanner(failure);
    co_return value;
}

QCoro::Task<bool> reportingFailure(VaultStore& store, QCoro::Task<> task) {
    std::optional<QString> failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = currentFailureText();
    }
    if (failure)
        store.setStatusBanner(failure);
    co_return !failure;
}

QString fileAccount(const QUuid& id) {
    return QStringLiteral("file.") + uuidText(id);
}

QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What opening a container of an item that is open already says.
QString alreadyUnlockedText(const ProtectedFileItem& item) {
    return item.originalName + QStringLiteral(" is already unlocked at ") + item.originalPath + u'.';
}

const ProtectedFileItem* findFile(const QList<ProtectedFileItem>& files, const QUuid& id) {
    for (const ProtectedFileItem& file : files) {
        if (file.id == id)
            return &file;
    }
    return nullptr;
}

// Marks `id` busy while it lives: from before the first suspension to the very end of the operation.
class BusyFile {
public:
    BusyFile(VaultStore& store, const QUuid& id) : m_store(store), m_id(id) {
        QSet<QUuid> busy = m_store.busyFileIDs();
        busy.insert(m_id);
        m_store.setBusyFileIDs(busy);
    }
    ~BusyFile() {
        QSet<QUuid> busy = m_store.busyFileIDs();
        busy.remove(m_id);
        m_store.setBusyFileIDs(busy);
    }
    BusyFile(const BusyFile&) = delete;
    BusyFile& operator=(const BusyFile&) = delete;

private:
    VaultStore& m_store;
    QUuid m_id;
};

} // namespace

// Tasks awaited here are named first: g++ 12 mishandles some temporaries inside a co_await expression.

QCoro::Task<> VaultStore::protectFileOrFolder(QUrl url) {
    QCoro::Task<ProtectedFileItem> sealing = FileLockerService::lockInPlace(url);
    const std::optional<ProtectedFileItem> sealed = co_await reportingFailure(*this, std::move(sealing));
    if (!sealed)
        co_return;
    QList<ProtectedFileItem> files = m_protectedFiles;
    files.prepend(*sealed);
    setProtectedFiles(files);
    saveState();
    logEvent(AuditEvent::Kind::fileLocked, sealed->originalName, QStringLiteral("Sealed in-place (AES-256-GCM)"));
    setStatusBanner(std::nullopt);
}

QCoro::Task<> VaultStore::unlockProtectedFile(ProtectedFileItem item) {
    if (!item.isLocked || m_busyFileIDs.contains(item.id))
        co_return;
    const BusyFile busy(*this, item.id);

    const bool allowPassword = m_allowMacPasswordFallback || !PINManager::hasPIN();
    QCoro::Task<> authentication =
        BiometricAuth::authenticate(QStringLiteral("Unlock ") + item.originalName, allowPassword);
    if (!co_await reportingFailure(*this, std::move(authentication)))
        co_return;
    QCoro::Task<QUrl> unsealing = FileLockerService::unlockInPlace(item);
    const std::optional<QUrl> restored = co_await reportingFailure(*this, std::move(unsealing));
    if (!restored)
        co_return;

    QList<ProtectedFileItem> files = m_protectedFiles;
    for (ProtectedFileItem& file : files) {
        if (file.id == item.id) {
            file.isLocked = false;
            break;
        }
    }
    setProtectedFiles(files);
    QHash<QUuid, Timestamp> unlockedAt = m_fileUnlockedAt;
    unlockedAt.insert(item.id, Timestamp::now());
    setFileUnlockedAt(unlockedAt);
    saveState();
    logEvent(AuditEvent::Kind::fileUnlocked, item.originalName, QStringLiteral("Unlocked in file manager"));
    UrlOpener::open(*restored);
    setStatusBanner(std::nullopt);
}

QCoro::Task<> VaultStore::relockProtectedFile(ProtectedFileItem item) {
    if (item.isLocked || m_busyFileIDs.contains(item.id))
        co_return;
    const BusyFile busy(*this, item.id);

    QCoro::Task<ProtectedFileItem> sealing =
        FileLockerService::lockInPlace(QUrl::fromLocalFile(item.originalPath), item);
    const std::optional<ProtectedFileItem> sealed = co_await reportingFailure(*this, std::move(sealing));
    if (!sealed)
        co_return;

    QList<ProtectedFileItem> files = m_protectedFiles;
    for (ProtectedFileItem& file : files) {
        if (file.id == item.id) {
            file = *sealed;
            break;
        }
    }
    setProtectedFiles(files);
    QHash<QUuid, Timestamp> unlockedAt = m_fileUnlockedAt;
    unlockedAt.remove(item.id);
    setFileUnlockedAt(unlockedAt);
    saveState();
    logEvent(AuditEvent::Kind::fileLocked, item.originalName, QStringLiteral("Re-encrypted in-place"));
    setStatusBanner(std::nullopt);
}

QCoro::Task<> VaultStore::relockAllFiles() {
    const QList<ProtectedFileItem> files = m_protectedFiles;
    for (const ProtectedFileItem& file : files) {
        if (!file.isLocked)
            co_await relockProtectedFile(file);
    }
}

QCoro::Task<> VaultStore::removeProtectedFileRecord(ProtectedFileItem item) {
    if (item.isLocked)
        co_await unlockProtectedFile(item);
    const ProtectedFileItem* current = findFile(m_protectedFiles, item.id);
    if (!current || current->isLocked || m_busyFileIDs.contains(item.id))
        co_return;
    OmbrelKeychain::deleteSecret(fileAccount(item.id));
    QList<ProtectedFileItem> files = m_protectedFiles;
    files.removeIf([&](const ProtectedFileItem& file) { return file.id == item.id; });
    setProtectedFiles(files);
    saveState();
}

QCoro::Task<> VaultStore::handleOpenQkeepURL(QUrl url) {
    const QString path = standardizedPath(url.toLocalFile());
    const QString fileName = QFileInfo(path).fileName();

    for (const ProtectedFileItem& file : m_protectedFiles) {
        if (standardizedPath(file.lockedPath) == path) {
            if (!file.isLocked) {
                setStatusBanner(alreadyUnlockedText(file));
                co_return;
            }
            const ProtectedFileItem known = file;
            co_await unlockProtectedFile(known);
            co_return;
        }
    }

    const std::optional<FileLockerService::HeaderInfo> header = FileLockerService::readHeaderInfo(url);
    if (!header) {
        setStatusBanner(QStringLiteral("Unknown .qkeep file: ") + fileName + QStringLiteral("."));
        co_return;
    }
    const QString originalPath = path.endsWith(QStringLiteral(".qkeep"), Qt::CaseInsensitive) ? path.chopped(6) : path;
    const QString originalName = QFileInfo(originalPath).fileName();

    // A container that was moved or renamed: its record follows it.
    if (const ProtectedFileItem* known = findFile(m_protectedFiles, header->uuid)) {
        // An opened item keeps its record: that record still points at the plain item, which must not be lost.
        if (!known->isLocked) {
            setStatusBanner(alreadyUnlockedText(*known));
            co_return;
        }
        QList<ProtectedFileItem> files = m_protectedFiles;
        ProtectedFileItem moved;
        for (ProtectedFileItem& file : files) {
            if (file.id == header->uuid) {
                file.lockedPath = path;
                file.originalPath = originalPath;
                file.originalName = originalName;
                moved = file;
                break;
            }
        }
        setProtectedFiles(files);
        saveState();
        co_await unlockProtectedFile(moved);
        co_return;
    }

    // A container from elsewhere whose key is here (imported from a recovery backup): adopted.
    if (OmbrelKeychain::readSecret(fileAccount(header->uuid))) {
        ProtectedFileItem adopted;
        adopted.id = header->uuid;
        adopted.originalName = originalName;
        adopted.originalPath = originalPath;
        adopted.lockedPath = path;
        adopted.isDirectory = header->isDirectory;
        adopted.isLocked = true;
        adopted.createdAt = Timestamp::now();
        QList<ProtectedFileItem> files = m_protectedFiles;
        files.prepend(adopted);
        setProtectedFiles(files);
        saveState();
        co_await unlockProtectedFile(adopted);
        co_return;
    }

    setStatusBanner(QStringLiteral("Key for ") + fileName +
                    QStringLiteral(" not found. Import your .qkkey Recovery Backup in Settings."));
}
