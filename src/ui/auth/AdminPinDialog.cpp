#include "ui/auth/AdminPinDialog.h"

#include "platform/PasswordCheck.h"
#include "ui/style/AlertLook.h"
#include "ui/style/KitButton.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AdminPinDialog::AdminPinDialog(const QString& reason, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("adminPINPrompt"));
    setWindowTitle(QStringLiteral("Quietkeep"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QVBoxLayout* column =
        AlertLook::frame(this, QStringLiteral("Quietkeep Authentication"),
                         AlertLook::reasonLabel(reason + QStringLiteral(" — enter your Quietkeep PIN."), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("adminPINField"));
    m_field->setFont(TextStyles::font(TextStyles::Style::body));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Quietkeep PIN"));
    column->addWidget(m_field);
    KitButton* confirm = AlertLook::button(QStringLiteral("Confirm"), AlertLook::Role::confirm, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    KitButton* cancel = AlertLook::button(QStringLiteral("Cancel"), AlertLook::Role::cancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setDefault(true);
    AlertLook::addButtonRow(this, {cancel, confirm});
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_field->setFocus();
}

AdminPinDialog::~AdminPinDialog() {
    answer(std::nullopt); // closed with its parent
}

void AdminPinDialog::done(int result) {
    std::optional<QString> pin;
    if (result == QDialog::Accepted)
        pin = m_field->text();
    m_field->setText(QString()); // also drops the edit history holding the typed characters
    QDialog::done(result);
    answer(std::move(pin));
}

void AdminPinDialog::answer(std::optional<QString> pin) {
    if (std::exchange(m_answered, true)) {
        if (pin)
            PasswordCheck::wipe(*pin);
        return;
    }
    Q_EMIT answered(std::move(pin));
}
