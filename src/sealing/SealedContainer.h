#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

// Errors of the AES-GCM cipher, passed through the sealing service unchanged.
enum class AesGcmError {
    incorrectParameterSize, // a box shorter than nonce and tag
    authenticationFailed,   // wrong passphrase, or a changed salt, nonce, ciphertext or tag
    cipherFailed,           // any other failure of the library (+ its text)
};
QString describe(AesGcmError error);
using AesGcmFailure = CodedFailure<AesGcmError>;

// The ".qkeep" container, streamed in both directions with bounded memory whatever the item's size:
//   "QKP2" | kind (1) | item id (16) | salt (32) | nonce (12) | ciphertext | tag (16)
// and the legacy, read-only "QKP1" | kind (1) | salt (32) | nonce | ciphertext | tag. The key is
// PBKDF2-HMAC-SHA256 (150000 rounds) of the item's passphrase over the salt; the header is not authenticated.
namespace SealedContainer {

enum Kind : std::uint8_t { fileKind = 1, zipFolderKind = 2, tarFolderKind = 3 };

inline constexpr qsizetype v1HeaderSize = 5;
inline constexpr qsizetype v2HeaderSize = 21;
inline constexpr int saltSize = 32;
inline constexpr int nonceSize = 12;
inline constexpr qsizetype tagSize = 16;
inline constexpr int derivationRounds = 150000;

// A new item passphrase: 32 random bytes in standard Base64 (44 characters).
QString makePassphrase();

// The 32-byte key for `passphrase` (its UTF-8 bytes) and `salt`. Throws FileLockerError::keyDerivationFailed.
QByteArray deriveKey(const QString& passphrase, const QByteArray& salt);

// How failures name the two sides, as phrases: "Could not write the container “/home/ann/a.pdf.qkeep”".
struct StreamNames {
    QString input = QStringLiteral("the item");
    QString output = QStringLiteral("the container");
};

// Sees every chunk of plaintext on its way into the cipher.
using PlaintextObserver = std::function<void(const char* data, qsizetype size)>;

// Reads `input` (a file or pipe) to its end and writes the whole current-format container to `output`.
// Returns the number of plaintext bytes.
qint64 seal(int input, int output, std::uint8_t kind, const QUuid& id, const QString& passphrase,
            const StreamNames& names = {}, const PlaintextObserver& observe = {});

// Checks the container in the regular file `container` (read from its start), derives the key and decrypts the
// box into `output`. Returns the kind. Only when it returns is the whole output authenticated: on any failure
// the caller discards what was written. `names.input` names the container, `names.output` the plaintext.
std::uint8_t open(int container, int output, const QString& passphrase,
                  const StreamNames& names = {QStringLiteral("the container"), QStringLiteral("the item")});

} // namespace SealedContainer
