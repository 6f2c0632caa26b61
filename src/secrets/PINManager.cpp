#include "secrets/PINManager.h"

#include "base/SecretMemory.h"
#include "base/SecureRandom.h"
#include "secrets/OmbrelKeychain.h"

#include <QCryptographicHash>

namespace PINManager {

namespace {

const QString saltAccount = QStringLiteral("quietkeep.pin.salt");
const QString hashAccount = QStringLiteral("quietkeep.pin.hash");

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

} // namespace PINManager
