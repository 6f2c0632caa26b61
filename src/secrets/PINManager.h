#pragma once

#include <QString>

// The program's own PIN, kept as a salted SHA-256 hash in the secret store ("quietkeep.pin.salt" and
// "quietkeep.pin.hash", always written and removed together). The PIN itself is never stored.
namespace PINManager {

// True when the secret store holds a hash entry.
bool hasPIN();

// Replaces any earlier PIN with a new salt. Throws the secret store's Failure.
void setPIN(const QString& pin);

// False when no salt or no hash is stored.
bool verifyPIN(const QString& pin);

// Removes the PIN; never throws.
void clearPIN();

} // namespace PINManager
