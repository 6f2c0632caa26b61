#pragma once

#include "base/Failure.h"

#include <QCoro/QCoroTask>
#include <QString>

// The authentication error: `unavailable` or `failed` with a text, or `cancelled`.
class BiometricAuthError : public Failure {
public:
    enum class Kind { unavailable, failed, cancelled };

    static BiometricAuthError unavailable(QString text) { return {Kind::unavailable, std::move(text)}; }
    static BiometricAuthError failed(QString text) { return {Kind::failed, std::move(text)}; }
    static BiometricAuthError cancelled() { return {Kind::cancelled, QStringLiteral("Authentication cancelled.")}; }

    Kind kind() const noexcept { return m_kind; }

private:
    BiometricAuthError(Kind kind, QString text) : Failure(std::move(text)), m_kind(kind) {}
    Kind m_kind;
};

// Proves that the person at the computer is its owner: by fingerprint (the fingerprint service, with a panel of
// our own showing the reason) where a reader with an enrolled finger exists, or by the login password (a dialog
// of our own, checked with PAM). Knows nothing of what it guards: the reason comes from the caller.
namespace BiometricAuth {

// True when a fingerprint reader with an enrolled finger of the user exists.
bool canUseBiometrics();

// "Fingerprint" when canUseBiometrics(), else "Login Password".
QString biometryLabel();

// Returns when the owner was recognised; throws BiometricAuthError otherwise. Without the password fallback only
// a fingerprint counts (`unavailable` at once where there is none). Await it on the GUI thread: it shows windows.
QCoro::Task<> authenticate(QString reason, bool allowMacPasswordFallback);

} // namespace BiometricAuth
