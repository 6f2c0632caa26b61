#include "sealing/SealingFiles.h"

#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "sealing/FileLockerService.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SealingFiles {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// linkat() through /proc names an unnamed file; without /proc the named fallback is used.
bool canNameUnnamedFiles() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

bool unnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Gives the file `from` the name `to` unless `to` is taken; `from` is gone afterwards.
void renameWithoutReplacing(const QByteArray& from, const QByteArray& to, const QString& target) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw fileLockerFailure(FileLockerError::itemInTheWay, target);
    if (errno != EINVAL && errno != ENOSYS)
        throw systemFailure(QStringLiteral("Could not move into “%1”").arg(target), errno);
    // A file system without the flag: a test first (it cannot be atomic there), then the plain rename.
    if (somethingAt(target))
        throw fileLockerFailure(FileLockerError::itemInTheWay, target);
    if (::rename(from.constData(), to.constData()) != 0)
        throw systemFailure(QStringLiteral("Could not move into “%1”").arg(target), errno);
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
            throw systemFailure(QStringLiteral("Could not read “%1”").arg(what), errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void flushFile(int fd, const QString& what) {
    if (::fsync(fd) != 0)
        throw systemFailure(QStringLiteral("Could not flush “%1”").arg(what), errno);
}

namespace {
constexpr int chunkBuffers = 4;
constexpr qint64 diskWriteStep = 8 << 20;
} // namespace

ChunkWriter::ChunkWriter(int fd, QString what) : m_fd(fd), m_what(std::move(what)) {
    for (int i = 0; i < chunkBuffers; ++i) {
        m_buffers.emplace_back(chunkCapacity, Qt::Uninitialized);
        m_free.push_back(i);
    }
    m_writer = std::thread([this] { writeQueued(); });
    m_diskWriter = std::thread([this] { startDiskWrites(); });
}

ChunkWriter::~ChunkWriter() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
    m_diskWriter.join();
    for (QByteArray& buffer : m_buffers)
        ::explicit_bzero(buffer.data(), size_t(buffer.size()));
}

void ChunkWriter::throwIfFailed() {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

char* ChunkWriter::next() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || !m_free.empty(); });
    throwIfFailed();
    m_current = m_free.back();
    m_free.pop_back();
    return m_buffers[size_t(m_current)].data();
}

void ChunkWriter::push(qsizetype size) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_queued.emplace_back(std::exchange(m_current, -1), size);
    }
    m_changed.notify_all();
}

void ChunkWriter::finish() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || int(m_free.size()) == chunkBuffers; });
    throwIfFailed();
}

void ChunkWriter::writeQueued() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queued.empty(); });
        if (m_stopping)
            return;
        const auto [index, size] = m_queued.front();
        m_queued.pop_front();
        guard.unlock();
        try {
            writeAll(m_fd, m_buffers[size_t(index)].constData(), size, m_what);
        } catch (...) {
            guard.lock();
            m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
        guard.lock();
        m_written += size;
        m_free.push_back(index);
        m_changed.notify_all();
    }
}

void ChunkWriter::startDiskWrites() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || m_written - m_diskWritesStarted >= diskWriteStep; });
        if (m_stopping)
            return;
        const qint64 from = m_diskWritesStarted;
        const qint64 upTo = m_written;
        m_diskWritesStarted = upTo;
        guard.unlock();
        // Advisory: a descriptor that cannot do this (a pipe) is simply written.
        if (::sync_file_range(m_fd, from, upTo - from, SYNC_FILE_RANGE_WRITE) != 0) {
            guard.lock();
            m_diskWritesStarted = std::numeric_limits<qint64>::max() / 2;
            continue;
        }
        guard.lock();
    }
}

void flushFileSystem(const QString& path) {
    UniqueFd fd(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() || ::syncfs(fd.get()) != 0)
        throw systemFailure(QStringLiteral("Could not flush “%1”").arg(path), errno);
}

mode_t processUmask() {
    // umask() can only be read by setting it, which races with other threads; the kernel reports it instead.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

bool somethingAt(const QString& path) {
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 || errno != ENOENT;
}

PendingFile::PendingFile(const QString& folder, const QString& fallbackName, mode_t mode) : m_folder(folder) {
    if (canNameUnnamedFiles()) {
        m_fd.reset(::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (m_fd.valid())
            return;
        if (!unnamedFilesUnsupported(errno))
            throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder), errno);
    }
    m_fallbackPath = QDir(folder).filePath(fallbackName);
    m_fd.reset(::open(encoded(m_fallbackPath).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode));
    if (!m_fd.valid())
        throw systemFailure(QStringLiteral("Could not create “%1”").arg(m_fallbackPath), errno);
}

PendingFile::~PendingFile() {
    if (!m_committed && !m_fallbackPath.isEmpty())
        ::unlink(encoded(m_fallbackPath).constData());
}

void PendingFile::commit(const QString& path) {
    flushFile(m_fd.get(), path);
    const QByteArray target = encoded(path);
    if (m_fallbackPath.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd.get());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                throw fileLockerFailure(FileLockerError::itemInTheWay, path);
            throw systemFailure(QStringLiteral("Could not create “%1”").arg(path), errno);
        }
    } else {
        renameWithoutReplacing(encoded(m_fallbackPath), target, path);
    }
    m_committed = true;
    syncFolder(m_folder);
}

UniqueFd openScratchFile(const QString& folder, const QString& fallbackName) {
    UniqueFd fd(::open(encoded(folder).constData(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (fd.valid())
        return fd;
    if (!unnamedFilesUnsupported(errno))
        throw systemFailure(QStringLiteral("Could not create a file in “%1”").arg(folder), errno);
    const QByteArray path = encoded(QDir(folder).filePath(fallbackName));
    fd.reset(::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.valid())
        throw systemFailure(QStringLiteral("Could not create “%1”").arg(QFile::decodeName(path)), errno);
    ::unlink(path.constData());
    return fd;
}

StagingFolder::StagingFolder(const QString& parent, const QString& name) : m_path(QDir(parent).filePath(name)) {
    if (::mkdir(encoded(m_path).constData(), 0700) != 0) {
        const int error = errno;
        const QString path = std::exchange(m_path, QString());
        throw systemFailure(QStringLiteral("Could not create “%1”").arg(path), error);
    }
}

StagingFolder::~StagingFolder() {
    if (m_path.isEmpty())
        return;
    try {
        removeItem(m_path);
    } catch (const Failure&) {
        // Nothing more can be done here; the folder is private to the user.
    }
}

void moveWithoutReplacing(const QString& from, const QString& to) {
    renameWithoutReplacing(encoded(from), encoded(to), to);
}

void removeFile(const QString& path, UniqueFd open) {
    if (::unlink(encoded(path).constData()) != 0)
        throw systemFailure(QStringLiteral("Could not remove “%1”").arg(path), errno);
    const int fd = open.release();
    QThreadPool::globalInstance()->start([fd] { ::close(fd); });
}

void removeItem(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(encoded(path).toStdString()), error);
    if (error)
        throw Failure(QStringLiteral("Could not remove “%1”: %2").arg(path, QString::fromStdString(error.message())));
}

} // namespace SealingFiles
