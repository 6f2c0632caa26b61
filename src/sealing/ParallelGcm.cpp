#include "sealing/ParallelGcm.h"

#include "sealing/SealedContainer.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

namespace {

constexpr int blockSize = 16;
// The longest message GCM allows (2^32 - 2 counter blocks), as the one-pass cipher counts it.
constexpr std::uint64_t longestMessage = (std::uint64_t(1) << 36) - 32;
// The counter block the chunks' own hashes use. Their tags never leave this object.
constexpr unsigned char chunkHashNonce[12] = {};

[[noreturn]] void throwCipherFailure() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        throw AesGcmFailure(AesGcmError::cipherFailed);
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    throw AesGcmFailure(AesGcmError::cipherFailed,
                        describe(AesGcmError::cipherFailed) + QStringLiteral(" ") + QString::fromUtf8(text));
}

void check(int result) {
    if (result != 1)
        throwCipherFailure();
}

} // namespace

void ParallelGcm::ContextFree::operator()(evp_cipher_ctx_st* context) const {
    EVP_CIPHER_CTX_free(context);
}

ParallelGcm::ParallelGcm(Direction direction, const QByteArray& key, const QByteArray& nonce, int threads)
    : m_direction(direction) {
    if (key.size() != 32 || nonce.size() != int(sizeof m_nonce) || threads < 1)
        throw AesGcmFailure(AesGcmError::cipherFailed);
    std::memcpy(m_nonce, nonce.constData(), sizeof m_nonce);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());

    // The three single blocks of the construction: the hash key and the two tag masks.
    const Context single(EVP_CIPHER_CTX_new());
    if (!single)
        throwCipherFailure();
    check(EVP_EncryptInit_ex(single.get(), EVP_aes_256_ecb(), nullptr, keyBytes, nullptr));
    check(EVP_CIPHER_CTX_set_padding(single.get(), 0));
    unsigned char in[3 * blockSize] = {};
    std::memcpy(in + blockSize, m_nonce, sizeof m_nonce);
    in[2 * blockSize - 1] = 1;
    std::memcpy(in + 2 * blockSize, chunkHashNonce, sizeof chunkHashNonce);
    in[3 * blockSize - 1] = 1;
    unsigned char out[sizeof in];
    int produced = 0;
    check(EVP_EncryptUpdate(single.get(), out, &produced, in, int(sizeof in)));
    m_hashKey = fromBytes(out);
    m_firstCounterMask = fromBytes(out + blockSize);
    m_chunkTagMask = fromBytes(out + 2 * blockSize);
    OPENSSL_cleanse(out, sizeof out);

    m_contexts.resize(size_t(threads));
    for (Contexts& contexts : m_contexts) {
        contexts.counter.reset(EVP_CIPHER_CTX_new());
        contexts.hash.reset(EVP_CIPHER_CTX_new());
        if (!contexts.counter || !contexts.hash)
            throwCipherFailure();
        check(EVP_EncryptInit_ex(contexts.counter.get(), EVP_aes_256_ctr(), nullptr, keyBytes, nullptr));
        check(EVP_EncryptInit_ex(contexts.hash.get(), EVP_aes_256_gcm(), nullptr, keyBytes, chunkHashNonce));
    }
}

ParallelGcm::~ParallelGcm() {
    OPENSSL_cleanse(&m_hashKey, sizeof m_hashKey);
    OPENSSL_cleanse(&m_firstCounterMask, sizeof m_firstCounterMask);
    OPENSSL_cleanse(&m_chunkTagMask, sizeof m_chunkTagMask);
    OPENSSL_cleanse(&m_folded, sizeof m_folded);
    OPENSSL_cleanse(&m_power, sizeof m_power);
}

ParallelGcm::Element ParallelGcm::fromBytes(const unsigned char* bytes) {
    Element element;
    for (int i = 0; i < 8; ++i) {
        element.high = element.high << 8 | bytes[i];
        element.low = element.low << 8 | bytes[8 + i];
    }
    return element;
}

void ParallelGcm::toBytes(Element element, unsigned char* bytes) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(element.high);
        bytes[8 + i] = static_cast<unsigned char>(element.low);
        element.high >>= 8;
        element.low >>= 8;
    }
}

// The product in GF(2^128) with GCM's bit order and polynomial, without branches on the values.
ParallelGcm::Element ParallelGcm::multiply(Element x, Element y) {
    Element product;
    Element v = y;
    for (int i = 0; i < 128; ++i) {
        const std::uint64_t bit = (i < 64 ? x.high >> (63 - i) : x.low >> (127 - i)) & 1;
        product.high ^= v.high & (0 - bit);
        product.low ^= v.low & (0 - bit);
        const std::uint64_t carry = v.low & 1;
        v.low = v.low >> 1 | v.high << 63;
        v.high = v.high >> 1 ^ (0xe100000000000000ULL & (0 - carry));
    }
    return product;
}

// Chunks come in one size but the last, so the power of the last exponent is kept.
ParallelGcm::Element ParallelGcm::hashKeyPower(std::uint64_t exponent) {
    if (exponent == m_powerExponent && exponent != 0)
        return m_power;
    Element result{std::uint64_t(1) << 63, 0}; // one
    Element square = m_hashKey;
    for (std::uint64_t e = exponent; e != 0; e >>= 1) {
        if (e & 1)
            result = multiply(result, square);
        square = multiply(square, square);
    }
    m_powerExponent = exponent;
    m_power = result;
    return result;
}

void ParallelGcm::cipherCounter(const Contexts& contexts, unsigned char* data, qsizetype size, qint64 offset) const {
    // The counter's low 32 bits never wrap below the longest message, so the library's 128-bit counter matches
    // GCM's 32-bit one; the message's first block takes the second counter value after the nonce's.
    unsigned char counter[blockSize];
    std::memcpy(counter, m_nonce, sizeof m_nonce);
    const auto value = std::uint32_t(std::uint64_t(offset) / blockSize + 2);
    for (int i = 0; i < 4; ++i)
        counter[12 + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    int produced = 0;
    check(EVP_EncryptInit_ex(contexts.counter.get(), nullptr, nullptr, nullptr, counter));
    check(EVP_EncryptUpdate(contexts.counter.get(), data, &produced, data, int(size)));
    if (produced != size)
        throw AesGcmFailure(AesGcmError::cipherFailed);
}

// The chunk's GHASH times the hash key, from the tag of a GCM message with the chunk as its only additional data:
// that tag is the counter mask over (GHASH(chunk) xor the length block) times the hash key.
ParallelGcm::Element ParallelGcm::hashChunk(const Contexts& contexts, const unsigned char* data, qsizetype size) const {
    int produced = 0;
    unsigned char tag[blockSize];
    check(EVP_EncryptInit_ex(contexts.hash.get(), nullptr, nullptr, nullptr, chunkHashNonce));
    check(EVP_EncryptUpdate(contexts.hash.get(), nullptr, &produced, data, int(size)));
    check(EVP_EncryptFinal_ex(contexts.hash.get(), tag, &produced));
    check(EVP_CIPHER_CTX_ctrl(contexts.hash.get(), EVP_CTRL_GCM_GET_TAG, blockSize, tag));
    const Element masked = fromBytes(tag);
    OPENSSL_cleanse(tag, sizeof tag);
    const Element length = multiply(Element{std::uint64_t(size) * 8, 0}, m_hashKey);
    return Element{masked.high ^ m_chunkTagMask.high ^ length.high, masked.low ^ m_chunkTagMask.low ^ length.low};
}

void ParallelGcm::cipher(char* data, qsizetype size, qint64 offset, int thread, ChunkHash& hash) const {
    if (thread < 0 || size_t(thread) >= m_contexts.size() || size < 0 || size > INT_MAX || offset < 0 ||
        offset % blockSize != 0 || std::uint64_t(offset) + std::uint64_t(size) > longestMessage)
        throw AesGcmFailure(AesGcmError::cipherFailed);
    const Contexts& contexts = m_contexts[size_t(thread)];
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    // GHASH runs over the ciphertext: after the cipher when encrypting, before it when decrypting.
    Element element;
    if (m_direction == Direction::encrypt) {
        cipherCounter(contexts, bytes, size, offset);
        element = hashChunk(contexts, bytes, size);
    } else {
        element = hashChunk(contexts, bytes, size);
        cipherCounter(contexts, bytes, size, offset);
    }
    toBytes(element, hash.data());
}

void ParallelGcm::add(const ChunkHash& hash, qsizetype size, qint64 offset) {
    if (size <= 0)
        return;
    if (m_ended || std::uint64_t(offset) != m_bytes)
        throw AesGcmFailure(AesGcmError::cipherFailed);
    const Element shifted = multiply(m_folded, hashKeyPower((std::uint64_t(size) + blockSize - 1) / blockSize));
    const Element element = fromBytes(hash.data());
    m_folded = Element{shifted.high ^ element.high, shifted.low ^ element.low};
    m_bytes += std::uint64_t(size);
    m_ended = size % blockSize != 0;
}

QByteArray ParallelGcm::tag() const {
    const Element length = multiply(Element{0, m_bytes * 8}, m_hashKey);
    const Element tag{m_firstCounterMask.high ^ m_folded.high ^ length.high,
                      m_firstCounterMask.low ^ m_folded.low ^ length.low};
    QByteArray bytes(blockSize, Qt::Uninitialized);
    toBytes(tag, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

bool ParallelGcm::verify(const QByteArray& tag) const {
    const QByteArray expected = this->tag();
    return tag.size() == expected.size() &&
           CRYPTO_memcmp(tag.constData(), expected.constData(), size_t(tag.size())) == 0;
}
