#include "kit/BiometricAuth.h"

#include "kit/AuthDialogs.h"
#include "platform/Fingerprint.h"
#include "platform/PasswordCheck.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent>

#include <memory>

namespace BiometricAuth {

namespace {

constexpr int maximumPasswordAttempts = 3;

// Windows are deleted only once the event that decided them has been handled.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Window> using WindowHandle = std::unique_ptr<Window, DeleteLater>;

QString unavailableText(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("Biometric authentication unavailable.") : reason;
}

QCoro::Task<> authenticateWithPassword(const QString& reason) {
    WindowHandle<PasswordDialog> dialog(new PasswordDialog(reason));
    presentAuthWindow(dialog.get());
    for (int attempt = 1;; ++attempt) {
        const PasswordDialog::Decision decision = co_await qCoro(dialog.get(), &PasswordDialog::decided);
        if (decision == PasswordDialog::Decision::cancelled)
            throw BiometricAuthError::cancelled();
        // One copy of the password, wiped by the check.
        // The future is a local: g++ 12 destroys temporaries inside a co_await expression twice.
        auto password = std::make_shared<QByteArray>(dialog->takePassword());
        QFuture<PasswordCheck::Outcome> check =
            QtConcurrent::run([password] { return PasswordCheck::checkLoginPassword(*password); });
        password.reset();
        const PasswordCheck::Outcome outcome = co_await check;
        switch (outcome.verdict) {
        case PasswordCheck::Verdict::accepted:
            dialog->hide();
            co_return;
        case PasswordCheck::Verdict::error:
            dialog->hide();
            throw BiometricAuthError::failed(outcome.message);
        case PasswordCheck::Verdict::rejected:
            if (attempt >= maximumPasswordAttempts) {
                dialog->hide();
                throw BiometricAuthError::failed(QStringLiteral("Authentication failed."));
            }
            dialog->showRetry(QStringLiteral("Incorrect password. Try again."));
            break;
        }
    }
}

// True when the finger matched; false when the user turned to the password (only offered with the fallback).
QCoro::Task<bool> authenticateWithFingerprint(const QString& reason, bool allowPasswordFallback) {
    WindowHandle<FingerprintPanel> panel(new FingerprintPanel(reason, allowPasswordFallback));
    auto decided = qCoro(panel.get(), &FingerprintPanel::decided);
    panel->begin();
    const auto [decision, message] = co_await std::move(decided);
    switch (decision) {
    case FingerprintPanel::Decision::matched:
        co_return true;
    case FingerprintPanel::Decision::usePassword:
        co_return false;
    case FingerprintPanel::Decision::cancelled:
        throw BiometricAuthError::cancelled();
    case FingerprintPanel::Decision::failed:
        break;
    }
    throw BiometricAuthError::failed(message);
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
