#pragma once

#include <QByteArray>

#include <optional>

// AES-256-GCM sealed box in its combined form: 12-byte nonce, ciphertext, 16-byte tag, back to back, without
// associated data. The key is 32 bytes.
namespace AesGcmBox {

inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;
inline constexpr int keySize = 32;

// Seals `plaintext` under `key` with a fresh random nonce. Throws Failure.
QByteArray seal(const QByteArray& plaintext, const QByteArray& key);

// Opens a combined box; nothing when it is too short, the key is wrong or the tag does not verify.
std::optional<QByteArray> open(const QByteArray& box, const QByteArray& key);

} // namespace AesGcmBox
