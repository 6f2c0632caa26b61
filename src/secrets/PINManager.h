#pragma once

#include <QString>

#include <chrono>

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

// A PIN entered at a prompt. Wrong PINs in a row are limited: once five were wrong, the next one is checked only
// after a delay, 1 s at first, doubling with every further wrong PIN up to 30 s. The count lives as long as the
// process, across prompts, and ends with the first right PIN. Time comes from Timestamp::now(), which tests drive.
struct Attempt {
    enum class Outcome {
        accepted,
        rejected,
        tooSoon, // not checked: the delay after the last wrong PIN has not passed
    };
    Outcome outcome = Outcome::rejected;
    std::chrono::milliseconds wait{0}; // until the next PIN is checked; 0 when at once
};
Attempt tryPIN(const QString& pin);

// How long until the next PIN is checked; 0 when at once.
std::chrono::milliseconds waitBeforeNextAttempt();

} // namespace PINManager
