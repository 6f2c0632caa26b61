#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Moves a stream from one descriptor to another in chunks that are transformed in place (the cipher) on the way,
// every step overlapping the others: a thread reads ahead, a few threads transform chunks side by side, a thread
// writes them in their order and one more starts the disk writes as the output grows, so that the final flush finds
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
        qint64 offset = 0;                    // in the input, from where reading started
        std::array<unsigned char, 16> note{}; // what the transform leaves for the step in order
        int buffer = -1;
    };
    // Sees every chunk as read, in order, on the reading thread.
    using Observer = std::function<void(const char* data, qsizetype size)>;
    // Transforms a chunk in place on one of `workers` threads (`worker` tells which), in any order.
    using Transform = std::function<void(Chunk& chunk, int worker)>;
    // Sees every transformed chunk in order, just before it is written.
    using InOrder = std::function<void(const Chunk& chunk)>;

    // Starts reading at most `inputLimit` bytes of the input from its current position (all of it when negative).
    // Output goes from the output's current position on, which is left at the end of what was written.
    StreamPipeline(int input, int output, Names names, qint64 inputLimit = -1, Observer observe = {});
    ~StreamPipeline(); // stops without waiting for the rest
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;

    // Writes a few bytes (a header, a tag) at once, after everything written so far.
    void write(const QByteArray& bytes);
    // Transforms and writes the whole input after what was written so far, and waits until it is written (not
    // flushed). Every chunk but the last is `chunkSize` long. Throws the first failure of any step.
    void run(int workers, const Transform& transform, const InOrder& inOrder);
    // Bytes read from the input so far.
    qint64 bytesRead() const;

private:
    char* buffer(int index) const { return m_buffers + size_t(index) * size_t(chunkSize); }
    void readAhead();
    void transformChunks(const Transform& transform, int worker);
    void writeInOrder(const InOrder& inOrder);
    void writeAt(const char* data, qsizetype size, qint64 offset);
    void startDiskWrites();
    qint64 diskWritesReady() const; // the end of the whole pages written
    void stopAll();                 // under the lock
    void fail(std::exception_ptr failure);
    void throwIfFailed();

    int m_input;
    int m_output;
    Names m_names;
    qint64 m_inputLimit;
    Observer m_observe;
    qint64 m_outputStart = 0;
    qint64 m_chunksStart = 0; // where in the output the first chunk goes

    char* m_buffers = nullptr; // the chunk buffers, one mapping of their own: the plaintext stays out of the heap,
                               // and the memory goes back to the system at the end
    size_t m_buffersSize = 0;
    mutable std::mutex m_lock;               // guards everything below
    std::condition_variable m_bufferFreed;   // or it stops or failed
    std::condition_variable m_chunkRead;     // or the input ended, or it failed
    std::condition_variable m_nextDone;      // the next chunk to write is transformed, or it ended or failed
    std::condition_variable m_diskWritesDue; // enough written to start the disk writes of, or it stops
    std::vector<int> m_free;
    std::deque<Chunk> m_read;       // read and not yet transformed, in order
    std::map<qint64, Chunk> m_done; // transformed and not yet written, by offset
    bool m_inputEnded = false;
    qint64 m_bytesRead = 0;
    qint64 m_nextToWrite = 0;       // input offset of the next chunk to write
    qint64 m_written = 0;           // in the output, from its start: everything before is written
    qint64 m_diskWritesStarted = 0; // in the output, at a page boundary
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_reader;
    std::thread m_diskWriter;
};
