#include "sealing/FileLockerService.h"

#include "base/AtomicFile.h"
#include "base/ToolRunner.h"
#include "records/Text.h"
#include "sealing/SealedContainer.h"
#include "sealing/SealingFiles.h"
#include "secrets/OmbrelKeychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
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
const QString folderInTheWay = QStringLiteral("__MACOSX"); // resource-fork side folder of legacy zip archives

QString localPath(const QUrl& url) {
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}
QString parentOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}
QString freshName(const QString& prefix, const QString& suffix) {
    return prefix + uuidText(QUuid::createUuid()) + suffix;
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

// The item's passphrase from the secret store, made and saved on its first sealing.
QString passphraseForSealing(const QUuid& id) {
    const QString account = QStringLiteral("file.") + uuidText(id);
    if (std::optional<QString> stored = OmbrelKeychain::readSecret(account))
        return *stored;
    const QString passphrase = SealedContainer::makePassphrase();
    OmbrelKeychain::saveSecret(passphrase, account);
    return passphrase;
}

QString passphraseForOpening(const QUuid& id) {
    std::optional<QString> stored = OmbrelKeychain::readSecret(QStringLiteral("file.") + uuidText(id));
    if (!stored)
        throw fileLockerFailure(FileLockerError::missingKey);
    return *stored;
}

// Runs an archiver to its end. `input` and `output` (or -1) become its standard input and output; the runner
// closes them. A non-zero exit gives archiveFailed with everything the tool wrote to standard error.
QCoro::Task<> runProcess(QString executable, QStringList arguments, int input = -1, int output = -1) {
    ToolRunner::Request request;
    request.executable = std::move(executable);
    request.arguments = std::move(arguments);
    request.captureStandardOutput = false;
    request.standardInputDescriptor = input;
    request.standardOutputDescriptor = output;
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

// The file at `path` sealed into a new container at `containerPath`, then removed.
void sealFile(const QString& path, const QString& containerPath, const QUuid& id, const QString& passphrase) {
    UniqueFd source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid())
        throw systemFailure(QStringLiteral("Could not open “%1”").arg(path), errno);
    struct stat info;
    if (::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw fileLockerFailure(FileLockerError::notFileOrFolder, path);
    PendingFile container(parentOf(containerPath), freshName(QStringLiteral(".qkeep-"), QStringLiteral(".tmp")), 0666);
    SealedContainer::seal(source.get(), container.fd(), SealedContainer::fileKind, id, passphrase);
    container.commit(containerPath);
    removeFile(path, std::move(source)); // the container is on the disk: a crash now leaves both, never neither
}

// A folder sealed from the archive that the archiver streams into `archive`, into a container that is complete
// on the disk but not yet named.
std::shared_ptr<PendingFile> sealArchive(int archive, const QString& containerPath, const QUuid& id,
                                         const QString& passphrase) {
    UniqueFd input(archive);
    auto container = std::make_shared<PendingFile>(parentOf(containerPath),
                                                   freshName(QStringLiteral(".qkeep-"), QStringLiteral(".tmp")), 0666);
    SealedContainer::seal(input.get(), container->fd(), SealedContainer::tarFolderKind, id, passphrase);
    flushFile(container->fd(), containerPath);
    return container;
}

QCoro::Task<> sealFolder(QString path, QString containerPath, QUuid id, QString passphrase) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw systemFailure(QStringLiteral("Could not archive “%1”").arg(path), errno);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20); // fewer wake-ups; the default size works as well

    auto sealing = startOnWorker([archive = readEnd.release(), containerPath, id, passphrase] {
        return sealArchive(archive, containerPath, id, passphrase);
    });
    std::exception_ptr toolError;
    try {
        const QStringList arguments{QStringLiteral("-cf"), QStringLiteral("-"), QStringLiteral("-C"), parentOf(path),
                                    QFileInfo(path).fileName()};
        co_await runProcess(tarTool, arguments, -1, writeEnd.release());
    } catch (...) {
        toolError = std::current_exception();
    }
    // The encryption ends when the archiver does; its own failure (a full disk) explains the archiver's.
    std::shared_ptr<PendingFile> container = co_await finished(std::move(sealing));
    if (toolError)
        std::rethrow_exception(toolError);
    auto commit = [container, containerPath, path] {
        container->commit(containerPath);
        removeItem(path); // the container is on the disk: a crash now leaves both, never neither
    };
    co_await onWorker(commit);
}

// What a decrypted container holds for the next step: nothing more for a file (already in place), or the
// authenticated archive of a folder and the private folder to unpack it into.
struct Opened {
    std::uint8_t kind = SealedContainer::fileKind;
    std::shared_ptr<UniqueFd> archive;
    std::shared_ptr<StagingFolder> staging;
    std::shared_ptr<UniqueFd> container; // kept open for its removal
};

bool isFolderKind(std::uint8_t kind) {
    return kind == SealedContainer::zipFolderKind || kind == SealedContainer::tarFolderKind;
}

Opened openContainer(const QString& containerPath, const QString& destination, const QString& passphrase) {
    UniqueFd container(::open(QFile::encodeName(containerPath).constData(), O_RDONLY | O_CLOEXEC));
    if (!container.valid())
        throw systemFailure(QStringLiteral("Could not open “%1”").arg(containerPath), errno);
    char head[5] = {};
    const bool hasKind = ::pread(container.get(), head, sizeof head, 0) == sizeof head;
    Opened opened;
    const QString parent = parentOf(destination);
    if (hasKind && isFolderKind(std::uint8_t(head[4]))) {
        const bool zip = std::uint8_t(head[4]) == SealedContainer::zipFolderKind;
        const QString scratchName = zip ? freshName(QStringLiteral("qkeep-unzip-"), QStringLiteral(".zip"))
                                        : freshName(QStringLiteral("qkeep-untar-"), QStringLiteral(".tar"));
        auto archive = std::make_shared<UniqueFd>(openScratchFile(QDir::tempPath(), scratchName));
        opened.kind = SealedContainer::open(container.get(), archive->get(), passphrase);
        if (::lseek(archive->get(), 0, SEEK_SET) != 0)
            throw systemFailure(QStringLiteral("Could not read “%1”").arg(scratchName), errno);
        opened.archive = std::move(archive);
        opened.container = std::make_shared<UniqueFd>(std::move(container));
        opened.staging =
            std::make_shared<StagingFolder>(parent, freshName(QStringLiteral(".qkeep-restore-"), QString()));
        return opened;
    }
    // Every kind but the two folder kinds is a file's bytes.
    PendingFile restored(parent, freshName(QStringLiteral(".qkeep-"), QStringLiteral(".tmp")), 0600);
    SealedContainer::open(container.get(), restored.fd(), passphrase);
    if (::fchmod(restored.fd(), 0666 & ~processUmask()) != 0)
        throw systemFailure(QStringLiteral("Could not restore “%1”").arg(destination), errno);
    restored.commit(destination);
    removeFile(containerPath, std::move(container)); // the item is on the disk: a crash now leaves both
    return opened;
}

// Moves the unpacked folder to `destination`: the archive's one top folder under the name of the destination, or
// the staging folder itself when the archive holds anything else.
void placeUnpackedFolder(StagingFolder& staging, const QString& destination, bool zip) {
    flushFileSystem(staging.path());
    QDir folder(staging.path());
    QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (zip)
        entries.removeAll(folderInTheWay);
    const QFileInfo single(entries.size() == 1 ? folder.filePath(entries.first()) : QString());
    if (entries.size() == 1 && single.isDir() && !single.isSymLink()) {
        moveWithoutReplacing(single.filePath(), destination);
    } else {
        const QByteArray path = QFile::encodeName(staging.path());
        if (::chmod(path.constData(), 0777 & ~processUmask()) != 0)
            throw systemFailure(QStringLiteral("Could not restore “%1”").arg(destination), errno);
        moveWithoutReplacing(staging.path(), destination);
        staging.release();
    }
    syncFolder(parentOf(destination));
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
    if (somethingAt(record.lockedPath))
        throw fileLockerFailure(FileLockerError::itemInTheWay, record.lockedPath);

    const QUuid id = record.id;
    auto readPassphrase = [id] { return passphraseForSealing(id); };
    const QString passphrase = co_await onWorker(readPassphrase);
    const QString containerPath = record.lockedPath;
    if (record.isDirectory) {
        co_await sealFolder(path, containerPath, id, passphrase);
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
    const QString passphrase = co_await onWorker(readPassphrase);
    const QString destination = localPath(QUrl::fromLocalFile(item.originalPath));
    if (somethingAt(destination))
        throw fileLockerFailure(FileLockerError::itemInTheWay, destination);

    auto decrypt = [containerPath, destination, passphrase] {
        return openContainer(containerPath, destination, passphrase);
    };
    Opened opened = co_await onWorker(decrypt);
    if (isFolderKind(opened.kind)) {
        const bool zip = opened.kind == SealedContainer::zipFolderKind;
        std::shared_ptr<StagingFolder> staging = std::move(opened.staging);
        const QStringList arguments =
            zip ? QStringList{QStringLiteral("-x"), QStringLiteral("-f"), QStringLiteral("-"), QStringLiteral("-C"),
                              staging->path()}
                : QStringList{QStringLiteral("-xf"), QStringLiteral("-"), QStringLiteral("-C"), staging->path()};
        std::exception_ptr error;
        try {
            co_await runProcess(zip ? zipTool : tarTool, arguments, opened.archive->release());
            auto place = [staging, destination, zip, containerPath, container = opened.container] {
                placeUnpackedFolder(*staging, destination, zip);
                // The item is on the disk: a crash now leaves both, never neither.
                removeFile(containerPath, std::move(*container));
            };
            co_await onWorker(place);
        } catch (...) {
            error = std::current_exception();
        }
        // Whatever was unpacked before a failure goes with the staging folder, off the GUI thread.
        auto removeStaging = [staging = std::move(staging)]() mutable { staging.reset(); };
        co_await onWorker(std::move(removeStaging));
        if (error)
            std::rethrow_exception(error);
    }
    co_return QUrl::fromLocalFile(destination);
}

} // namespace FileLockerService
