#pragma once

#include "base/Failure.h"
#include "records/ProtectedFileItem.h"

#include <QByteArray>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

// The sealing service's own failures. Errors of the file system, the secret store, the process launcher and the
// cipher pass through unchanged.
enum class FileLockerError {
    itemNotFound,  // + the path
    archiveFailed, // + the tool's standard error
    alreadyLocked,
    invalidContainer,
    missingKey,
    keyDerivationFailed,
    itemInTheWay,       // + the path that is taken
    notFileOrFolder,    // + the path of a link, device, socket or pipe
    changedMeanwhile,   // the item or the container changed while it was read: both were kept (own text)
    folderNotPrivate,   // + the destination folder, which another user owns or may change
    folderMoved,        // + the destination folder, moved or replaced while the item was restored
    holdsQuietkeepKeys, // the data folder, the keystore, the runtime folder, or a folder that holds one of them
    mountedVolume,      // + the item, which is where a volume is mounted
    holdsMountedVolume, // + where a volume is mounted inside the folder
    inRuntimeFolder,    // + the item, which is inside the runtime folder
};

// The case's text; for the cases with a detail, the text that precedes it.
QString describe(FileLockerError error);

using FileLockerFailure = CodedFailure<FileLockerError>;
FileLockerFailure fileLockerFailure(FileLockerError error, const QString& detail = {});

// Seals files and folders in place into ".qkeep" containers and restores them. Stateless. The operations run
// their file and cipher work on the worker pool and their tools through ToolRunner; await them from the GUI
// thread.
namespace FileLockerService {

inline const QByteArray magicV1 = QByteArrayLiteral("QKP1"); // legacy, read only
inline const QByteArray magicV2 = QByteArrayLiteral("QKP2");

struct HeaderInfo {
    QUuid uuid;
    bool isDirectory = false;
};

// The item id and folder flag of a current-format container; none for anything else. Reads only the header.
std::optional<HeaderInfo> readHeaderInfo(const QUrl& url);

// Seals the item at `url` into "<path>.qkeep" and removes the plain item once the container is on the disk, and
// only while it is still what was sealed: an item (for a folder, any file or folder in it) that changed or was
// replaced meanwhile stays beside the new container (changedMeanwhile). `existingItem` gives the id and creation
// date to keep (and so the passphrase "file.<UUID>"). Before anything is read it refuses Quietkeep's own data
// (holdsQuietkeepKeys, inRuntimeFolder) and anything that is or holds a mount (mountedVolume,
// holdsMountedVolume). Throws Failure.
QCoro::Task<ProtectedFileItem> lockInPlace(QUrl url, std::optional<ProtectedFileItem> existingItem = std::nullopt);

// Restores the item of `item.lockedPath` at `item.originalPath` (a file with mode 0600, a folder whose top has
// mode 0700) and removes the container once the item is on the disk; returns the restored item's URL. Refuses a
// destination folder that another user owns or may change. Throws Failure.
QCoro::Task<QUrl> unlockInPlace(ProtectedFileItem item);

// For the sealed items of `items`: makes their containers private (older versions wrote them readable by
// others) and removes what a restore that was cut off (a crash) left beside them, while the container is there.
// Never throws.
QCoro::Task<> tidyAtStart(QList<ProtectedFileItem> items);

} // namespace FileLockerService
