#include "sealing/SealedContainer.h"

#include "base/SecretMemory.h"
#include "base/SecureRandom.h"
#include "sealing/FileLockerService.h"
#include "sealing/SealingFiles.h"
#include "sealing/StreamPipeline.h"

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

// Bytes (a key) that are wiped when they go, on every way out.
class WipedBytes {
public:
    explicit WipedBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~WipedBytes() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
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

// Runs a chunk through the cipher (either way) in place: GCM's output is as long as its input.
void cipherInPlace(EVP_CIPHER_CTX* context, const StreamPipeline::Chunk& chunk) {
    auto* bytes = reinterpret_cast<unsigned char*>(chunk.data);
    int produced = 0;
    if (EVP_CipherUpdate(context, bytes, &produced, bytes, int(chunk.size)) != 1 || produced != chunk.size)
        throwCipherFailure();
}

// Reads exactly `size` bytes at `offset`; false when the file ends first.
bool readAt(int fd, char* buffer, qsizetype size, qint64 offset, const QString& what) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(QStringLiteral("Could not read %1").arg(what), errno);
        }
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

QString makePassphrase() {
    QByteArray random = secureRandomBytes(32);
    QByteArray text = random.toBase64();
    SecretMemory::wipe(random);
    QString passphrase = QString::fromLatin1(text);
    SecretMemory::wipe(text);
    return passphrase;
}

QByteArray deriveKey(const QString& passphrase, const QByteArray& salt) {
    QByteArray password = passphrase.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), derivationRounds,
                          EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    SecretMemory::wipe(password);
    if (ok != 1)
        throw fileLockerFailure(FileLockerError::keyDerivationFailed);
    return key;
}

qint64 seal(int input, int output, std::uint8_t kind, const QUuid& id, const QString& passphrase,
            const StreamNames& names, const PlaintextObserver& observe) {
    const QByteArray salt = secureRandomBytes(saltSize);
    const QByteArray nonce = secureRandomBytes(nonceSize);
    StreamPipeline pipeline(input, output, {names.input, names.output});
    const WipedBytes key(deriveKey(passphrase, salt));
    const CipherContext context = newContext(true, key, nonce);
    pipeline.write(FileLockerService::magicV2 + char(kind) + id.toRfc4122() + salt + nonce);
    while (const std::optional<StreamPipeline::Chunk> chunk = pipeline.next()) {
        if (observe)
            observe(chunk->data, chunk->size);
        cipherInPlace(context.get(), *chunk);
        pipeline.write(*chunk);
    }
    QByteArray tail(int(tagSize) + 32, Qt::Uninitialized);
    auto* last = reinterpret_cast<unsigned char*>(tail.data());
    int produced = 0;
    if (EVP_EncryptFinal_ex(context.get(), last, &produced) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), last + produced) != 1)
        throwCipherFailure();
    tail.truncate(produced + tagSize);
    pipeline.write(tail);
    pipeline.finish();
    return pipeline.bytesRead();
}

std::uint8_t open(int container, int output, const QString& passphrase, const StreamNames& names) {
    struct stat info;
    if (::fstat(container, &info) != 0)
        throw systemFailure(QStringLiteral("Could not read %1").arg(names.input), errno);
    const qint64 size = info.st_size;
    if (size < 6)
        throw fileLockerFailure(FileLockerError::invalidContainer);

    QByteArray header(v2HeaderSize, '\0');
    readAt(container, header.data(), qMin<qint64>(size, v2HeaderSize), 0, names.input);
    const QByteArray magic = header.left(4);
    const qsizetype headerSize = magic == FileLockerService::magicV2   ? v2HeaderSize
                                 : magic == FileLockerService::magicV1 ? v1HeaderSize
                                                                       : 0;
    if (headerSize == 0 || (magic == FileLockerService::magicV2 && size < v2HeaderSize))
        throw fileLockerFailure(FileLockerError::invalidContainer);
    const auto kind = std::uint8_t(header.at(4));
    if (size <= headerSize + saltSize)
        throw fileLockerFailure(FileLockerError::invalidContainer);

    QByteArray salt(saltSize, Qt::Uninitialized);
    if (!readAt(container, salt.data(), saltSize, headerSize, names.input))
        throw fileLockerFailure(FileLockerError::invalidContainer);
    const qint64 boxSize = size - headerSize - saltSize;
    if (boxSize < nonceSize + tagSize)
        throw AesGcmFailure(AesGcmError::incorrectParameterSize);
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    const qint64 cipherStart = headerSize + saltSize + nonceSize;
    const qint64 cipherSize = boxSize - nonceSize - tagSize;
    if (!readAt(container, nonce.data(), nonceSize, headerSize + saltSize, names.input) ||
        !readAt(container, tag.data(), tagSize, cipherStart + cipherSize, names.input))
        throw AesGcmFailure(AesGcmError::authenticationFailed);

    if (::lseek(container, cipherStart, SEEK_SET) != cipherStart)
        throw systemFailure(QStringLiteral("Could not read %1").arg(names.input), errno);
    StreamPipeline pipeline(container, output, {names.input, names.output}, cipherSize);
    const WipedBytes key(deriveKey(passphrase, salt));
    const CipherContext context = newContext(false, key, nonce);
    while (const std::optional<StreamPipeline::Chunk> chunk = pipeline.next()) {
        cipherInPlace(context.get(), *chunk);
        pipeline.write(*chunk);
    }
    // A container that shrinks while it is read cannot be authenticated.
    if (pipeline.bytesRead() != cipherSize)
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1)
        throwCipherFailure();
    unsigned char last[32];
    int produced = 0;
    if (EVP_DecryptFinal_ex(context.get(), last, &produced) != 1) {
        ERR_clear_error();
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    }
    pipeline.finish();
    return kind;
}

} // namespace SealedContainer
