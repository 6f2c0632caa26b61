#include "ui/lock/LockOverlayView.h"

#include "secrets/PINManager.h"
#include "ui/lock/OverlayStyle.h"
#include "ui/style/AppTheme.h"
#include "ui/style/ApplicationIcon.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using OverlayStyle::TextStyle;

namespace {

constexpr int appIconSize = 64;
constexpr int badgeSize = 22;
constexpr int badgeOffset = 4;
constexpr int attemptSymbolSize = 16;

// The application's icon with the lock badge over its bottom-right corner, offset outwards.
class AppIconWithBadge : public QWidget {
public:
    AppIconWithBadge(const QString& appPath, QWidget* parent) : QWidget(parent) {
        setFixedSize(appIconSize + badgeOffset, appIconSize + badgeOffset);
        m_icon = ApplicationIcon::forDesktopEntry(appPath);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal ratio = devicePixelRatioF();
        if (!m_icon.isNull())
            m_icon.paint(&painter, QRect(0, 0, appIconSize, appIconSize));
        const QImage badge =
            SymbolIcons::image(QStringLiteral("lock.circle.fill"), badgeSize, Qt::white, OmbrelBrand::accent(), ratio);
        const int corner = appIconSize - badgeSize + badgeOffset;
        painter.drawImage(QPoint(corner, corner), badge);
    }

private:
    QIcon m_icon;
};

} // namespace

LockOverlayView::LockOverlayView(const QString& appName, const QString& appPath, bool useTouchID, bool hasPIN,
                                 BiometricAuthHandler onBiometricAuth, VerifyPINHandler onVerifyPIN,
                                 CancelHandler onCancel, const QString& biometryLabel, QWidget* parent)
    : QWidget(parent), m_appName(appName), m_appPath(appPath), m_useTouchID(useTouchID), m_hasPIN(hasPIN),
      m_onBiometricAuth(std::move(onBiometricAuth)), m_onVerifyPIN(std::move(onVerifyPIN)),
      m_onCancel(std::move(onCancel)), m_biometryLabel(biometryLabel) {
    // The prompt is always drawn in the dark appearance.
    setPalette(AppThemeModes::palette(true));
    QVBoxLayout* layout = OverlayStyle::cardLayout(this, viewWidth, 26);

    layout->addWidget(new AppIconWithBadge(appPath, this), 0, Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* title = OverlayStyle::label(appName + QStringLiteral(" is Locked"), TextStyle::title3, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignHCenter);
    titles->addWidget(title);
    QLabel* subtitle =
        OverlayStyle::label(subtitleText(), TextStyle::caption, this, OverlayStyle::secondaryForeground(palette()));
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    layout->addLayout(titles);

    if (hasPIN) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch();
        m_pinField = new QLineEdit(this);
        m_pinField->setObjectName(QStringLiteral("pinField"));
        m_pinField->setEchoMode(QLineEdit::Password);
        m_pinField->setPlaceholderText(QStringLiteral("Enter PIN"));
        m_pinField->setFixedWidth(150);
        // A context menu would take the overlay's grab when it closes.
        m_pinField->setContextMenuPolicy(Qt::NoContextMenu);
        row->addWidget(m_pinField);
        m_unlockButton = new QPushButton(QStringLiteral("Unlock"), this);
        m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
        OverlayStyle::makeProminent(m_unlockButton, OmbrelBrand::accent());
        m_unlockButton->setEnabled(false);
        row->addWidget(m_unlockButton);
        row->addStretch();
        layout->addLayout(row);
        connect(m_pinField, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_unlockButton->setEnabled(!text.isEmpty()); });
        connect(m_pinField, &QLineEdit::returnPressed, this, &LockOverlayView::submitPIN);
        connect(m_unlockButton, &QPushButton::clicked, this, &LockOverlayView::submitPIN);
    }

    m_messageLabel = OverlayStyle::label(QString(), TextStyle::caption, this, OmbrelBrand::danger());
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    layout->addWidget(m_messageLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto handler = m_onCancel)
            handler();
    });
    if (useTouchID || !hasPIN) {
        m_attemptButton = new QPushButton(this);
        m_attemptButton->setObjectName(QStringLiteral("attemptButton"));
        m_attemptButton->setMinimumWidth(120);
        OverlayStyle::makeProminent(m_attemptButton, OmbrelBrand::accent());
        // The key, not the fingerprint, when the attempt is the login password.
        const QString symbol = usesFingerprint() ? QStringLiteral("touchid") : QStringLiteral("key.fill");
        m_attemptButton->setIcon(QIcon(QPixmap::fromImage(
            SymbolIcons::image(symbol, attemptSymbolSize, Qt::white, QColor(), devicePixelRatioF()))));
        m_attemptButton->setIconSize(QSize(attemptSymbolSize, attemptSymbolSize));
        buttons->addWidget(m_attemptButton);
        connect(m_attemptButton, &QPushButton::clicked, this, &LockOverlayView::triggerBiometrics);
        updateAttemptButton();
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    if (m_pinField)
        setFocusProxy(m_pinField);

    m_waitTicks.setInterval(250);
    connect(&m_waitTicks, &QTimer::timeout, this, &LockOverlayView::updateWaiting);
    // Wrong PINs at an earlier prompt count here too.
    if (m_pinField)
        waitBeforeNextPIN(PINManager::waitBeforeNextAttempt(), false);
}

QString LockOverlayView::subtitleText() const {
    if (m_useTouchID)
        return m_hasPIN ? QStringLiteral("Use %1 or Quietkeep PIN to unlock").arg(m_biometryLabel)
                        : QStringLiteral("Use %1 to unlock").arg(m_biometryLabel);
    return m_hasPIN ? QStringLiteral("Enter Quietkeep PIN to unlock")
                    : QStringLiteral("Enter login password to unlock");
}

bool LockOverlayView::usesFingerprint() const {
    return m_useTouchID && m_biometryLabel != QLatin1String("Login Password");
}

void LockOverlayView::triggerBiometrics() {
    if (m_isAuthenticating)
        return;
    m_isAuthenticating = true;
    setErrorMessage(std::nullopt);
    updateAttemptButton();
    runAttempt(QPointer<LockOverlayView>(this), m_onBiometricAuth);
}

QCoro::Task<> LockOverlayView::runAttempt(QPointer<LockOverlayView> view, BiometricAuthHandler attempt) {
    // `attempt` lives in this frame: the callable outlives its own task even when the prompt goes away.
    bool unlocked = false;
    try {
        if (attempt)
            unlocked = co_await attempt();
    } catch (...) {
        unlocked = false;
    }
    if (view)
        view->finishAttempt(unlocked);
}

void LockOverlayView::finishAttempt(bool unlocked) {
    m_isAuthenticating = false;
    updateAttemptButton();
    if (!unlocked)
        setErrorMessage(!m_hasPIN           ? QStringLiteral("Authentication failed or cancelled.")
                        : usesFingerprint() ? QStringLiteral("Fingerprint cancelled. Enter PIN or retry.")
                                            : QStringLiteral("Password cancelled. Enter PIN or retry."));
}

void LockOverlayView::submitPIN() {
    if (!m_pinField)
        return;
    const QString pin = m_pinField->text();
    // Return in the empty field is not an attempt.
    if (pin.isEmpty())
        return;
    const VerifyPINHandler verify = m_onVerifyPIN; // the call may take the overlay down
    const LockOverlay::PINVerdict verdict = verify ? verify(pin) : LockOverlay::PINVerdict();
    m_pinField->clear();
    if (verdict.unlocked)
        setErrorMessage(std::nullopt);
    else if (verdict.retryAfter.count() > 0)
        waitBeforeNextPIN(verdict.retryAfter, verdict.checked);
    else
        setErrorMessage(QStringLiteral("Incorrect PIN."));
}

void LockOverlayView::waitBeforeNextPIN(std::chrono::milliseconds wait, bool afterWrongPIN) {
    if (wait.count() <= 0)
        return;
    m_nextPIN = Timestamp::now().addingSeconds(double(wait.count()) / 1000);
    m_waitAfterWrongPIN = afterWrongPIN;
    m_pinField->setEnabled(false);
    m_unlockButton->setEnabled(false);
    m_waitTicks.start();
    updateWaiting();
}

void LockOverlayView::updateWaiting() {
    const double left = m_nextPIN.secondsSince(Timestamp::now());
    if (left <= 0) {
        m_waitTicks.stop();
        m_pinField->setEnabled(true);
        m_unlockButton->setEnabled(!m_pinField->text().isEmpty());
        setErrorMessage(std::nullopt);
        m_pinField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString reason =
        m_waitAfterWrongPIN ? QStringLiteral("Incorrect PIN.") : QStringLiteral("Too many wrong PINs.");
    setErrorMessage(reason + QStringLiteral(" Try again in %1 s.").arg(qint64(std::ceil(std::min(left, 30.0)))));
}

void LockOverlayView::setErrorMessage(std::optional<QString> message) {
    m_errorMessage = std::move(message);
    m_messageLabel->setText(m_errorMessage.value_or(QString()));
    m_messageLabel->setVisible(m_errorMessage.has_value());
}

void LockOverlayView::updateAttemptButton() {
    if (!m_attemptButton)
        return;
    if (m_isAuthenticating)
        m_attemptButton->setText(QStringLiteral("Checking..."));
    else
        m_attemptButton->setText(m_useTouchID ? m_biometryLabel : QStringLiteral("Login Password"));
    m_attemptButton->setEnabled(!m_isAuthenticating);
}

void LockOverlayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    QTimer::singleShot(0, this, &LockOverlayView::appear);
}

void LockOverlayView::appear() {
    if (m_useTouchID || !m_hasPIN)
        triggerBiometrics();
    else if (m_pinField)
        m_pinField->setFocus(Qt::OtherFocusReason);
}

void LockOverlayView::keyPressEvent(QKeyEvent* event) {
    // Handled here rather than as a shortcut: the keys arrive through the overlay's grab also while another
    // program's window has the focus, when window shortcuts do not fire.
    if (event->key() == Qt::Key_Escape) {
        if (auto handler = m_onCancel)
            handler();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QColor LockOverlayView::cardFill() {
    return OmbrelBrand::bgSidebarColor().resolved(true);
}

void LockOverlayView::paintEvent(QPaintEvent*) {
    QColor fill = cardFill();
    fill.setAlphaF(0.94f);
    OverlayStyle::paintCard(this, cornerRadius, fill, OmbrelBrand::cardStrokeColor().resolved(true));
}
