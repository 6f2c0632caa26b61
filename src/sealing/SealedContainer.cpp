#include "sealing/SealedContainer.h"

#include "base/SecretMemory.h"
#include "base/SecureRandom.h"
#include "sealing/FileLockerService.h"
#include "sealing/ParallelGcm.h"
#include "sealing/SealingFiles.h"
#include "sealing/StreamPipeline.h"

#include <QThread>

#include <openssl/crypto.h>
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

// Bytes (a key) that are wiped when they go, on every way out.
class WipedBytes {
public:
    explicit WipedBytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~WipedBytes() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Ciphers and writes everything the pipeline reads, after what it has written so far.
void cipherAll(StreamPipeline& pipeline, ParallelGcm& cipher, int threads) {
    pipeline.run(
        threads,
        [&cipher](StreamPipeline::Chunk& chunk, int worker) {
            cipher.cipher(chunk.data, chunk.size, chunk.offset, worker, chunk.note);
        },
        [&cipher](const StreamPipeline::Chunk& chunk) { cipher.add(chunk.note, chunk.size, chunk.offset); });
}

int cipherThreads() {
    return qBound(1, QThread::idealThreadCount(), 4);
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
    // Reading starts while the key is derived.
    StreamPipeline pipeline(input, output, {names.input, names.output}, -1, observe);
    const WipedBytes key(deriveKey(passphrase, salt));
    const int threads = cipherThreads();
    ParallelGcm cipher(ParallelGcm::Direction::encrypt, key.bytes(), nonce, threads);
    pipeline.write(FileLockerService::magicV2 + char(kind) + id.toRfc4122() + salt + nonce);
    cipherAll(pipeline, cipher, threads);
    pipeline.write(cipher.tag());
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
    const int threads = cipherThreads();
    ParallelGcm cipher(ParallelGcm::Direction::decrypt, key.bytes(), nonce, threads);
    cipherAll(pipeline, cipher, threads);
    // A container that shrinks while it is read cannot be authenticated.
    if (pipeline.bytesRead() != cipherSize || !cipher.verify(tag))
        throw AesGcmFailure(AesGcmError::authenticationFailed);
    return kind;
}

} // namespace SealedContainer
