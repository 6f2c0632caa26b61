// The audit trail, the admin gate, the login item and the authorised quit.
#include "store/VaultStore.h"

#include "base/Failure.h"
#include "guard/AppGuardService.h"
#include "platform/Autostart.h"
#include "platform/PasswordCheck.h"
#include "secrets/AuthPrompts.h"
#include "secrets/BiometricAuth.h"
#include "secrets/PINManager.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
constexpr qsizetype maxEvents = 100;
}

void VaultStore::logEvent(AuditEvent::Kind kind, const QString& target, const QString& detail,
                          const std::optional<QString>& photoPath) {
    QList<AuditEvent> trail = m_events;
    trail.prepend(AuditEvent{QUuid::createUuid(), Timestamp::now(), kind, target, detail, photoPath});
    if (trail.size() > maxEvents)
        trail.resize(maxEvents);
    setEvents(trail);
    saveState();
}

void VaultStore::clearEvents() {
    setEvents({});
    saveState();
}

void VaultStore::setLaunchAtLogin(bool enabled) {
    try {
        Autostart::setEnabled(enabled);
        setStatusBanner(std::nullopt);
    } catch (const Failure& error) {
        setStatusBanner(QStringLiteral("Launch at Login: ") + error.description());
    }
}

QCoro::Task<bool> VaultStore::authenticateAdminAction(QString reason) {
    if (!m_protectQuietkeepControls)
        co_return true;
    const bool hasPIN = PINManager::hasPIN();
    if (!m_useTouchID && hasPIN) {
        const bool verified = co_await promptForAdminPIN(reason);
        co_return verified;
    }
    // With no PIN to fall back on, the login password is always offered.
    const bool allowPassword = m_allowMacPasswordFallback || !hasPIN;
    QString failure;
    try {
        co_await BiometricAuth::authenticate(reason, allowPassword);
        co_return true;
    } catch (const Failure& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (PINManager::hasPIN()) {
        const bool verified = co_await promptForAdminPIN(reason);
        co_return verified;
    }
    setStatusBanner(QStringLiteral("Authentication required: ") + failure);
    co_return false;
}

QCoro::Task<bool> VaultStore::promptForAdminPIN(QString reason) {
    AuthPrompts* prompts = AuthPrompts::installed();
    if (!prompts)
        co_return false;
    QPointer<VaultStore> self(this);
    std::optional<QString> pin = co_await prompts->askForAdminPIN(reason);
    if (!pin || !self)
        co_return false;
    // Limited like the app prompt's PIN: the same count of wrong PINs in a row.
    const PINManager::Attempt attempt = PINManager::tryPIN(*pin);
    PasswordCheck::wipe(*pin);
    if (attempt.outcome == PINManager::Attempt::Outcome::accepted)
        co_return true;
    if (attempt.outcome == PINManager::Attempt::Outcome::tooSoon)
        setStatusBanner(
            QStringLiteral("Too many wrong PINs. Try again in %1 s.").arg((attempt.wait.count() + 999) / 1000));
    else
        setStatusBanner(QStringLiteral("Incorrect Quietkeep PIN."));
    co_return false;
}

QCoro::Task<> VaultStore::setGuardActiveProtected(bool active) {
    if (active) {
        setIsGuardActive(true);
        co_return;
    }
    // Locals, not temporaries in the co_await expression: g++ 12 destroys those twice.
    const QString reason = QStringLiteral("Pause Quietkeep App Guard");
    const bool allowed = co_await authenticateAdminAction(reason);
    if (allowed)
        setIsGuardActive(false);
}

QCoro::Task<> VaultStore::requestAuthorizedQuit() {
    const QString reason = QStringLiteral("Quit Quietkeep");
    const bool allowed = co_await authenticateAdminAction(reason);
    if (!allowed)
        co_return;
    setAllowAuthorizedTermination(true);
    if (m_guardService)
        m_guardService->resumeAllSuspendedProcesses();
    QCoreApplication::quit();
}
