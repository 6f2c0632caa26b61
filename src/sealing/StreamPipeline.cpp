#include "sealing/StreamPipeline.h"

#include "base/Failure.h"
#include "sealing/SealingFiles.h"

#include <limits>

#include <cerrno>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr int buffers = 8;
constexpr qint64 diskWriteStep = 8 << 20;
constexpr qint64 pageSize = 4096;
} // namespace

StreamPipeline::StreamPipeline(int input, int output, Names names, qint64 inputLimit)
    : m_input(input), m_output(output), m_names(std::move(names)), m_inputLimit(inputLimit) {
    // Advisory, and meaningless for a pipe.
    ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t start = ::lseek(output, 0, SEEK_CUR);
    m_outputStart = start < 0 ? 0 : start;
    m_buffersSize = size_t(buffers) * size_t(chunkSize);
    void* mapping = ::mmap(nullptr, m_buffersSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw systemFailure(QStringLiteral("Could not set aside memory for %1").arg(m_names.output), errno);
    m_buffers = static_cast<char*>(mapping);
    for (int i = 0; i < buffers; ++i)
        m_free.push_back(i);
    m_diskWritesStarted = m_outputStart / pageSize * pageSize;
    m_writer = std::thread([this] { writeQueued(); });
    m_diskWriter = std::thread([this] { startDiskWrites(); });
}

StreamPipeline::~StreamPipeline() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    notifyAll();
    m_writer.join();
    m_diskWriter.join();
    ::lseek(m_output, off_t(m_outputStart + m_queuedBytes), SEEK_SET);
    ::explicit_bzero(m_buffers, m_buffersSize);
    ::munmap(m_buffers, m_buffersSize);
    for (Piece& piece : m_queued)
        ::explicit_bzero(piece.bytes.data(), size_t(piece.bytes.size()));
}

void StreamPipeline::fail(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_failure)
        m_failure = std::move(failure);
    notifyAll();
}

void StreamPipeline::notifyAll() {
    m_changed.notify_all();
    m_queuedChanged.notify_all();
    m_diskWritesDue.notify_all();
}

void StreamPipeline::throwIfFailed() {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

qint64 StreamPipeline::bytesRead() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_bytesRead;
}

std::optional<StreamPipeline::Chunk> StreamPipeline::next() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || !m_free.empty(); });
    throwIfFailed();
    if (m_inputEnded)
        return std::nullopt;
    const int index = m_free.back();
    m_free.pop_back();
    const qint64 left = m_inputLimit < 0 ? chunkSize : m_inputLimit - m_bytesRead;
    const qsizetype want = qsizetype(qMin<qint64>(left, chunkSize));
    guard.unlock();
    qsizetype got = 0;
    try {
        got = want > 0 ? SealingFiles::readFully(m_input, buffer(index), want, m_names.input) : 0;
    } catch (...) {
        guard.lock();
        m_free.push_back(index);
        throw;
    }
    guard.lock();
    m_bytesRead += got;
    if (got < want)
        m_inputEnded = true;
    if (got == 0) {
        m_free.push_back(index);
        return std::nullopt;
    }
    return Chunk{buffer(index), got, index};
}

void StreamPipeline::queue(Piece piece) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        piece.offset = m_outputStart + m_queuedBytes;
        m_queuedBytes += piece.size;
        m_queued.push_back(std::move(piece));
    }
    m_queuedChanged.notify_one();
}

void StreamPipeline::write(const Chunk& chunk) {
    queue(Piece{chunk.buffer, QByteArray(), chunk.size, 0});
}

void StreamPipeline::write(QByteArray bytes) {
    const qsizetype size = bytes.size();
    queue(Piece{-1, std::move(bytes), size, 0});
}

void StreamPipeline::finish() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || (m_queued.empty() && m_writing == 0); });
    throwIfFailed();
}

void StreamPipeline::writePiece(const Piece& piece) {
    const char* data = piece.buffer >= 0 ? buffer(piece.buffer) : piece.bytes.constData();
    qsizetype done = 0;
    while (done < piece.size) {
        const ssize_t written = ::pwrite(m_output, data + done, size_t(piece.size - done), off_t(piece.offset + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(QStringLiteral("Could not write %1").arg(m_names.output), errno);
        }
        done += written;
    }
}

void StreamPipeline::writeQueued() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_queuedChanged.wait(guard, [this] { return m_stopping || !m_queued.empty(); });
        if (m_stopping)
            return;
        Piece piece = std::move(m_queued.front());
        m_queued.pop_front();
        ++m_writing;
        guard.unlock();
        try {
            writePiece(piece);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        ::explicit_bzero(piece.bytes.data(), size_t(piece.bytes.size()));
        guard.lock();
        --m_writing;
        m_written += piece.size;
        if (piece.buffer >= 0)
            m_free.push_back(piece.buffer);
        m_changed.notify_all();
        if (diskWritesReady() - m_diskWritesStarted >= diskWriteStep)
            m_diskWritesDue.notify_one();
    }
}

qint64 StreamPipeline::diskWritesReady() const {
    return (m_outputStart + m_written) / pageSize * pageSize;
}

// Starts the disk writes of what is written, up to the last whole page: a page under write-back may have to be
// waited for before it can be written again, and the last one is still being filled.
void StreamPipeline::startDiskWrites() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_diskWritesDue.wait(guard,
                             [this] { return m_stopping || diskWritesReady() - m_diskWritesStarted >= diskWriteStep; });
        if (m_stopping)
            return;
        const qint64 from = m_diskWritesStarted;
        const qint64 upTo = diskWritesReady();
        m_diskWritesStarted = upTo;
        guard.unlock();
        // Advisory: on a file system that cannot do this, the final flush writes everything.
        const bool started = ::sync_file_range(m_output, from, upTo - from, SYNC_FILE_RANGE_WRITE) == 0;
        guard.lock();
        if (!started)
            m_diskWritesStarted = std::numeric_limits<qint64>::max() / 2;
    }
}
