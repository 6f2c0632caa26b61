#pragma once

#include "base/FileKey.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

// File-system steps of sealing and unsealing. Everything happens inside folders held open by descriptor, so that
// renaming a folder or one of its ancestors, or putting a link in its place, cannot redirect a step elsewhere; a
// plain item or a container is removed only while it is still what was read. Every failure throws Failure; a place
// that is taken throws FileLockerError::itemInTheWay.
namespace SealingFiles {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Reads up to `size` bytes (fewer only at the end of the input); 0 means the end. `what` names the file in errors as
// a phrase: "the container “/home/ann/a.pdf.qkeep”" (writeAll() of base/AtomicFile.h writes alike).
qsizetype readFully(int fd, char* buffer, qsizetype size, const QString& what);
void flushFile(int fd, const QString& what);

// A file's content and place at one moment: a save that puts a new file under the name, a write, a truncation or a
// change of its metadata all give another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& info);
    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity& other) const;
};

FileIdentity identityOf(int fd, const QString& what);
// What is at `name` inside the folder, links not followed; none when nothing is there.
std::optional<FileIdentity> identityAt(int folder, const QByteArray& name);

QByteArray nativeName(const QString& name);

// A folder held by descriptor, opened once through its path. Shared by what works inside it.
class HeldFolder;
using Folder = std::shared_ptr<const HeldFolder>;

class HeldFolder {
public:
    explicit HeldFolder(const QString& path);
    static Folder open(const QString& path) { return std::make_shared<const HeldFolder>(path); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int fd() const { return m_fd.get(); }
    const QString& path() const { return m_path; }
    QString pathOf(const QString& name) const;
    const FileIdentity& identity() const { return m_identity; }

    // Whether the path still leads to this folder: a rename of it or of an ancestor, or a link put in its place,
    // leads elsewhere.
    bool isStillAtItsPath() const;
    // Refuses (FileLockerError::folderNotPrivate) a folder that another user owns, or that another user may change
    // (writable by others or by a group with other members) unless it is sticky, which keeps others' hands off
    // what is ours inside. The superuser counts as no other user.
    void refuseIfOthersCanChange() const;

private:
    QString m_path;
    UniqueFd m_fd;
    FileIdentity m_identity;
};

// Flushes every pending write of the file system that holds the folder (after a tool wrote many files).
void flushFileSystem(int folder, const QString& what);
// Flushes the folder's entries (a new or removed name) to the disk.
void flushFolder(const HeldFolder& folder);

// A file being written in a folder that gets its name only when it is complete: an unnamed file (O_TMPFILE) where
// the file system offers one, so a crash leaves nothing behind; otherwise a hidden name, removed again unless
// committed. Mode 0600.
class PendingFile {
public:
    explicit PendingFile(Folder folder);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return m_fd.get(); }

    // Flushes the content to the disk, gives the file the name `name` in the folder unless something is already
    // there (itemInTheWay), and flushes the folder. The descriptor stays open.
    void commit(const QString& name);

private:
    Folder m_folder;
    QByteArray m_fallbackName; // empty for an unnamed file
    UniqueFd m_fd;
    bool m_committed = false;
};

// A scratch file for plaintext handed to a tool: read-write, mode 0600, never visible under a name for longer
// than the moment of its creation.
UniqueFd openScratchFile(const HeldFolder& folder);

// A new folder `name` (mode 0700) inside `parent`, held by descriptor and removed with its content unless it was
// moved to its final place.
class StagingFolder {
public:
    StagingFolder(Folder parent, const QString& name);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const Folder& folder() const { return m_folder; }
    const QString& name() const { return m_name; }
    // The folder now has another name (or is gone): nothing is removed.
    void release() { m_released = true; }

private:
    Folder m_parent;
    QString m_name;
    Folder m_folder;
    bool m_released = false;
};

// The names inside a folder, "." and ".." left out.
QList<QByteArray> entriesOf(int folder, const QString& what);

// Renames `from` in one folder to `to` in another on the same file system, unless something is at `to`
// (itemInTheWay, naming `target`).
void moveWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                          const QString& target);

// Every file and folder of a tree by identity, as it was when the tree was read.
struct TreeSnapshot {
    QHash<FileKey, FileIdentity> entries;
    qint64 count = 0; // names in the tree, the top one included
    // The first entry found on another file system than the top (a mount inside the tree), by its path relative
    // to the top; the snapshot holds none of it. Empty when the whole tree is on the top's file system.
    QByteArray otherFileSystem;
};

TreeSnapshot snapshotTree(int folder, const QByteArray& name, const QString& what);
// Whether every name in the tree is still there and still the file it was, and no name was added.
bool treeIsUnchanged(int folder, const QByteArray& name, const TreeSnapshot& snapshot);
// Removes the tree below `name` (links removed, never followed), each entry only while it still matches the
// snapshot; false when it stopped at one that changed, leaving that one and everything not yet removed.
bool removeTreeIfUnchanged(int folder, const QByteArray& name, const TreeSnapshot& snapshot, const QString& what);
// Removes a tree that nobody but this program can have changed.
void removeTree(int folder, const QByteArray& name, const QString& what);
// Removes the file `name` while it is still `expected`; false (and nothing removed) otherwise.
bool removeFileIfUnchanged(int folder, const QByteArray& name, const FileIdentity& expected, const QString& what);

} // namespace SealingFiles
