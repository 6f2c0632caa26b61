#include "sealing/FileLockerService.h"

#include "base/AppPaths.h"
#include "base/FileKey.h"
#include "base/PrivateFolders.h"
#include "base/SecretMemory.h"
#include "base/ToolRunner.h"
#include "records/Text.h"
#include "sealing/SealedContainer.h"
#include "sealing/SealingFiles.h"
#include "sealing/TarListing.h"
#include "secrets/OmbrelKeychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SealingFiles;

QString describe(FileLockerError error) {
    switch (error) {
    case FileLockerError::itemNotFound:
        return QStringLiteral("Item not found at ");
    case FileLockerError::archiveFailed:
        return QStringLiteral("Folder archive failed: ");
    case FileLockerError::alreadyLocked:
        return QStringLiteral("Item is already locked.");
    case FileLockerError::invalidContainer:
        return QStringLiteral("Not a valid .qkeep encrypted file.");
    case FileLockerError::missingKey:
        return QStringLiteral("Encryption key missing from keyring.");
    case FileLockerError::keyDerivationFailed:
        return QStringLiteral("PBKDF2 key derivation failed.");
    case FileLockerError::itemInTheWay:
        return QStringLiteral("Nothing was changed, because an item is already at ");
    case FileLockerError::notFileOrFolder:
        return QStringLiteral("Only files and folders can be locked, not links or special files: ");
    case FileLockerError::changedMeanwhile:
        return QStringLiteral("The item changed while it was being read, so it was kept.");
    case FileLockerError::folderNotPrivate:
        return QStringLiteral("Nothing was unlocked, because another user owns or can change the folder ");
    case FileLockerError::folderMoved:
        return QStringLiteral("Nothing was unlocked, because this folder was moved or replaced meanwhile: ");
    case FileLockerError::holdsQuietkeepKeys:
        return QStringLiteral("Quietkeep keeps its keys in this folder, so it cannot be sealed.");
    case FileLockerError::mountedVolume:
        return QStringLiteral("A mounted volume cannot be sealed; eject it first: ");
    case FileLockerError::holdsMountedVolume:
        return QStringLiteral("A folder that holds a mounted volume cannot be sealed; eject the volume first: ");
    case FileLockerError::inRuntimeFolder:
        return QStringLiteral("Items in Quietkeep's runtime folder, where vaults are mounted, cannot be sealed: ");
    }
    return {};
}

FileLockerFailure fileLockerFailure(FileLockerError error, const QString& detail) {
    return FileLockerFailure(error, describe(error) + detail);
}

namespace FileLockerService {

namespace {

const QString tarTool = QStringLiteral("/usr/bin/tar");
const QString zipTool = QStringLiteral("/usr/bin/bsdtar");
// Archiving a large folder takes long; a tool that hangs must not keep the item busy for ever.
constexpr auto toolTimeLimit = std::chrono::hours(6);
const QByteArray folderInTheWay = QByteArrayLiteral("__MACOSX"); // resource-fork side folder of legacy zip archives
const QString stagingPrefix = QStringLiteral(".qkeep-restore-");

QString localPath(const QUrl& url) {
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}
QString parentOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}
QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}
QString quoted(const QString& path) {
    return QStringLiteral("“%1”").arg(path);
}

// How errors name what the operations read and write.
QString containerPhrase(const QString& path) {
    return QStringLiteral("the container “%1”").arg(path);
}
QString archivePhrase(const QString& item) {
    return QStringLiteral("the decrypted archive of “%1”").arg(item);
}

// The staging folders of one item's restores: "<prefix><item id>-<random>".
QString stagingName(const QUuid& id) {
    return stagingPrefix + uuidText(id) + u'-' + uuidText(QUuid::createUuid());
}

FileLockerFailure keptBeside(const QString& item, const QString& container) {
    return FileLockerFailure(FileLockerError::changedMeanwhile,
                             QStringLiteral("“%1” changed while it was being locked, so it was kept beside the new "
                                            "container “%2”. Nothing was lost.")
                                 .arg(item, container));
}

FileLockerFailure containerKept(const QString& container, const QString& item) {
    return FileLockerFailure(FileLockerError::changedMeanwhile,
                             QStringLiteral("“%1” changed while it was being unlocked, so it was kept beside the "
                                            "restored item “%2”.")
                                 .arg(container, item));
}

// Work for the worker pool whose failure travels back to the awaiting coroutine.
struct Done {};

template <typename Value> struct WorkerOutcome {
    std::optional<Value> value;
    std::exception_ptr error;
};

template <typename Work> auto startOnWorker(Work work) {
    using Result = std::invoke_result_t<Work&>;
    using Value = std::conditional_t<std::is_void_v<Result>, Done, Result>;
    return QtConcurrent::run([work = std::move(work)]() mutable {
        WorkerOutcome<Value> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value.emplace();
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

template <typename Value> QCoro::Task<Value> finished(QFuture<WorkerOutcome<Value>> future) {
    WorkerOutcome<Value> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// g++ 12 destroys the captures of a lambda temporary inside a co_await expression twice: callers name the lambda
// in a local first and pass that.
template <typename Work> auto onWorker(Work work) {
    return finished(startOnWorker(std::move(work)));
}

QString fileAccount(const QUuid& id) {
    return QStringLiteral("file.") + uuidText(id);
}

// The item's passphrase from the secret store, made and saved on its first sealing; one copy, wiped at its end.
SharedSecret passphraseForSealing(const QUuid& id) {
    const QString account = fileAccount(id);
    if (std::optional<QString> stored = OmbrelKeychain::readSecret(account))
        return std::make_shared<const SecretText>(std::move(*stored));
    auto passphrase = std::make_shared<const SecretText>(SealedContainer::makePassphrase());
    OmbrelKeychain::saveSecret(passphrase->text(), account);
    return passphrase;
}

SharedSecret passphraseForOpening(const QUuid& id) {
    std::optional<QString> stored = OmbrelKeychain::readSecret(fileAccount(id));
    if (!stored)
        throw fileLockerFailure(FileLockerError::missingKey);
    return std::make_shared<const SecretText>(std::move(*stored));
}

// Runs an archiver to its end. `input` and `output` (or -1) become its standard input and output; the runner
// closes them. Without `input`, `inputBytes` (when given) are written to its standard input. `folder` becomes its
// working folder. A non-zero exit gives archiveFailed with everything the tool wrote to standard error.
QCoro::Task<> runProcess(QString executable, QStringList arguments, int input, int output, int folder,
                         std::optional<QByteArray> inputBytes = std::nullopt) {
    ToolRunner::Request request;
    request.executable = std::move(executable);
    request.arguments = std::move(arguments);
    request.captureStandardOutput = false;
    request.standardInput = std::move(inputBytes);
    request.standardInputDescriptor = input;
    request.standardOutputDescriptor = output;
    request.workingFolderDescriptor = folder;
    request.timeLimit = toolTimeLimit;
    const QString toolName = QFileInfo(request.executable).fileName();
    const ToolRunner::Outcome outcome = co_await ToolRunner::run(std::move(request));
    if (!outcome.started)
        throw Failure(outcome.startError);
    if (outcome.timedOut)
        throw fileLockerFailure(FileLockerError::archiveFailed, toolName + QStringLiteral(" did not finish in time."));
    if (outcome.succeeded())
        co_return;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(outcome.standardError);
    if (utf8.hasError())
        text = QStringLiteral("Process failed");
    throw fileLockerFailure(FileLockerError::archiveFailed, text);
}

// Closes the last descriptor of a removed file on the worker pool: releasing a large file's storage can keep the
// disk busy for a while (discard), and the removal is complete without waiting for it.
void closeLater(UniqueFd fd) {
    QThreadPool::globalInstance()->start([fd = fd.release()] { ::close(fd); });
}

// The file at `path` sealed into a new container at `containerPath`, then removed while it is still what was read.
void sealFile(const QString& path, const QString& containerPath, const QUuid& id, const SharedSecret& passphrase) {
    const Folder held = HeldFolder::open(parentOf(path));
    const HeldFolder& folder = *held;
    const QByteArray name = nativeName(nameOf(path));
    UniqueFd source(::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.valid()) {
        if (errno == ENOENT)
            throw fileLockerFailure(FileLockerError::itemNotFound, path);
        if (errno == ELOOP)
            throw fileLockerFailure(FileLockerError::notFileOrFolder, path);
        throw systemFailure(QStringLiteral("Could not open “%1”").arg(path), errno);
    }
    const FileIdentity read = identityOf(source.get(), quoted(path));
    if (!S_ISREG(read.mode))
        throw fileLockerFailure(FileLockerError::notFileOrFolder, path);
    ::fcntl(source.get(), F_SETFL, 0);
    PendingFile container(held);
    SealedContainer::seal(source.get(), container.fd(), SealedContainer::fileKind, id, passphrase->text(),
                          {quoted(path), containerPhrase(containerPath)});
    const bool unchangedWhileRead = identityOf(source.get(), quoted(path)) == read;
    container.commit(nameOf(containerPath));
    // The container is on the disk: from here on a crash leaves both, never neither.
    if (!unchangedWhileRead || !folder.isStillAtItsPath() ||
        !removeFileIfUnchanged(folder.fd(), name, read, quoted(path)))
        throw keptBeside(path, containerPath);
    flushFolder(folder);
    closeLater(std::move(source));
}

// A folder about to be archived: its parent held, and every file and folder in it as it is now.
struct FolderToSeal {
    Folder parent;
    QByteArray name;
    TreeSnapshot snapshot;
};

// What the encryption of the archiver's stream gives: the container, complete on the disk but not yet named, and
// the names the archive holds.
struct SealedArchive {
    std::shared_ptr<PendingFile> container;
    TarListing listing;
};

SealedArchive sealArchive(int archive, const Folder& parent, const QString& path, const QString& containerPath,
                          const QUuid& id, const SharedSecret& passphrase) {
    UniqueFd input(archive);
    SealedArchive sealed;
    sealed.container = std::make_shared<PendingFile>(parent);
    TarListing& listing = sealed.listing;
    SealedContainer::seal(input.get(), sealed.container->fd(), SealedContainer::tarFolderKind, id, passphrase->text(),
                          {QStringLiteral("the archive of “%1”").arg(path), containerPhrase(containerPath)},
                          [&listing](const char* data, qsizetype size) { listing.feed(data, size); });
    flushFile(sealed.container->fd(), containerPhrase(containerPath));
    return sealed;
}

// The folder as it is now, refused when a mount lies inside it: its removal would cross into that volume.
std::shared_ptr<FolderToSeal> lookAtFolder(const QString& path) {
    auto folder = std::make_shared<FolderToSeal>();
    folder->parent = HeldFolder::open(parentOf(path));
    folder->name = nativeName(nameOf(path));
    folder->snapshot = snapshotTree(folder->parent->fd(), folder->name, quoted(path));
    if (!folder->snapshot.otherFileSystem.isEmpty())
        throw fileLockerFailure(FileLockerError::holdsMountedVolume,
                                path + u'/' + QFile::decodeName(folder->snapshot.otherFileSystem));
    return folder;
}

QCoro::Task<> sealFolder(std::shared_ptr<FolderToSeal> folder, QString path, QString containerPath, QUuid id,
                         SharedSecret passphrase) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw systemFailure(QStringLiteral("Could not archive “%1”").arg(path), errno);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20); // fewer wake-ups; the default size works as well

    auto sealing = startOnWorker([archive = readEnd.release(), folder, path, containerPath, id, passphrase] {
        return sealArchive(archive, folder->parent, path, containerPath, id, passphrase);
    });
    std::exception_ptr toolError;
    try {
        // Inside the held parent. The name comes as a file list on standard input, taken literally: not on the
        // command line, which every local user can read, and never read as an option ("--add-file=x", "-Cx").
        const QStringList arguments{QStringLiteral("--null"), QStringLiteral("--verbatim-files-from"),
                                    QStringLiteral("-cf"),    QStringLiteral("-"),
                                    QStringLiteral("-T"),     QStringLiteral("-")};
        const std::optional<QByteArray> fileList = folder->name + '\0';
        co_await runProcess(tarTool, arguments, -1, writeEnd.release(), folder->parent->fd(), fileList);
    } catch (...) {
        toolError = std::current_exception();
    }
    // The encryption ends when the archiver does; its own failure (a full disk) explains the archiver's.
    SealedArchive sealed = co_await finished(std::move(sealing));
    if (toolError)
        std::rethrow_exception(toolError);
    const QSet<QByteArray> expected{folder->name};
    if (!sealed.listing.isComplete() || sealed.listing.topNames() != expected)
        throw fileLockerFailure(FileLockerError::archiveFailed,
                                QStringLiteral("the archive does not hold just the folder “%1”.").arg(path));
    auto commit = [container = sealed.container, folder, path, containerPath] {
        container->commit(nameOf(containerPath));
        // The container is on the disk: from here on a crash leaves both, never neither.
        const HeldFolder& parent = *folder->parent;
        if (!parent.isStillAtItsPath() || !treeIsUnchanged(parent.fd(), folder->name, folder->snapshot) ||
            !removeTreeIfUnchanged(parent.fd(), folder->name, folder->snapshot, quoted(path)))
            throw keptBeside(path, containerPath);
        flushFolder(parent);
    };
    co_await onWorker(commit);
}

// The destination's folder, held, and the container, open: what every restore starts from.
struct Restore {
    Folder destinationFolder;
    Folder containerFolder; // the destination's folder when the container is there too
    UniqueFd container;
    FileIdentity containerIdentity;
    QString containerPath;
    QString destination;

    // The plaintext may go into the folder only while the destination's path still leads there.
    void checkDestinationStays() const {
        if (!destinationFolder->isStillAtItsPath())
            throw fileLockerFailure(FileLockerError::folderMoved, destinationFolder->path());
    }
    // The container goes once the item is in place, and only while it is still the container that was read.
    void removeContainer() {
        const HeldFolder& folder = *containerFolder;
        if (!removeFileIfUnchanged(folder.fd(), nativeName(nameOf(containerPath)), containerIdentity,
                                   quoted(containerPath)))
            throw containerKept(containerPath, destination);
        flushFolder(folder);
        closeLater(std::move(container));
    }
};

// What a decrypted container holds for the next step: nothing more for a file (already in place), or the
// authenticated archive of a folder and the private folder to unpack it into.
struct Opened {
    std::uint8_t kind = SealedContainer::fileKind;
    std::shared_ptr<Restore> restore;
    std::shared_ptr<UniqueFd> archive;
    std::shared_ptr<StagingFolder> staging;
};

bool isFolderKind(std::uint8_t kind) {
    return kind == SealedContainer::zipFolderKind || kind == SealedContainer::tarFolderKind;
}

std::shared_ptr<Restore> prepareRestore(const QString& containerPath, const QString& destination) {
    auto restore = std::make_shared<Restore>();
    restore->containerPath = containerPath;
    restore->destination = destination;
    restore->destinationFolder = HeldFolder::open(parentOf(destination));
    restore->destinationFolder->refuseIfOthersCanChange();
    if (identityAt(restore->destinationFolder->fd(), nativeName(nameOf(destination))))
        throw fileLockerFailure(FileLockerError::itemInTheWay, destination);
    restore->containerFolder = QDir::cleanPath(parentOf(containerPath)) == restore->destinationFolder->path()
                                   ? restore->destinationFolder
                                   : HeldFolder::open(parentOf(containerPath));
    const QByteArray containerName = nativeName(nameOf(containerPath));
    restore->container.reset(
        ::openat(restore->containerFolder->fd(), containerName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!restore->container.valid()) {
        if (errno == ENOENT)
            throw fileLockerFailure(FileLockerError::itemNotFound, containerPath);
        throw systemFailure(QStringLiteral("Could not open “%1”").arg(containerPath), errno);
    }
    restore->containerIdentity = identityOf(restore->container.get(), quoted(containerPath));
    return restore;
}

Opened openContainer(const QString& containerPath, const QString& destination, const QUuid& id,
                     const SharedSecret& passphrase) {
    Opened opened;
    opened.restore = prepareRestore(containerPath, destination);
    Restore& restore = *opened.restore;
    char head[5] = {};
    const bool hasKind = ::pread(restore.container.get(), head, sizeof head, 0) == sizeof head;
    if (hasKind && isFolderKind(std::uint8_t(head[4]))) {
        // The decrypted archive stays inside the private staging folder, on the destination's file system.
        opened.staging = std::make_shared<StagingFolder>(restore.destinationFolder, stagingName(id));
        auto archive = std::make_shared<UniqueFd>(openScratchFile(*opened.staging->folder()));
        opened.kind = SealedContainer::open(restore.container.get(), archive->get(), passphrase->text(),
                                            {containerPhrase(containerPath), archivePhrase(destination)});
        if (::lseek(archive->get(), 0, SEEK_SET) != 0)
            throw systemFailure(QStringLiteral("Could not read %1").arg(archivePhrase(destination)), errno);
        opened.archive = std::move(archive);
        return opened;
    }
    // Every kind but the two folder kinds is a file's bytes.
    PendingFile restored(restore.destinationFolder);
    SealedContainer::open(restore.container.get(), restored.fd(), passphrase->text(),
                          {containerPhrase(containerPath), quoted(destination)});
    restore.checkDestinationStays();
    restored.commit(nameOf(destination));
    // The item is on the disk: from here on a crash leaves both, never neither.
    restore.removeContainer();
    return opened;
}

// Moves the unpacked folder to the destination, with its top closed to others: the archive's one top folder under
// the destination's name, or the staging folder itself when the archive holds anything else.
void placeUnpackedFolder(StagingFolder& staging, const Restore& restore, bool zip) {
    const HeldFolder& inside = *staging.folder();
    flushFileSystem(inside.fd(), quoted(restore.destination));
    QList<QByteArray> entries = entriesOf(inside.fd(), quoted(inside.path()));
    if (zip)
        entries.removeAll(folderInTheWay);
    const std::optional<FileIdentity> single =
        entries.size() == 1 ? identityAt(inside.fd(), entries.first()) : std::nullopt;
    const HeldFolder& destinationFolder = *restore.destinationFolder;
    const QByteArray destinationName = nativeName(nameOf(restore.destination));
    restore.checkDestinationStays();
    if (single && S_ISDIR(single->mode)) {
        UniqueFd top(
            ::openat(inside.fd(), entries.first().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!top.valid() || ::fchmod(top.get(), 0700) != 0)
            throw systemFailure(QStringLiteral("Could not restore “%1”").arg(restore.destination), errno);
        moveWithoutReplacing(inside.fd(), entries.first(), destinationFolder.fd(), destinationName,
                             restore.destination);
    } else {
        moveWithoutReplacing(destinationFolder.fd(), nativeName(staging.name()), destinationFolder.fd(),
                             destinationName, restore.destination);
        staging.release();
    }
    flushFolder(destinationFolder);
}

std::optional<FileKey> keyAt(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileKey{info.st_dev, info.st_ino};
}

// The folders at and above `path`, links resolved; a path that does not exist yet counts by the folders above it.
QSet<FileKey> selfAndAncestors(const QString& path) {
    QSet<FileKey> keys;
    if (path.isEmpty())
        return keys;
    for (QString at = AppPaths::canonicalPath(path);; at = parentOf(at)) {
        if (const std::optional<FileKey> key = keyAt(at))
            keys.insert(*key);
        if (at == parentOf(at))
            return keys;
    }
}

// Whether the item at `path` (not a link) is the top of a mount.
bool isMountRoot(const QString& path, const struct stat& item) {
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat parent {};
    return ::stat(QFile::encodeName(parentOf(path)).constData(), &parent) == 0 && parent.st_dev != item.st_dev;
}

// What sealing must never take, found by identity so that no other path to it gets through: Quietkeep's keys and
// state (sealed, they could never be opened again), the runtime folder, and mount points (whose removal would
// empty a volume and leave its only copy on another file system).
void refuseQuietkeepsOwnItems(const QString& path, const struct stat& item) {
    const FileKey self{item.st_dev, item.st_ino};
    const QString runtime = AppPaths::runtimeFolder();
    for (const QString& own : {AppPaths::dataFolder(), OmbrelKeychain::keystorePath(), runtime}) {
        if (selfAndAncestors(own).contains(self))
            throw fileLockerFailure(FileLockerError::holdsQuietkeepKeys);
    }
    if (isMountRoot(path, item))
        throw fileLockerFailure(FileLockerError::mountedVolume, path);
    const std::optional<FileKey> runtimeKey = keyAt(runtime);
    if (runtimeKey && selfAndAncestors(parentOf(path)).contains(*runtimeKey))
        throw fileLockerFailure(FileLockerError::inRuntimeFolder, path);
}

void tidyItem(const ProtectedFileItem& item) {
    if (!item.isLocked)
        return;
    struct stat info {};
    if (::lstat(QFile::encodeName(item.lockedPath).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    PrivateFolders::tightenIfPresent(item.lockedPath);
    const HeldFolder folder(parentOf(item.originalPath));
    folder.refuseIfOthersCanChange();
    const QByteArray prefix = nativeName(stagingPrefix + uuidText(item.id) + u'-');
    for (const QByteArray& entry : entriesOf(folder.fd(), quoted(folder.path()))) {
        const std::optional<FileIdentity> identity = identityAt(folder.fd(), entry);
        if (entry.startsWith(prefix) && identity && S_ISDIR(identity->mode) && identity->owner == ::geteuid())
            removeTree(folder.fd(), entry, quoted(folder.pathOf(QFile::decodeName(entry))));
    }
}

} // namespace

std::optional<HeaderInfo> readHeaderInfo(const QUrl& url) {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(SealedContainer::v2HeaderSize);
    if (header.size() < SealedContainer::v2HeaderSize || !header.startsWith(magicV2))
        return std::nullopt;
    const auto kind = std::uint8_t(header.at(4));
    return HeaderInfo{QUuid::fromRfc4122(header.mid(5, 16)), isFolderKind(kind)};
}

QCoro::Task<ProtectedFileItem> lockInPlace(QUrl url, std::optional<ProtectedFileItem> existingItem) {
    const QString path = localPath(url);
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw fileLockerFailure(FileLockerError::itemNotFound, path);
        throw systemFailure(QStringLiteral("Could not look at “%1”").arg(path), errno);
    }
    refuseQuietkeepsOwnItems(path, info);
    const QFileInfo item(path);
    if (item.suffix().toLower() == QStringLiteral("qkeep"))
        throw fileLockerFailure(FileLockerError::alreadyLocked);
    // A link would be archived or removed as a link while what it points at stayed unsealed.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        throw fileLockerFailure(FileLockerError::notFileOrFolder, path);

    ProtectedFileItem record;
    record.id = existingItem ? existingItem->id : QUuid::createUuid();
    record.createdAt = existingItem ? existingItem->createdAt : Timestamp::now();
    record.originalName = item.fileName();
    record.originalPath = path;
    record.lockedPath = path + QStringLiteral(".qkeep");
    record.isDirectory = S_ISDIR(info.st_mode);
    record.isLocked = true;
    struct stat taken;
    if (::lstat(QFile::encodeName(record.lockedPath).constData(), &taken) == 0 || errno != ENOENT)
        throw fileLockerFailure(FileLockerError::itemInTheWay, record.lockedPath);

    // A folder is looked at first: no passphrase is made for one that is refused.
    std::shared_ptr<FolderToSeal> folder;
    if (record.isDirectory) {
        auto look = [path] { return lookAtFolder(path); };
        folder = co_await onWorker(look);
    }
    const QUuid id = record.id;
    auto readPassphrase = [id] { return passphraseForSealing(id); };
    const SharedSecret passphrase = co_await onWorker(readPassphrase);
    const QString containerPath = record.lockedPath;
    if (record.isDirectory) {
        co_await sealFolder(std::move(folder), path, containerPath, id, passphrase);
    } else {
        auto work = [path, containerPath, id, passphrase] { sealFile(path, containerPath, id, passphrase); };
        co_await onWorker(work);
    }
    co_return record;
}

QCoro::Task<QUrl> unlockInPlace(ProtectedFileItem item) {
    const QString containerPath = localPath(QUrl::fromLocalFile(item.lockedPath));
    if (!QFileInfo::exists(containerPath))
        throw fileLockerFailure(FileLockerError::itemNotFound, containerPath);
    const QUuid id = item.id;
    auto readPassphrase = [id] { return passphraseForOpening(id); };
    const SharedSecret passphrase = co_await onWorker(readPassphrase);
    const QString destination = localPath(QUrl::fromLocalFile(item.originalPath));

    auto decrypt = [containerPath, destination, id, passphrase] {
        return openContainer(containerPath, destination, id, passphrase);
    };
    Opened opened = co_await onWorker(decrypt);
    if (isFolderKind(opened.kind)) {
        const bool zip = opened.kind == SealedContainer::zipFolderKind;
        std::shared_ptr<StagingFolder> staging = std::move(opened.staging);
        const QStringList arguments = zip ? QStringList{QStringLiteral("-x"), QStringLiteral("-f"), QStringLiteral("-")}
                                          : QStringList{QStringLiteral("-xf"), QStringLiteral("-")};
        std::exception_ptr error;
        try {
            // Unpacked inside the staging folder, reached by its descriptor.
            co_await runProcess(zip ? zipTool : tarTool, arguments, opened.archive->release(), -1,
                                staging->folder()->fd());
            auto place = [staging, restore = opened.restore, zip] {
                placeUnpackedFolder(*staging, *restore, zip);
                // The item is on the disk: from here on a crash leaves both, never neither.
                restore->removeContainer();
            };
            co_await onWorker(place);
        } catch (...) {
            error = std::current_exception();
        }
        // Whatever was unpacked before a failure goes with the staging folder, off the GUI thread.
        auto removeStaging = [staging = std::move(staging), restore = std::move(opened.restore)]() mutable {
            staging.reset();
            restore.reset();
        };
        co_await onWorker(std::move(removeStaging));
        if (error)
            std::rethrow_exception(error);
    }
    co_return QUrl::fromLocalFile(destination);
}

QCoro::Task<> tidyAtStart(QList<ProtectedFileItem> items) {
    auto tidy = [items] {
        for (const ProtectedFileItem& item : items) {
            try {
                tidyItem(item);
            } catch (...) {
                // The next start tries again; nothing here is needed for the program to work.
            }
        }
    };
    try {
        co_await onWorker(tidy);
    } catch (...) {
    }
}

} // namespace FileLockerService
