#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Moves a stream from one descriptor to another in chunks that the caller transforms in place (the cipher), with
// the writing overlapping: the caller's thread reads a chunk and transforms it while it is still in that core's
// cache, a thread writes, and one more starts the disk writes as the output grows so that the final flush finds
// little left. Memory stays at a few chunks whatever the size of the stream; every buffer is wiped when the
// pipeline goes.
class StreamPipeline {
public:
    static constexpr qsizetype chunkSize = 1 << 20;

    // How failures name the two sides: "Could not read <input>", "Could not write <output>".
    struct Names {
        QString input;
        QString output;
    };

    struct Chunk {
        char* data = nullptr;
        qsizetype size = 0;
        int buffer = -1;
    };

    // Reads at most `inputLimit` bytes of the input from its current position (all of it when negative) and writes
    // from the output's current position on, leaving it at the end of what was written.
    StreamPipeline(int input, int output, Names names, qint64 inputLimit = -1);
    ~StreamPipeline(); // stops without waiting for what is queued
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;

    // Reads the next chunk of input (waiting for a free buffer), never empty; none at the end of the input. Throws
    // the first failure.
    std::optional<Chunk> next();
    // Queues the chunk of the last next() for writing, with its first `size` bytes.
    void write(const Chunk& chunk);
    // Queues a few bytes (a header, a tag) in order with the chunks.
    void write(QByteArray bytes);
    // Waits until everything queued is written. Throws the first failure.
    void finish();
    // Bytes read from the input so far.
    qint64 bytesRead() const;

private:
    struct Piece {
        int buffer = -1; // a chunk buffer, or
        QByteArray bytes;
        qsizetype size = 0;
        qint64 offset = 0; // in the output
    };

    char* buffer(int index) const { return m_buffers + size_t(index) * size_t(chunkSize); }
    void queue(Piece piece);
    void writePiece(const Piece& piece);
    void writeQueued();
    void startDiskWrites();
    qint64 diskWritesReady() const; // the end of the whole pages written
    void notifyAll();
    void fail(std::exception_ptr failure);
    void throwIfFailed();

    int m_input;
    int m_output;
    Names m_names;
    qint64 m_inputLimit;
    qint64 m_outputStart = 0;

    char* m_buffers = nullptr; // the chunk buffers, one mapping of their own: the plaintext stays out of the heap,
                               // and the memory goes back to the system at the end
    size_t m_buffersSize = 0;
    mutable std::mutex m_lock;               // guards everything below
    std::condition_variable m_changed;       // a buffer is free or a piece written, or it stops or failed
    std::condition_variable m_queuedChanged; // a piece to write
    std::condition_variable m_diskWritesDue; // enough written to start the disk writes of
    std::vector<int> m_free;
    std::deque<Piece> m_queued; // to write, in order
    bool m_inputEnded = false;
    qint64 m_bytesRead = 0;
    qint64 m_queuedBytes = 0;
    qint64 m_written = 0;
    qint64 m_diskWritesStarted = 0; // in the output, at a page boundary
    int m_writing = 0;              // pieces taken by the writer and not yet written
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_writer;
    std::thread m_diskWriter;
};
