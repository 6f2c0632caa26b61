#include "ui/auth/AdminPinDialog.h"

#include "platform/PasswordCheck.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminPinDialog::AdminPinDialog(const QString& reason, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("adminPINPrompt"));
    setWindowTitle(QStringLiteral("Quietkeep"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral("Quietkeep Authentication"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative = new QLabel(reason + QStringLiteral(" — enter your Quietkeep PIN."), this);
    informative->setWordWrap(true);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("adminPINField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Quietkeep PIN"));
    m_field->setFixedSize(220, 24);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* confirm = buttons->addButton(QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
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
