#include "ui/auth/AuthDialogs.h"

#include "platform/Fingerprint.h"
#include "platform/InputGrab.h"
#include "platform/PasswordCheck.h"
#include "ui/style/AlertLook.h"
#include "ui/style/KitButton.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int maximumMisses = 3;
// Between the prompt's card and an authentication window placed next to it.
constexpr int ownerGap = 12;

struct Ownership {
    QPointer<QWidget> owner;
    QList<QPointer<QDialog>> windows;
};

Ownership& ownership() {
    static Ownership state;
    return state;
}

// Where a window of `size` goes next to `card` within `area`: below it, else to its right or left, else as low
// as the area allows but not above the card's middle (the title is in its upper half).
QPoint placeNextTo(const QRect& card, const QSize& size, const QRect& area) {
    const int centredX = std::clamp(card.center().x() - size.width() / 2, area.left(),
                                    std::max(area.left(), area.right() + 1 - size.width()));
    const int belowY = card.bottom() + 1 + ownerGap;
    if (belowY + size.height() <= area.bottom() + 1)
        return {centredX, belowY};
    const int besideY = std::clamp(card.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    if (card.right() + 1 + ownerGap + size.width() <= area.right() + 1)
        return {card.right() + 1 + ownerGap, besideY};
    if (card.left() - ownerGap - size.width() >= area.left())
        return {card.left() - ownerGap - size.width(), besideY};
    return {centredX, std::max(card.center().y(), area.bottom() + 1 - size.height())};
}

// Gives a window the keyboard focus as soon as the X server shows it (before that it cannot take it).
class FocusWhenExposed : public QObject {
public:
    explicit FocusWhenExposed(QWindow* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_window->isExposed()) {
            InputGrab::focus(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* m_window;
};

void cancelOwnedWindows() {
    const QList<QPointer<QDialog>> windows = std::exchange(ownership().windows, {});
    for (const QPointer<QDialog>& window : windows) {
        if (!window)
            continue;
        if (auto* password = qobject_cast<PasswordDialog*>(window.data())) {
            password->abandon();
            continue;
        }
        window->hide();
        // The attempt awaiting the window learns of it on the next turn of the event loop.
        QMetaObject::invokeMethod(window.data(), &QDialog::reject, Qt::QueuedConnection);
    }
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent) {
    QLabel* label = AlertLook::reasonLabel(text, parent);
    label->setObjectName(name);
    return label;
}

KitButton* makeButton(const QString& name, const QString& text, AlertLook::Role role, QWidget* parent) {
    KitButton* button = AlertLook::button(text, role, parent);
    button->setObjectName(name);
    return button;
}

const QString authenticationTitle = QStringLiteral("Quietkeep Authentication");

void prepareWindow(QDialog* window, const QString& name) {
    window->setObjectName(name);
    window->setWindowTitle(QStringLiteral("Quietkeep"));
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setWindowModality(Qt::ApplicationModal);
}

} // namespace

void presentAuthWindow(QWidget* window) {
    Ownership& state = ownership();
    auto* dialog = qobject_cast<QDialog*>(window);
    const bool owned = state.owner && state.owner->isVisible() && dialog;
    if (owned) {
        if (!state.windows.contains(dialog))
            state.windows.append(dialog);
        // The prompt it belongs to stays usable beside it.
        if (!window->isVisible())
            window->setWindowModality(Qt::NonModal);
        window->adjustSize();
        const QRect card = state.owner->frameGeometry();
        QScreen* screen = state.owner->screen();
        const QRect area = screen ? screen->availableGeometry() : card;
        window->move(placeNextTo(card, window->frameGeometry().size().expandedTo(window->size()), area));
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (owned && window->windowHandle()) {
        if (window->windowHandle()->isExposed())
            InputGrab::focus(window->windowHandle());
        else
            new FocusWhenExposed(window->windowHandle());
    }
}

namespace AuthWindowOwner {

void set(QWidget* prompt) {
    if (ownership().owner == prompt)
        return;
    cancelOwnedWindows();
    ownership().owner = prompt;
}

bool owns(const QWidget* window) {
    const Ownership& state = ownership();
    for (const QWidget* w = window ? window->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        for (const QPointer<QDialog>& owned : state.windows)
            if (owned == w)
                return true;
    return false;
}

QWidget* shownWindow() {
    const QList<QPointer<QDialog>>& windows = ownership().windows;
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it && (*it)->isVisible())
            return it->data();
    return nullptr;
}

} // namespace AuthWindowOwner

PasswordDialog::PasswordDialog(const QString& reason, QWidget* parent) : QDialog(parent) {
    prepareWindow(this, QStringLiteral("quietkeepPasswordDialog"));
    QVBoxLayout* column =
        AlertLook::frame(this, authenticationTitle, makeLabel(QStringLiteral("reasonLabel"), reason, this));
    column->addWidget(makeLabel(QStringLiteral("methodLabel"), QStringLiteral("Enter your login password."), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("passwordField"));
    m_field->setFont(TextStyles::font(TextStyles::Style::body));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("Login Password"));
    column->addWidget(m_field);
    m_status = makeLabel(QStringLiteral("statusLabel"), {}, this);
    m_status->hide();
    column->addWidget(m_status);
    m_cancel = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"), AlertLook::Role::cancel, this);
    m_ok = makeButton(QStringLiteral("okButton"), QStringLiteral("OK"), AlertLook::Role::confirm, this);
    m_ok->setDefault(true);
    AlertLook::addButtonRow(this, {static_cast<KitButton*>(m_cancel), static_cast<KitButton*>(m_ok)});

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

void PasswordDialog::abandon() {
    m_abandoned = true;
    hide();
    if (!m_checking)
        QMetaObject::invokeMethod(this, &PasswordDialog::reject, Qt::QueuedConnection);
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
    if (m_abandoned) {
        setChecking(false);
        reject();
        return;
    }
    m_status->setText(message);
    m_status->show();
    setChecking(false);
}

FingerprintPanel::FingerprintPanel(const QString& reason, bool offerPassword, QWidget* parent)
    : QDialog(parent), m_verification(new Fingerprint::Verification(this)), m_offerPassword(offerPassword) {
    prepareWindow(this, QStringLiteral("quietkeepFingerprintPanel"));
    QVBoxLayout* column =
        AlertLook::frame(this, authenticationTitle, makeLabel(QStringLiteral("reasonLabel"), reason, this));
    m_status =
        makeLabel(QStringLiteral("statusLabel"), QStringLiteral("Place your finger on the fingerprint reader."), this);
    column->addWidget(m_status);
    auto* cancel = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"), AlertLook::Role::cancel, this);
    connect(cancel, &QPushButton::clicked, this, &FingerprintPanel::reject);
    if (offerPassword) {
        auto* password = makeButton(QStringLiteral("passwordButton"), QStringLiteral("Use Login Password"),
                                    AlertLook::Role::confirm, this);
        connect(password, &QPushButton::clicked, this, [this] { decide(Decision::usePassword); });
        AlertLook::addButtonRow(this, {cancel, password});
    } else {
        AlertLook::addButtonRow(this, {cancel});
    }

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
