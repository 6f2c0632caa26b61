#include "sealing/SealedContainer.h"

#include "base/SecureRandom.h"
#include "sealing/FileLockerService.h"
#include "sealing/SealingFiles.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include <sys/stat.h>

using namespace SealingFiles;

QString describe(AesGcmError error) {
    switch (error) {
    case AesGcmError::incorrectParameterSize:
        return QStringLiteral("The encrypted data is too short to be opened.");
    case AesGcmError::authenticationFailed:
        return QStringLiteral("The encrypted data could not be authenticated: the key is wrong or the file is "
                              "damaged.");
    case AesGcmError::cipherFailed:
        return QStringLiteral("The AES-GCM cipher failed.");
    }
    return {};
}

namespace SealedContainer {

namespace {

constexpr qsizetype chunkSize = 1 << 20;
const QString containerName = QStringLiteral("the container");
const QString itemName = QStringLiteral("the item");

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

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

// Bytes (a key, plaintext) that are wiped when they go, on every way out.
class WipedBytes {
public:
    explicit WipedBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~WipedBytes() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    QByteArray& bytes() { return m_bytes; }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_bytes.constData()); }

private:
    QByteArray m_bytes;
};

CipherContext newContext(bool encrypt, const WipedBytes& key, const QByteArray& nonce) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        throwCipherFailure();
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    const int ok = encrypt ? EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv)
                           : EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv);
    if (ok != 1)
        throwCipherFailure();
    return context;
}

// Runs the first `size` bytes of `input` through the cipher (either way) into the writer's next buffer.
void cipherChunk(EVP_CIPHER_CTX* context, const QByteArray& input, qsizetype size, ChunkWriter& writer) {
    auto* output = reinterpret_cast<unsigned char*>(writer.next());
    int produced = 0;
    if (EVP_CipherUpdate(context, output, &produced, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(size)) != 1)
        throwCipherFailure();
    writer.push(produced);
}

} // namespace

QString makePassphrase() {
    return QString::fromLatin1(secureRandomBytes(32).toBase64());
}

QByteArray deriveKey(const QString& passphrase, const QByteArray& salt) {
    const QByteArray password = passphrase.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), derivationRounds,
                          EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        throw fileLockerFailure(FileLockerError::keyDerivationFailed);
    return key;
}

qint64 seal(int input, int output, std::uint8_t kind, const QUuid& id, const QString& passphrase) {
    const QByteArray salt = secureRandomBytes(saltSize);
    const WipedBytes key(deriveKey(passphrase, salt));
    const QByteArray nonce = secureRandomBytes(nonceSize);
    const CipherContext context = newContext(true, key, nonce);

    ChunkWriter writer(output, containerName);
    const QByteArray head = FileLockerService::magicV2 + char(kind) + id.toRfc4122() + salt + nonce;
    std::memcpy(writer.next(), head.constData(), size_t(head.size()));
    writer.push(head.size());

    WipedBytes buffer(QByteArray(chunkSize, Qt::Uninitialized));
    QByteArray& plain = buffer.bytes();
    qint64 total = 0;
    for (;;) {
        const qsizetype got = readFully(input, plain.data(), chunkSize, itemName);
        if (got == 0)
            break;
        cipherChunk(context.get(), plain, got, writer);
        total += got;
    }
    auto* last = reinterpret_cast<unsigned char*>(writer.next());
    int produced = 0;
    if (EVP_EncryptFinal_ex(context.get(), last, &produced) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), last + produced) != 1)
        throwCipherFailure();
    writer.push(produced + tagSize);
    writer.finish();
    return total;
}

std::uint8_t open(int container, int output, const QString& passphrase) {
    struct stat info;
    if (::fstat(container, &info) != 0)
        throw systemFailure(QStringLiteral("Could not read the container"), errno);
    const qint64 size = info.st_size;
    if (size < 6)
        throw fileLockerFailure(FileLockerError::invalidContainer);

    QByteArray header(v2HeaderSize, Qt::Uninitialized);
    const qsizetype got = readFully(container, header.data(), qMin<qint64>(size, v2HeaderSize), containerName);
    const QByteArray magic = header.left(4);
    const qsizetype headerSize = magic == FileLockerService::magicV2   ? v2HeaderSize
                                 : magic == FileLockerService::magicV1 ? v1HeaderSize
                                                                       : 0;
    if (headerSize == 0 || got < qMin<qint64>(size, v2HeaderSize))
        throw fileLockerFailure(FileLockerError::invalidContainer);
    const auto kind = std::uint8_t(header.at(4));
    if (size <= headerSize + saltSize)
        throw fileLockerFailure(FileLockerError::invalidContainer);

    // The salt follows the header; a legacy header is shorter than what was read, so re-read from there.
    if (::lseek(container, headerSize, SEEK_SET) != headerSize)
        throw systemFailure(QStringLiteral("Could not read the container"), errno);
    QByteArray salt(saltSize, Qt::Uninitialized);
    if (readFully(container, salt.data(), saltSize, containerName) != saltSize)
        throw fileLockerFailure(FileLockerError::invalidContainer);
    const WipedBytes key(deriveKey(passphrase, salt));

    const qint64 boxSize = size - headerSize - saltSize;
    if (boxSize < nonceSize + tagSize)
        throw AesGcmFailure(AesGcmError::incorrectParameterSize);
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    if (readFully(container, nonce.data(), nonceSize, containerName) != nonceSize)
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    const CipherContext context = newContext(false, key, nonce);

    ChunkWriter writer(output, itemName);
    QByteArray cipher(chunkSize, Qt::Uninitialized);
    qint64 left = boxSize - nonceSize - tagSize;
    while (left > 0) {
        const qsizetype want = qsizetype(qMin<qint64>(left, chunkSize));
        // A container that shrinks while it is read cannot be authenticated.
        if (readFully(container, cipher.data(), want, containerName) != want)
            throw AesGcmFailure(AesGcmError::authenticationFailed);
        cipherChunk(context.get(), cipher, want, writer);
        left -= want;
    }
    QByteArray tag(tagSize, Qt::Uninitialized);
    if (readFully(container, tag.data(), tagSize, containerName) != tagSize)
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1)
        throwCipherFailure();
    auto* last = reinterpret_cast<unsigned char*>(writer.next());
    int produced = 0;
    if (EVP_DecryptFinal_ex(context.get(), last, &produced) != 1) {
        ERR_clear_error();
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    }
    writer.push(produced);
    writer.finish();
    return kind;
}

} // namespace SealedContainer
