#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct evp_cipher_ctx_st;

// AES-256-GCM with a 96-bit nonce and no additional data, over a stream whose chunks may be ciphered on several
// threads at once: each chunk runs the counter mode from its own first counter block, and its GHASH, taken alone,
// is then folded into the message's, in order, with a power of the hash key. Bytes and tag are those of the
// one-pass cipher.
class ParallelGcm {
public:
    enum class Direction { encrypt, decrypt };
    using ChunkHash = std::array<unsigned char, 16>;

    // Contexts for `threads` threads. Throws AesGcmFailure (cipherFailed) when the library fails.
    ParallelGcm(Direction direction, const QByteArray& key, const QByteArray& nonce, int threads);
    ~ParallelGcm();
    ParallelGcm(const ParallelGcm&) = delete;
    ParallelGcm& operator=(const ParallelGcm&) = delete;

    // Ciphers in place the chunk at `offset` in the message (a whole number of blocks), on the contexts of
    // `thread`, and gives the part of its GHASH that add() takes. Threads with different numbers may call this at
    // the same time. Throws AesGcmFailure (cipherFailed), also beyond the longest message GCM allows.
    void cipher(char* data, qsizetype size, qint64 offset, int thread, ChunkHash& hash) const;
    // Takes a ciphered chunk's hash into the message's; called for every chunk, in the order of the message.
    // Throws AesGcmFailure (cipherFailed) for a chunk out of order.
    void add(const ChunkHash& hash, qsizetype size, qint64 offset);
    // The tag of everything added (when encrypting).
    QByteArray tag() const;
    // Whether `tag` is the tag of everything added, compared in constant time (when decrypting).
    bool verify(const QByteArray& tag) const;

private:
    // A field element of GHASH: the block's first eight bytes, big-endian, in `high`.
    struct Element {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
    };
    struct ContextFree {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    using Context = std::unique_ptr<evp_cipher_ctx_st, ContextFree>;
    struct Contexts {
        Context counter; // AES-256-CTR
        Context hash;    // AES-256-GCM, for the hash of a chunk as additional data
    };

    static Element multiply(Element x, Element y);
    static Element fromBytes(const unsigned char* bytes);
    static void toBytes(Element element, unsigned char* bytes);
    Element hashKeyPower(std::uint64_t exponent);
    void cipherCounter(const Contexts& contexts, unsigned char* data, qsizetype size, qint64 offset) const;
    Element hashChunk(const Contexts& contexts, const unsigned char* data, qsizetype size) const;

    Direction m_direction;
    unsigned char m_nonce[12] = {};
    Element m_hashKey;          // the cipher of the zero block
    Element m_firstCounterMask; // the cipher of the message's first counter block, over the tag
    Element m_chunkTagMask;     // the same for the counter block the chunks' hashes use
    Element m_folded;           // the GHASH of the message so far, times the hash key
    std::uint64_t m_bytes = 0;
    bool m_ended = false; // a chunk that was not a whole number of blocks was the last
    std::uint64_t m_powerExponent = 0;
    Element m_power; // the hash key to m_powerExponent
    std::vector<Contexts> m_contexts;
};
