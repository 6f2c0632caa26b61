#include "ui/auth/WidgetAuthPrompts.h"

#include "ui/auth/AdminPinDialog.h"
#include "ui/auth/AuthDialogs.h"

#include <QApplication>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

// Windows are deleted only once the event that decided them has been handled.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Window> using WindowHandle = std::unique_ptr<Window, DeleteLater>;

class DialogPasswordPrompt final : public PasswordPrompt {
public:
    explicit DialogPasswordPrompt(const QString& reason) : m_dialog(new PasswordDialog(reason)) {
        presentAuthWindow(m_dialog.get());
    }

    QCoro::Task<std::optional<QByteArray>> nextPassword() override {
        const PasswordDialog::Decision decision = co_await qCoro(m_dialog.get(), &PasswordDialog::decided);
        if (decision == PasswordDialog::Decision::cancelled)
            co_return std::nullopt;
        co_return m_dialog->takePassword();
    }

    void showRetry(const QString& message) override { m_dialog->showRetry(message); }
    void close() override { m_dialog->hide(); }

private:
    WindowHandle<PasswordDialog> m_dialog;
};

FingerprintOutcome::Decision outcomeOf(FingerprintPanel::Decision decision) {
    switch (decision) {
    case FingerprintPanel::Decision::matched:
        return FingerprintOutcome::Decision::matched;
    case FingerprintPanel::Decision::usePassword:
        return FingerprintOutcome::Decision::usePassword;
    case FingerprintPanel::Decision::cancelled:
        return FingerprintOutcome::Decision::cancelled;
    case FingerprintPanel::Decision::failed:
        break;
    }
    return FingerprintOutcome::Decision::failed;
}

// The window a PIN prompt is modal on: the active window of ours, if any.
QWidget* modalParent() {
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

} // namespace

std::unique_ptr<PasswordPrompt> WidgetAuthPrompts::openPasswordPrompt(const QString& reason) {
    return std::make_unique<DialogPasswordPrompt>(reason);
}

QCoro::Task<FingerprintOutcome> WidgetAuthPrompts::verifyFingerprint(const QString& reason, bool offerPassword) {
    WindowHandle<FingerprintPanel> panel(new FingerprintPanel(reason, offerPassword));
    auto decided = qCoro(panel.get(), &FingerprintPanel::decided);
    panel->begin();
    const auto [decision, message] = co_await std::move(decided);
    co_return FingerprintOutcome{outcomeOf(decision), message};
}

QCoro::Task<std::optional<QString>> WidgetAuthPrompts::askForAdminPIN(const QString& reason) {
    auto* dialog = new AdminPinDialog(reason, modalParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const auto relay = std::make_unique<AdminPinAnswer>();
    QObject::connect(dialog, &AdminPinDialog::answered, relay.get(), &AdminPinAnswer::answered);
    auto answered = qCoro(relay.get(), &AdminPinAnswer::answered);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    co_return co_await std::move(answered);
}
