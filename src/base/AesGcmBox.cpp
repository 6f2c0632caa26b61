#include "base/AesGcmBox.h"

#include "base/Failure.h"
#include "base/SecureRandom.h"

#include <openssl/evp.h>

#include <memory>

namespace AesGcmBox {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw Failure(QStringLiteral("The encryption library could not allocate a cipher context."));
    return context;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

QByteArray seal(const QByteArray& plaintext, const QByteArray& key) {
    if (key.size() != keySize)
        throw Failure(QStringLiteral("The encryption key has the wrong size."));
    const QByteArray nonce = secureRandomBytes(nonceSize);
    QByteArray box(nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), box.begin());

    CipherContext context = newContext();
    unsigned char* out = bytes(box) + nonceSize;
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
        EVP_EncryptUpdate(context.get(), out, &written, bytes(plaintext), int(plaintext.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + written + finalWritten) == 1;
    if (!ok || written + finalWritten != plaintext.size())
        throw Failure(QStringLiteral("The data could not be encrypted."));
    return box;
}

std::optional<QByteArray> open(const QByteArray& box, const QByteArray& key) {
    if (key.size() != keySize || box.size() < nonceSize + tagSize)
        return std::nullopt;
    const qsizetype cipherSize = box.size() - nonceSize - tagSize;
    QByteArray plaintext(cipherSize, Qt::Uninitialized);
    QByteArray tag = box.right(tagSize);

    CipherContext context = newContext();
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(box)) == 1 &&
        EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, bytes(box) + nonceSize, int(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) == 1;
    if (!ok || written + finalWritten != cipherSize)
        return std::nullopt;
    return plaintext;
}

} // namespace AesGcmBox
