#include "secrets/PINManager.h"

#include "base/SecretMemory.h"
#include "base/SecureRandom.h"
#include "secrets/OmbrelKeychain.h"

#include "records/Timestamp.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace PINManager {

namespace {

const QString saltAccount = QStringLiteral("quietkeep.pin.salt");
const QString hashAccount = QStringLiteral("quietkeep.pin.hash");

constexpr int freeAttempts = 5;
constexpr double firstDelaySeconds = 1;
constexpr double longestDelaySeconds = 30;

// Wrong PINs in a row and the moment the next one may be checked.
struct Limiter {
    std::mutex lock;
    int wrongInARow = 0;
    Timestamp nextCheck;
};

Limiter& limiter() {
    static Limiter instance;
    return instance;
}

// The wait from `now`, never longer than the longest delay (the clock may have been set back meanwhile).
std::chrono::milliseconds waitFrom(const Limiter& state, Timestamp now) {
    if (state.wrongInARow < freeAttempts)
        return std::chrono::milliseconds(0);
    const double seconds = std::clamp(state.nextCheck.secondsSince(now), 0.0, longestDelaySeconds);
    return std::chrono::milliseconds(qint64(std::ceil(seconds * 1000)));
}

QString computeHash(const QString& pin, const QString& salt) {
    QString text = salt + QStringLiteral("::") + pin;
    QByteArray bytes = text.toUtf8();
    SecretMemory::wipe(text);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    SecretMemory::wipe(bytes);
    return QString::fromLatin1(digest.toHex());
}

} // namespace

bool hasPIN() {
    return OmbrelKeychain::readSecret(hashAccount).has_value();
}

void setPIN(const QString& pin) {
    const QString salt = QString::fromLatin1(secureRandomBytes(16).toBase64());
    OmbrelKeychain::saveSecrets({{saltAccount, salt}, {hashAccount, computeHash(pin, salt)}});
}

bool verifyPIN(const QString& pin) {
    const std::optional<QString> salt = OmbrelKeychain::readSecret(saltAccount);
    if (!salt)
        return false;
    const std::optional<QString> hash = OmbrelKeychain::readSecret(hashAccount);
    if (!hash)
        return false;
    return computeHash(pin, *salt) == *hash;
}

void clearPIN() {
    OmbrelKeychain::deleteSecrets({hashAccount, saltAccount});
}

Attempt tryPIN(const QString& pin) {
    Limiter& state = limiter();
    {
        const std::lock_guard guard(state.lock);
        const std::chrono::milliseconds wait = waitFrom(state, Timestamp::now());
        if (wait.count() > 0)
            return Attempt{Attempt::Outcome::tooSoon, wait};
    }
    const bool right = verifyPIN(pin);
    const std::lock_guard guard(state.lock);
    if (right) {
        state.wrongInARow = 0;
        return Attempt{Attempt::Outcome::accepted, {}};
    }
    ++state.wrongInARow;
    if (state.wrongInARow >= freeAttempts) {
        const double delay = std::min(
            longestDelaySeconds, firstDelaySeconds * std::pow(2.0, std::min(state.wrongInARow - freeAttempts, 16)));
        state.nextCheck = Timestamp::now().addingSeconds(delay);
    }
    return Attempt{Attempt::Outcome::rejected, waitFrom(state, Timestamp::now())};
}

std::chrono::milliseconds waitBeforeNextAttempt() {
    Limiter& state = limiter();
    const std::lock_guard guard(state.lock);
    return waitFrom(state, Timestamp::now());
}

} // namespace PINManager
