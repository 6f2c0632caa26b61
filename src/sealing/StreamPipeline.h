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
// the three steps overlapping: a thread reads ahead, the caller's thread transforms, a thread writes, and one more
// starts the disk writes as the output grows so that the final flush finds little left. Memory stays at a few
// chunks whatever the size of the stream; every buffer is wiped when the pipeline goes.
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
    // from the output's current position on, leaving it at the end of what was written. With `bypassPageCache`,
    // whole chunks at block boundaries go straight from their buffers to the disk (O_DIRECT, two writes at a time)
    // where the file system takes that: for an output that is not read again soon.
    StreamPipeline(int input, int output, Names names, qint64 inputLimit = -1, bool bypassPageCache = false);
    ~StreamPipeline(); // stops without waiting for what is queued
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;

    // The next chunk of input, never empty; none at the end of the input. Throws the first failure.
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
    void readAhead();
    void writeQueued();
    void startDiskWrites();
    void fail(std::exception_ptr failure);
    void throwIfFailed();

    int m_input;
    int m_output;
    Names m_names;
    qint64 m_inputLimit;
    qint64 m_outputStart = 0;
    int m_directOutput = -1; // the output opened again with O_DIRECT, or -1

    char* m_buffers = nullptr; // the chunk buffers, one mapping of their own: the plaintext stays out of the heap,
                               // and the memory goes back to the system at the end
    size_t m_buffersSize = 0;
    mutable std::mutex m_lock; // guards everything below
    std::condition_variable m_changed;
    std::vector<int> m_free;
    std::deque<std::pair<int, qsizetype>> m_read; // filled buffers, in order
    std::deque<Piece> m_queued;                   // to write, in order
    bool m_inputEnded = false;
    qint64 m_bytesRead = 0;
    qint64 m_queuedBytes = 0;
    qint64 m_written = 0;
    qint64 m_diskWritesStarted = 0;
    int m_writing = 0; // pieces taken by a writer and not yet written
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_reader;
    std::vector<std::thread> m_writers;
    std::thread m_diskWriter;
};
