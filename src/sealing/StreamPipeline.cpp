#include "sealing/StreamPipeline.h"

#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "sealing/SealingFiles.h"

#include <limits>

#include <cerrno>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int buffers = 8;
constexpr qint64 diskWriteStep = 8 << 20;
} // namespace

StreamPipeline::StreamPipeline(int input, int output, Names names, qint64 inputLimit, bool bypassPageCache)
    : m_input(input), m_output(output), m_names(std::move(names)), m_inputLimit(inputLimit) {
    // Advisory, and meaningless for a pipe.
    ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t start = ::lseek(output, 0, SEEK_CUR);
    m_outputStart = start < 0 ? 0 : start;
    m_outputFlags = ::fcntl(output, F_GETFL);
    struct stat info {};
    m_directWrites =
        bypassPageCache && start >= 0 && m_outputFlags >= 0 && ::fstat(output, &info) == 0 && S_ISREG(info.st_mode);
    m_buffersSize = size_t(buffers) * size_t(chunkSize);
    void* mapping = ::mmap(nullptr, m_buffersSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw systemFailure(QStringLiteral("Could not set aside memory for %1").arg(m_names.output), errno);
    m_buffers = static_cast<char*>(mapping);
    for (int i = 0; i < buffers; ++i)
        m_free.push_back(i);
    m_reader = std::thread([this] { readAhead(); });
    m_writer = std::thread([this] { writeQueued(); });
    m_diskWriter = std::thread([this] { startDiskWrites(); });
}

StreamPipeline::~StreamPipeline() {
    if (m_directNow)
        ::fcntl(m_output, F_SETFL, m_outputFlags);
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_reader.join();
    m_writer.join();
    m_diskWriter.join();
    ::explicit_bzero(m_buffers, m_buffersSize);
    ::munmap(m_buffers, m_buffersSize);
    for (Piece& piece : m_queued)
        ::explicit_bzero(piece.bytes.data(), size_t(piece.bytes.size()));
}

void StreamPipeline::fail(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_failure)
        m_failure = std::move(failure);
    m_changed.notify_all();
}

void StreamPipeline::throwIfFailed() {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

qint64 StreamPipeline::bytesRead() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_bytesRead;
}

void StreamPipeline::readAhead() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || m_failure || !m_free.empty(); });
        if (m_stopping || m_failure)
            return;
        const int index = m_free.back();
        m_free.pop_back();
        const qint64 left = m_inputLimit < 0 ? chunkSize : m_inputLimit - m_bytesRead;
        const qsizetype want = qsizetype(qMin<qint64>(left, chunkSize));
        guard.unlock();
        qsizetype got = 0;
        try {
            got = want > 0 ? SealingFiles::readFully(m_input, buffer(index), want, m_names.input) : 0;
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        guard.lock();
        if (got == 0) {
            m_free.push_back(index);
            m_inputEnded = true;
            m_changed.notify_all();
            return;
        }
        m_bytesRead += got;
        m_read.emplace_back(index, got);
        m_changed.notify_all();
        if (got < want) {
            m_inputEnded = true; // the end of the input came within this chunk
            return;
        }
    }
}

std::optional<StreamPipeline::Chunk> StreamPipeline::next() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || !m_read.empty() || m_inputEnded; });
    throwIfFailed();
    if (m_read.empty())
        return std::nullopt;
    const auto [index, size] = m_read.front();
    m_read.pop_front();
    return Chunk{buffer(index), size, index};
}

void StreamPipeline::write(const Chunk& chunk) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_queued.push_back(Piece{chunk.buffer, QByteArray(), chunk.size});
    }
    m_changed.notify_all();
}

void StreamPipeline::write(QByteArray bytes) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        const qsizetype size = bytes.size();
        m_queued.push_back(Piece{-1, std::move(bytes), size});
    }
    m_changed.notify_all();
}

void StreamPipeline::finish() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_failure || (m_queued.empty() && m_writing == 0); });
    throwIfFailed();
}

void StreamPipeline::writeQueued() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queued.empty(); });
        if (m_stopping)
            return;
        Piece piece = std::move(m_queued.front());
        m_queued.pop_front();
        ++m_writing;
        guard.unlock();
        const char* data = piece.buffer >= 0 ? buffer(piece.buffer) : piece.bytes.constData();
        try {
            if (!writeDirect(piece, data))
                writeAll(m_output, data, piece.size, m_names.output);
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
    }
}

// A whole chunk at a block boundary goes straight to the disk from its buffer (O_DIRECT), without the copy into the
// page cache; everything else, and every output that does not take it, is written through the page cache.
bool StreamPipeline::writeDirect(const Piece& piece, const char* data) {
    constexpr qint64 block = 4096;
    const qint64 offset = m_outputStart + m_written;
    if (!m_directWrites || piece.buffer < 0 || offset % block != 0 || piece.size % block != 0) {
        if (m_directNow) {
            ::fcntl(m_output, F_SETFL, m_outputFlags);
            m_directNow = false;
        }
        return false;
    }
    if (!m_directNow) {
        if (::fcntl(m_output, F_SETFL, m_outputFlags | O_DIRECT) != 0) {
            m_directWrites = false;
            return false;
        }
        m_directNow = true;
    }
    const ssize_t written = ::pwrite(m_output, data, size_t(piece.size), off_t(offset));
    if (written == piece.size) {
        ::lseek(m_output, off_t(offset + written), SEEK_SET);
        return true;
    }
    // A file system that refuses it, or a short write: the page cache does the rest.
    m_directWrites = false;
    ::fcntl(m_output, F_SETFL, m_outputFlags);
    m_directNow = false;
    if (written > 0) {
        ::lseek(m_output, off_t(offset + written), SEEK_SET);
        writeAll(m_output, data + written, piece.size - written, m_names.output);
        return true;
    }
    return false;
}

void StreamPipeline::startDiskWrites() {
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
        const bool started = ::sync_file_range(m_output, m_outputStart + from, upTo - from, SYNC_FILE_RANGE_WRITE) == 0;
        guard.lock();
        if (!started)
            m_diskWritesStarted = std::numeric_limits<qint64>::max() / 2;
    }
}
