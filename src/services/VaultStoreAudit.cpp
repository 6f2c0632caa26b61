// The audit trail, the admin gate, the login item and the authorised quit.
#include "services/VaultStore.h"

#include "kit/BiometricAuth.h"
#include "kit/Failure.h"
#include "kit/PINManager.h"
#include "platform/Autostart.h"
#include "services/AppGuardService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    if (!m_useTouchID && hasPIN)
        co_return promptForAdminPIN(reason);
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
    if (PINManager::hasPIN())
        co_return promptForAdminPIN(reason);
    setStatusBanner(QStringLiteral("Authentication required: ") + failure);
    co_return false;
}

bool VaultStore::promptForAdminPIN(const QString& reason) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("adminPINPrompt"));
    dialog.setWindowTitle(QStringLiteral("Quietkeep"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QStringLiteral("Quietkeep Authentication"), &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative = new QLabel(reason + QStringLiteral(" — enter your Quietkeep PIN."), &dialog);
    informative->setWordWrap(true);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("adminPINField"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Quietkeep PIN"));
    field->setFixedSize(220, 24);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* confirm = buttons->addButton(QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(field);
    layout->addWidget(buttons);

    // In front of every other application, the field taking the keys.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString pin = field->text();
    field->clear();
    if (PINManager::verifyPIN(pin))
        return true;
    setStatusBanner(QStringLiteral("Incorrect Quietkeep PIN."));
    return false;
}

QCoro::Task<> VaultStore::setGuardActiveProtected(bool active) {
    if (active) {
        setIsGuardActive(true);
        co_return;
    }
    if (co_await authenticateAdminAction(QStringLiteral("Pause Quietkeep App Guard")))
        setIsGuardActive(false);
}

QCoro::Task<> VaultStore::requestAuthorizedQuit() {
    if (!co_await authenticateAdminAction(QStringLiteral("Quit Quietkeep")))
        co_return;
    setAllowAuthorizedTermination(true);
    if (m_guardService)
        m_guardService->resumeAllSuspendedProcesses();
    QCoreApplication::quit();
}
