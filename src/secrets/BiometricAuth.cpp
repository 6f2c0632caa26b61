#include "secrets/BiometricAuth.h"

#include "platform/Fingerprint.h"
#include "platform/PasswordCheck.h"
#include "secrets/AuthPrompts.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

#include <memory>

namespace BiometricAuth {

namespace {

constexpr int maximumPasswordAttempts = 3;

QString unavailableText(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("Biometric authentication unavailable.") : reason;
}

AuthPrompts& prompts() {
    AuthPrompts* installed = AuthPrompts::installed();
    if (!installed)
        throw BiometricAuthError::cancelled(); // nobody to ask
    return *installed;
}

QCoro::Task<> authenticateWithPassword(const QString& reason) {
    const std::unique_ptr<PasswordPrompt> prompt = prompts().openPasswordPrompt(reason);
    for (int attempt = 1;; ++attempt) {
        std::optional<QByteArray> submitted = co_await prompt->nextPassword();
        if (!submitted)
            throw BiometricAuthError::cancelled();
        // One copy of the password, wiped by the check.
        // The future is a local: g++ 12 destroys temporaries inside a co_await expression twice.
        auto password = std::make_shared<QByteArray>(std::move(*submitted));
        submitted.reset();
        QFuture<PasswordCheck::Outcome> check =
            QtConcurrent::run([password] { return PasswordCheck::checkLoginPassword(*password); });
        password.reset();
        const PasswordCheck::Outcome outcome = co_await check;
        switch (outcome.verdict) {
        case PasswordCheck::Verdict::accepted:
            prompt->close();
            co_return;
        case PasswordCheck::Verdict::error:
            prompt->close();
            throw BiometricAuthError::failed(outcome.message);
        case PasswordCheck::Verdict::rejected:
            if (attempt >= maximumPasswordAttempts) {
                prompt->close();
                throw BiometricAuthError::failed(QStringLiteral("Authentication failed."));
            }
            prompt->showRetry(QStringLiteral("Incorrect password. Try again."));
            break;
        }
    }
}

// True when the finger matched; false when the user turned to the password (only offered with the fallback).
QCoro::Task<bool> authenticateWithFingerprint(const QString& reason, bool allowPasswordFallback) {
    const FingerprintOutcome outcome = co_await prompts().verifyFingerprint(reason, allowPasswordFallback);
    switch (outcome.decision) {
    case FingerprintOutcome::Decision::matched:
        co_return true;
    case FingerprintOutcome::Decision::usePassword:
        co_return false;
    case FingerprintOutcome::Decision::cancelled:
        throw BiometricAuthError::cancelled();
    case FingerprintOutcome::Decision::failed:
        break;
    }
    throw BiometricAuthError::failed(outcome.message);
}

} // namespace

bool canUseBiometrics() {
    return Fingerprint::availability().usable;
}

QString biometryLabel() {
    return canUseBiometrics() ? QStringLiteral("Fingerprint") : QStringLiteral("Login Password");
}

QCoro::Task<> authenticate(QString reason, bool allowMacPasswordFallback) {
    const Fingerprint::Availability fingerprint = Fingerprint::availability();
    if (!fingerprint.usable && !allowMacPasswordFallback)
        throw BiometricAuthError::unavailable(unavailableText(fingerprint.reason));
    if (fingerprint.usable && co_await authenticateWithFingerprint(reason, allowMacPasswordFallback))
        co_return;
    co_await authenticateWithPassword(reason);
}

} // namespace BiometricAuth
