#include "ui/auth/AuthDialogs.h"

#include "platform/Fingerprint.h"
#include "platform/PasswordCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int maximumMisses = 3;

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

void prepareWindow(QDialog* window, const QString& name) {
    window->setObjectName(name);
    window->setWindowTitle(QStringLiteral("Quietkeep"));
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setWindowModality(Qt::ApplicationModal);
    window->setMinimumWidth(360);
}

} // namespace

void presentAuthWindow(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

PasswordDialog::PasswordDialog(const QString& reason, QWidget* parent) : QDialog(parent) {
    prepareWindow(this, QStringLiteral("quietkeepPasswordDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(QStringLiteral("reasonLabel"), reason, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("passwordField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Login Password"));
    layout->addWidget(m_field);
    m_status = makeLabel(QStringLiteral("statusLabel"), {}, this);
    m_status->hide();
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"), this);
    m_ok = makeButton(QStringLiteral("okButton"), QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &PasswordDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, &PasswordDialog::reject);
    m_field->setFocus();
}

bool PasswordDialog::isReadyForInput() const {
    return !m_checking && !m_decided;
}

void PasswordDialog::submit() {
    if (!isReadyForInput())
        return;
    setChecking(true);
    Q_EMIT decided(Decision::submitted);
}

void PasswordDialog::reject() {
    if (!isReadyForInput())
        return; // the check in progress decides
    m_decided = true;
    Q_EMIT readyForInputChanged();
    hide();
    Q_EMIT decided(Decision::cancelled);
}

QByteArray PasswordDialog::takePassword() {
    QString text = m_field->text();
    m_field->setText(QString()); // unlike clear(), also drops the edit history that holds the typed characters
    QByteArray utf8 = text.toUtf8();
    PasswordCheck::wipe(text);
    return utf8;
}

void PasswordDialog::setChecking(bool checking) {
    if (m_checking == checking)
        return;
    m_checking = checking;
    m_field->setEnabled(!checking);
    m_ok->setEnabled(!checking);
    m_cancel->setEnabled(!checking);
    if (!checking)
        m_field->setFocus();
    Q_EMIT readyForInputChanged();
}

void PasswordDialog::showRetry(const QString& message) {
    m_status->setText(message);
    m_status->show();
    setChecking(false);
}

FingerprintPanel::FingerprintPanel(const QString& reason, bool offerPassword, QWidget* parent)
    : QDialog(parent), m_verification(new Fingerprint::Verification(this)), m_offerPassword(offerPassword) {
    prepareWindow(this, QStringLiteral("quietkeepFingerprintPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(QStringLiteral("reasonLabel"), reason, this));
    m_status =
        makeLabel(QStringLiteral("statusLabel"), QStringLiteral("Place your finger on the fingerprint reader."), this);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (offerPassword) {
        auto* password = makeButton(QStringLiteral("passwordButton"), QStringLiteral("Use Login Password"), this);
        connect(password, &QPushButton::clicked, this, [this] { decide(Decision::usePassword); });
        buttons->addWidget(password);
    }
    auto* cancel = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &FingerprintPanel::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_verification, &Fingerprint::Verification::finished, this, &FingerprintPanel::onVerified);
    connect(m_verification, &Fingerprint::Verification::retryNeeded, m_status, &QLabel::setText);
}

FingerprintPanel::~FingerprintPanel() {
    m_verification->cancel();
}

void FingerprintPanel::begin() {
    presentAuthWindow(this);
    m_verification->start();
}

void FingerprintPanel::reject() {
    decide(Decision::cancelled);
}

void FingerprintPanel::onVerified(Fingerprint::Result result, const QString& message) {
    switch (result) {
    case Fingerprint::Result::match:
        return decide(Decision::matched);
    case Fingerprint::Result::error:
        return decide(Decision::failed, message);
    case Fingerprint::Result::noMatch:
        if (++m_misses >= maximumMisses)
            return decide(m_offerPassword ? Decision::usePassword : Decision::failed,
                          QStringLiteral("Authentication failed."));
        m_status->setText(QStringLiteral("Fingerprint not recognised. Try again."));
        // The next attempt starts once this one has released the reader.
        QTimer::singleShot(0, this, [this] {
            if (!m_decided)
                m_verification->start();
        });
        return;
    }
}

void FingerprintPanel::decide(Decision decision, const QString& message) {
    if (std::exchange(m_decided, true))
        return;
    m_verification->cancel();
    Q_EMIT readyForInputChanged();
    hide();
    Q_EMIT decided(decision, message);
}
