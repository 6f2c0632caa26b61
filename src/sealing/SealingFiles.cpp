#include "sealing/SealingFiles.h"

#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "sealing/FileLockerService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace SealingFiles {

namespace {

constexpr int noFollowDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool unnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

QByteArray hiddenScratchName() {
    return ".qkeep-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + ".tmp";
}

// linkat() through /proc names an unnamed file; without /proc the named fallback is used.
bool canNameUnnamedFiles() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

bool sameTimes(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when the group has no member but the user running the program: the user's own group, by the convention of
// one private group per user.
bool isOwnPrivateGroup(gid_t group) {
    if (group != ::getegid())
        return false;
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* foundUser = nullptr;
    if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser)
        return false;
    const QByteArray userName(foundUser->pw_name);
    std::vector<char> groupBuffer(65536);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found)
        return false;
    if (QByteArray(found->gr_name) != userName)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (QByteArray(*member) != userName)
            return false;
    }
    return true;
}

struct DirectoryEntry {
    QByteArray name;
    FileIdentity identity;
};

// The entries of an open folder with their identities, read before any of them is changed.
std::vector<DirectoryEntry> listWithIdentities(int folder) {
    std::vector<DirectoryEntry> entries;
    for (const QByteArray& name : entriesOf(folder, QString())) {
        const std::optional<FileIdentity> identity = identityAt(folder, name);
        if (identity)
            entries.push_back({name, *identity});
    }
    return entries;
}

bool matchesSnapshot(const FileIdentity& identity, const TreeSnapshot& snapshot) {
    const auto found = snapshot.entries.constFind(FileKey{identity.device, identity.inode});
    return found != snapshot.entries.constEnd() && *found == identity;
}

// `relative` is the entry's path below the top ("" for the top itself).
void addToSnapshot(int folder, const QByteArray& name, const FileIdentity& identity, TreeSnapshot& snapshot,
                   const QString& what, dev_t topDevice, const QByteArray& relative) {
    if (identity.device != topDevice) {
        if (snapshot.otherFileSystem.isEmpty())
            snapshot.otherFileSystem = relative;
        return;
    }
    snapshot.entries.insert(FileKey{identity.device, identity.inode}, identity);
    ++snapshot.count;
    if (!S_ISDIR(identity.mode))
        return;
    UniqueFd inner(::openat(folder, name.constData(), noFollowDirectory));
    if (!inner.valid())
        throw systemFailure(QStringLiteral("Could not read %1").arg(what), errno);
    for (const DirectoryEntry& entry : listWithIdentities(inner.get())) {
        const QByteArray below = relative.isEmpty() ? entry.name : relative + '/' + entry.name;
        addToSnapshot(inner.get(), entry.name, entry.identity, snapshot, what, topDevice, below);
    }
}

// Counts the tree's names while each still matches; -1 at the first that does not.
qint64 countWhileUnchanged(int folder, const QByteArray& name, const TreeSnapshot& snapshot) {
    const std::optional<FileIdentity> identity = identityAt(folder, name);
    if (!identity || !matchesSnapshot(*identity, snapshot))
        return -1;
    if (!S_ISDIR(identity->mode))
        return 1;
    UniqueFd inner(::openat(folder, name.constData(), noFollowDirectory));
    if (!inner.valid() || !identityOf(inner.get(), QString()).sameFile(*identity))
        return -1;
    qint64 count = 1;
    for (const QByteArray& entry : entriesOf(inner.get(), QString())) {
        const qint64 below = countWhileUnchanged(inner.get(), entry, snapshot);
        if (below < 0)
            return -1;
        count += below;
    }
    return count;
}

// Removes `name` and, for a folder, everything below it; with a snapshot, each entry only while it matches.
bool removeEntry(int folder, const QByteArray& name, const TreeSnapshot* snapshot, const QString& what) {
    const std::optional<FileIdentity> identity = identityAt(folder, name);
    if (!identity)
        return snapshot == nullptr; // gone meanwhile: fine for our own scratch, a change for the user's tree
    if (snapshot && !matchesSnapshot(*identity, *snapshot))
        return false;
    if (S_ISDIR(identity->mode)) {
        UniqueFd inner(::openat(folder, name.constData(), noFollowDirectory));
        if (!inner.valid())
            throw systemFailure(QStringLiteral("Could not remove %1").arg(what), errno);
        if (!identityOf(inner.get(), what).sameFile(*identity))
            return false;
        for (const QByteArray& entry : entriesOf(inner.get(), what)) {
            if (!removeEntry(inner.get(), entry, snapshot, what))
                return false;
        }
        if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0)
            throw systemFailure(QStringLiteral("Could not remove %1").arg(what), errno);
        return true;
    }
    if (::unlinkat(folder, name.constData(), 0) != 0)
        throw systemFailure(QStringLiteral("Could not remove %1").arg(what), errno);
    return true;
}

} // namespace

void UniqueFd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

qsizetype readFully(int fd, char* buffer, qsizetype size, const QString& what) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size_t(size - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(QStringLiteral("Could not read %1").arg(what), errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void flushFile(int fd, const QString& what) {
    if (::fsync(fd) != 0)
        throw systemFailure(QStringLiteral("Could not write %1 to the disk").arg(what), errno);
}

FileIdentity FileIdentity::of(const struct stat& info) {
    return FileIdentity{info.st_dev, info.st_ino, info.st_mode, info.st_uid, info.st_size, info.st_mtim, info.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return sameFile(other) && mode == other.mode && owner == other.owner && size == other.size &&
           sameTimes(modified, other.modified) && sameTimes(changed, other.changed);
}

FileIdentity identityOf(int fd, const QString& what) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw systemFailure(QStringLiteral("Could not look at %1").arg(what), errno);
    return FileIdentity::of(info);
}

std::optional<FileIdentity> identityAt(int folder, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity::of(info);
}

QByteArray nativeName(const QString& name) {
    return QFile::encodeName(name);
}

HeldFolder::HeldFolder(const QString& path) : m_path(QDir::cleanPath(path)) {
    // The path is resolved once, here; from now on the descriptor is the folder.
    const QByteArray resolved = QFile::encodeName(QFileInfo(m_path).canonicalFilePath());
    m_fd.reset(
        ::open(resolved.isEmpty() ? QFile::encodeName(m_path).constData() : resolved.constData(), noFollowDirectory));
    if (!m_fd.valid())
        throw systemFailure(QStringLiteral("Could not open the folder “%1”").arg(m_path), errno);
    m_identity = identityOf(m_fd.get(), QStringLiteral("the folder “%1”").arg(m_path));
}

QString HeldFolder::pathOf(const QString& name) const {
    return QDir(m_path).filePath(name);
}

bool HeldFolder::isStillAtItsPath() const {
    struct stat info {};
    return ::stat(QFile::encodeName(m_path).constData(), &info) == 0 &&
           FileIdentity::of(info).sameFile(identityOf(m_fd.get(), m_path));
}

void HeldFolder::refuseIfOthersCanChange() const {
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0)
        throw systemFailure(QStringLiteral("Could not look at the folder “%1”").arg(m_path), errno);
    const bool trustedOwner = info.st_uid == ::geteuid() || info.st_uid == 0;
    const bool othersWrite =
        (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && !isOwnPrivateGroup(info.st_gid));
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    if (!trustedOwner || (othersWrite && !sticky))
        throw fileLockerFailure(FileLockerError::folderNotPrivate, m_path);
}

void flushFileSystem(int folder, const QString& what) {
    if (::syncfs(folder) != 0)
        throw systemFailure(QStringLiteral("Could not write %1 to the disk").arg(what), errno);
}

void flushFolder(const HeldFolder& folder) {
    if (::fsync(folder.fd()) != 0)
        throw systemFailure(QStringLiteral("Could not flush the folder “%1”").arg(folder.path()), errno);
}

PendingFile::PendingFile(Folder held) : m_folder(std::move(held)) {
    const HeldFolder& folder = *m_folder;
    if (canNameUnnamedFiles()) {
        m_fd.reset(::openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!m_fd.valid() && !unnamedFilesUnsupported(errno))
            throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder.path()), errno);
    }
    if (!m_fd.valid()) {
        m_fallbackName = hiddenScratchName();
        m_fd.reset(::openat(folder.fd(), m_fallbackName.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
        if (!m_fd.valid())
            throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder.path()), errno);
    }
    // The umask may narrow the mode, never widen it; this keeps it exact.
    if (::fchmod(m_fd.get(), 0600) != 0)
        throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder.path()), errno);
}

PendingFile::~PendingFile() {
    if (!m_committed && !m_fallbackName.isEmpty())
        ::unlinkat(m_folder->fd(), m_fallbackName.constData(), 0);
}

void PendingFile::commit(const QString& name) {
    const QString path = m_folder->pathOf(name);
    flushFile(m_fd.get(), QStringLiteral("“%1”").arg(path));
    const QByteArray target = nativeName(name);
    if (m_fallbackName.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd.get());
        if (::linkat(AT_FDCWD, self.constData(), m_folder->fd(), target.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                throw fileLockerFailure(FileLockerError::itemInTheWay, path);
            throw systemFailure(QStringLiteral("Could not create “%1”").arg(path), errno);
        }
    } else {
        moveWithoutReplacing(m_folder->fd(), m_fallbackName, m_folder->fd(), target, path);
    }
    m_committed = true;
    flushFolder(*m_folder);
}

UniqueFd openScratchFile(const HeldFolder& folder) {
    UniqueFd fd(::openat(folder.fd(), ".", O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (fd.valid())
        return fd;
    if (!unnamedFilesUnsupported(errno))
        throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder.path()), errno);
    const QByteArray name = hiddenScratchName();
    fd.reset(::openat(folder.fd(), name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.valid())
        throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder.path()), errno);
    ::unlinkat(folder.fd(), name.constData(), 0);
    return fd;
}

StagingFolder::StagingFolder(Folder parent, const QString& name) : m_parent(std::move(parent)), m_name(name) {
    const QByteArray native = nativeName(name);
    if (::mkdirat(m_parent->fd(), native.constData(), 0700) != 0)
        throw systemFailure(QStringLiteral("Could not create “%1”").arg(m_parent->pathOf(name)), errno);
    try {
        m_folder = HeldFolder::open(m_parent->pathOf(name));
        if (!m_folder->identity().sameFile(identityAt(m_parent->fd(), native).value_or(FileIdentity{})))
            throw Failure(QStringLiteral("The folder “%1” was replaced.").arg(m_parent->pathOf(name)));
    } catch (...) {
        ::unlinkat(m_parent->fd(), native.constData(), AT_REMOVEDIR);
        throw;
    }
}

StagingFolder::~StagingFolder() {
    if (m_released)
        return;
    m_folder.reset();
    try {
        removeTree(m_parent->fd(), nativeName(m_name), QStringLiteral("“%1”").arg(m_parent->pathOf(m_name)));
    } catch (const Failure&) {
        // Nothing more can be done here; the folder is private to the user and goes at the next start.
    }
}

QList<QByteArray> entriesOf(int folder, const QString& what) {
    const int copy = ::openat(folder, ".", noFollowDirectory);
    DIR* directory = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!directory) {
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        throw systemFailure(QStringLiteral("Could not read %1").arg(what), error);
    }
    QList<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        throw systemFailure(QStringLiteral("Could not read %1").arg(what), error);
    return names;
}

void moveWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                          const QString& target) {
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw fileLockerFailure(FileLockerError::itemInTheWay, target);
    if (errno != EINVAL && errno != ENOSYS)
        throw systemFailure(QStringLiteral("Could not move into “%1”").arg(target), errno);
    // A file system without the flag: a test first (it cannot be atomic there), then the plain rename.
    if (identityAt(toFolder, to))
        throw fileLockerFailure(FileLockerError::itemInTheWay, target);
    if (::renameat(fromFolder, from.constData(), toFolder, to.constData()) != 0)
        throw systemFailure(QStringLiteral("Could not move into “%1”").arg(target), errno);
}

TreeSnapshot snapshotTree(int folder, const QByteArray& name, const QString& what) {
    TreeSnapshot snapshot;
    const std::optional<FileIdentity> top = identityAt(folder, name);
    if (!top)
        throw systemFailure(QStringLiteral("Could not read %1").arg(what), errno);
    addToSnapshot(folder, name, *top, snapshot, what, top->device, QByteArray());
    return snapshot;
}

bool treeIsUnchanged(int folder, const QByteArray& name, const TreeSnapshot& snapshot) {
    return countWhileUnchanged(folder, name, snapshot) == snapshot.count;
}

bool removeTreeIfUnchanged(int folder, const QByteArray& name, const TreeSnapshot& snapshot, const QString& what) {
    return removeEntry(folder, name, &snapshot, what);
}

void removeTree(int folder, const QByteArray& name, const QString& what) {
    removeEntry(folder, name, nullptr, what);
}

bool removeFileIfUnchanged(int folder, const QByteArray& name, const FileIdentity& expected, const QString& what) {
    const std::optional<FileIdentity> now = identityAt(folder, name);
    if (!now || !(*now == expected))
        return false;
    if (::unlinkat(folder, name.constData(), 0) != 0)
        throw systemFailure(QStringLiteral("Could not remove %1").arg(what), errno);
    return true;
}

} // namespace SealingFiles
