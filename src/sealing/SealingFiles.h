#pragma once

#include <QString>

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

// File-system steps of sealing and unsealing: descriptors, files that get their name only once complete, moves
// that never replace what is there, and flushing to the disk. Every failure throws Failure; a place that is taken
// throws FileLockerError::itemInTheWay.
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

// Reads up to `size` bytes (fewer only at the end of the input); 0 means the end. `what` names the input in errors.
qsizetype readFully(int fd, char* buffer, qsizetype size, const QString& what);
void flushFile(int fd, const QString& what);

// Writes a stream of chunks to a file on a thread of its own, so that reading and the cipher's work overlap the
// writing; and starts the disk writes as the file grows (on one more thread), so that the final flush finds
// little left. Memory stays at a few chunks whatever the size of the stream. Buffers are wiped when it goes.
class ChunkWriter {
public:
    static constexpr qsizetype chunkCapacity = (1 << 20) + 64;

    ChunkWriter(int fd, QString what);
    ~ChunkWriter(); // stops without waiting for what is queued
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // A free buffer of chunkCapacity bytes, waiting while every buffer is queued. Throws the writer's failure.
    char* next();
    // Queues the buffer of the last next() with its first `size` bytes.
    void push(qsizetype size);
    // Waits until everything queued is written. Throws the writer's failure.
    void finish();

private:
    void writeQueued();
    void startDiskWrites();
    void throwIfFailed();

    int m_fd;
    QString m_what;
    std::vector<QByteArray> m_buffers;
    std::deque<std::pair<int, qsizetype>> m_queued; // guarded by m_lock, as is everything below
    std::vector<int> m_free;
    int m_current = -1;
    qint64 m_written = 0;
    qint64 m_diskWritesStarted = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_writer;
    std::thread m_diskWriter;
};

// Flushes every pending write of the file system that holds `path` (used after a tool wrote many files).
void flushFileSystem(const QString& path);

// The process's umask, which gives new files and folders their mode (0666 or 0777 without its bits).
mode_t processUmask();

// True when anything, a dangling link included, is at `path`.
bool somethingAt(const QString& path);

// A file written in a folder that gets its name only when it is complete: an unnamed file (O_TMPFILE) where the
// file system offers one, so a crash leaves nothing behind; otherwise the hidden `fallbackName`, removed again
// unless committed. Created with `mode` (narrowed by the umask).
class PendingFile {
public:
    PendingFile(const QString& folder, const QString& fallbackName, mode_t mode);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return m_fd.get(); }

    // Flushes the content to the disk, gives the file the name `path` (in the same folder) unless something is
    // already there (itemInTheWay), and flushes the folder. The descriptor stays open.
    void commit(const QString& path);

private:
    QString m_folder;
    QString m_fallbackPath; // empty for an unnamed file
    UniqueFd m_fd;
    bool m_committed = false;
};

// A scratch file for plaintext handed to a tool: read-write, mode 0600, never visible under a name for longer
// than the moment of its creation (`fallbackName` in `folder` where unnamed files are not offered).
UniqueFd openScratchFile(const QString& folder, const QString& fallbackName);

// A new private folder (0700) `name` inside `parent`, removed with its content unless released.
class StagingFolder {
public:
    StagingFolder(const QString& parent, const QString& name);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// Renames `from` to `to` on one file system, unless something is at `to` (itemInTheWay).
void moveWithoutReplacing(const QString& from, const QString& to);

// Removes a file, or a folder with everything inside; links are removed, never followed.
void removeItem(const QString& path);

// Removes the name `path` of the file that `open` is open on. The file's storage is released when the descriptor
// closes, which happens on the worker pool: releasing a large file can keep the disk busy for a while (discard),
// and the removal is complete without it.
void removeFile(const QString& path, UniqueFd open);

} // namespace SealingFiles
