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
constexpr int buffers = 16;
constexpr qint64 diskWriteStep = 8 << 20;
constexpr qint64 pageSize = 4096;
// Writes of a whole chunk let the page cache take folios as large as the chunk, which can cost more to get than
// the copy itself (measured: 1 MiB writes at 1 MiB boundaries copy at a fifth of the speed of 256 KiB ones).
constexpr qsizetype largestWrite = 256 << 10;
} // namespace

StreamPipeline::StreamPipeline(int input, int output, Names names, qint64 inputLimit, Observer observe)
    : m_input(input), m_output(output), m_names(std::move(names)), m_inputLimit(inputLimit),
      m_observe(std::move(observe)) {
    // Advisory, and meaningless for a pipe.
    ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t start = ::lseek(output, 0, SEEK_CUR);
    m_outputStart = start < 0 ? 0 : start;
    m_written = m_outputStart;
    m_diskWritesStarted = m_outputStart / pageSize * pageSize;
    m_buffersSize = size_t(buffers) * size_t(chunkSize);
    void* mapping = ::mmap(nullptr, m_buffersSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw systemFailure(QStringLiteral("Could not set aside memory for %1").arg(m_names.output), errno);
    m_buffers = static_cast<char*>(mapping);
    for (int i = 0; i < buffers; ++i)
        m_free.push_back(i);
    try {
        m_reader = std::thread([this] { readAhead(); });
        m_diskWriter = std::thread([this] { startDiskWrites(); });
    } catch (...) {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            stopAll();
        }
        if (m_reader.joinable())
            m_reader.join();
        ::munmap(m_buffers, m_buffersSize);
        throw;
    }
}

StreamPipeline::~StreamPipeline() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        stopAll();
    }
    m_reader.join();
    m_diskWriter.join();
    ::lseek(m_output, off_t(m_written), SEEK_SET);
    ::explicit_bzero(m_buffers, m_buffersSize);
    ::munmap(m_buffers, m_buffersSize);
}

void StreamPipeline::stopAll() {
    m_bufferFreed.notify_all();
    m_chunkRead.notify_all();
    m_nextDone.notify_all();
    m_diskWritesDue.notify_one();
}

void StreamPipeline::fail(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_failure)
        m_failure = std::move(failure);
    stopAll();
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
    while (!m_inputEnded) {
        m_bufferFreed.wait(guard, [this] { return m_stopping || m_failure || !m_free.empty(); });
        if (m_stopping || m_failure)
            return;
        const int index = m_free.back();
        m_free.pop_back();
        const qint64 offset = m_bytesRead;
        const qint64 left = m_inputLimit < 0 ? chunkSize : m_inputLimit - offset;
        const qsizetype want = qsizetype(qMin<qint64>(left, chunkSize));
        guard.unlock();
        qsizetype got = 0;
        try {
            got = want > 0 ? SealingFiles::readFully(m_input, buffer(index), want, m_names.input) : 0;
            if (got > 0 && m_observe)
                m_observe(buffer(index), got);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        guard.lock();
        m_bytesRead += got;
        if (got < want || want == 0)
            m_inputEnded = true;
        if (got > 0) {
            m_read.push_back(Chunk{buffer(index), got, offset, {}, index});
            m_chunkRead.notify_one();
        } else {
            m_free.push_back(index);
        }
        if (m_inputEnded) {
            m_chunkRead.notify_all();
            m_nextDone.notify_all();
        }
    }
}

void StreamPipeline::transformChunks(const Transform& transform, int worker) {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_chunkRead.wait(guard, [this] { return m_failure || !m_read.empty() || m_inputEnded; });
        if (m_failure || m_read.empty())
            return;
        Chunk chunk = m_read.front();
        m_read.pop_front();
        guard.unlock();
        try {
            transform(chunk, worker);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        guard.lock();
        m_done.emplace(chunk.offset, chunk);
        if (chunk.offset == m_nextToWrite)
            m_nextDone.notify_one();
    }
}

void StreamPipeline::writeAt(const char* data, qsizetype size, qint64 offset) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t written =
            ::pwrite(m_output, data + done, size_t(qMin(size - done, largestWrite)), off_t(offset + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(QStringLiteral("Could not write %1").arg(m_names.output), errno);
        }
        done += written;
    }
}

void StreamPipeline::writeInOrder(const InOrder& inOrder) {
    std::unique_lock<std::mutex> guard(m_lock);
    const auto allWritten = [this] { return m_inputEnded && m_nextToWrite == m_bytesRead; };
    std::vector<Chunk> chunks;
    for (;;) {
        m_nextDone.wait(guard, [&] {
            return m_failure || allWritten() || (!m_done.empty() && m_done.begin()->first == m_nextToWrite);
        });
        if (m_failure || allWritten())
            return;
        // Every chunk that is next in order at once, so that the lock is taken once for all of them.
        chunks.clear();
        for (qint64 next = m_nextToWrite; !m_done.empty() && m_done.begin()->first == next;) {
            chunks.push_back(m_done.begin()->second);
            next += chunks.back().size;
            m_done.erase(m_done.begin());
        }
        guard.unlock();
        try {
            for (const Chunk& chunk : chunks) {
                if (inOrder)
                    inOrder(chunk);
                writeAt(chunk.data, chunk.size, m_chunksStart + chunk.offset);
            }
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        guard.lock();
        for (const Chunk& chunk : chunks) {
            m_nextToWrite += chunk.size;
            m_free.push_back(chunk.buffer);
        }
        m_written = m_chunksStart + m_nextToWrite;
        m_bufferFreed.notify_one();
        if (diskWritesReady() - m_diskWritesStarted >= diskWriteStep)
            m_diskWritesDue.notify_one();
    }
}

void StreamPipeline::write(const QByteArray& bytes) {
    qint64 at = 0;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        throwIfFailed();
        at = m_written;
    }
    writeAt(bytes.constData(), bytes.size(), at);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_written = at + bytes.size();
}

void StreamPipeline::run(int workers, const Transform& transform, const InOrder& inOrder) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        throwIfFailed();
        m_chunksStart = m_written;
    }
    // The caller's thread is the first worker.
    std::vector<std::thread> threads;
    try {
        threads.emplace_back([this, &inOrder] { writeInOrder(inOrder); });
        for (int worker = 1; worker < workers; ++worker)
            threads.emplace_back([this, &transform, worker] { transformChunks(transform, worker); });
    } catch (...) {
        fail(std::current_exception()); // the threads started end at once
    }
    transformChunks(transform, 0);
    for (std::thread& thread : threads)
        thread.join();
    const std::lock_guard<std::mutex> guard(m_lock);
    throwIfFailed();
}

qint64 StreamPipeline::diskWritesReady() const {
    return m_written / pageSize * pageSize;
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
