#include "ui/lock/LockOverlayView.h"

#include "secrets/PINManager.h"
#include "ui/lock/OverlayStyle.h"
#include "ui/style/AppTheme.h"
#include "ui/style/ApplicationIcon.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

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

namespace {

constexpr int appIconSize = 64;
constexpr int badgeSize = 22;
constexpr int badgeOffset = 4;
constexpr int attemptMinimumWidth = 120;

// The lock badge over the icon's bottom-right corner, offset outwards. It is a child of the card, not of the icon,
// so the icon group keeps the icon's 64 × 64 in the layout.
class LockBadge : public QWidget {
public:
    explicit LockBadge(QWidget* card) : QWidget(card) {
        setFixedSize(badgeSize, badgeSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), SymbolIcons::image(QStringLiteral("lock.circle.fill"), badgeSize, Qt::white,
                                                           OmbrelBrand::accent(), devicePixelRatioF()));
    }
};

// The application's icon; its badge follows it wherever the layout puts it.
class AppIconWithBadge : public QWidget {
public:
    AppIconWithBadge(const QString& appPath, QWidget* card)
        : QWidget(card), m_icon(ApplicationIcon::forDesktopEntry(appPath)), m_badge(new LockBadge(card)) {
        setObjectName(QStringLiteral("iconGroup"));
        setFixedSize(appIconSize, appIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_icon.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_icon.paint(&painter, rect());
    }

    void moveEvent(QMoveEvent*) override { placeBadge(); }
    void resizeEvent(QResizeEvent*) override { placeBadge(); }

private:
    void placeBadge() {
        const int corner = appIconSize - badgeSize + badgeOffset;
        m_badge->move(pos() + QPoint(corner, corner));
        m_badge->raise();
    }

    QIcon m_icon;
    LockBadge* m_badge;
};

// The prompt is always dark: the kit's looks with their dark colours.
ColorRef dark(const OmbrelBrand::AdaptiveColor& colour, double opacity = 1.0) {
    return ColorRef(colour.resolved(true), opacity);
}

ButtonLook darkBordered() {
    ButtonLook look = ButtonStyles::bordered();
    look.fill = dark(OmbrelBrand::primaryTextColor(), 0.06);
    look.hoverFill = dark(OmbrelBrand::primaryTextColor(), 0.1);
    look.pressedFill = dark(OmbrelBrand::primaryTextColor(), 0.16);
    look.text = dark(OmbrelBrand::primaryTextColor());
    look.border = dark(OmbrelBrand::cardStrokeColor());
    return look;
}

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
    QLabel* title = TextStyles::label(appName + QStringLiteral(" is Locked"),
                                      TextStyles::font(TextStyles::Style::title3, QFont::Bold),
                                      dark(OmbrelBrand::primaryTextColor()), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    titles->addWidget(title);
    QLabel* subtitle = TextStyles::label(subtitleText(), TextStyles::font(TextStyles::Style::caption),
                                         OverlayStyle::secondaryForeground(palette()), this);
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
        m_pinField->setFont(TextStyles::font(TextStyles::Style::body));
        m_pinField->setEchoMode(QLineEdit::Password);
        m_pinField->setPlaceholderText(QStringLiteral("Enter PIN"));
        m_pinField->setFixedWidth(150);
        // A context menu would take the overlay's grab when it closes.
        m_pinField->setContextMenuPolicy(Qt::NoContextMenu);
        row->addWidget(m_pinField);
        m_unlockButton = new KitButton(QStringLiteral("Unlock"),
                                       ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), this);
        m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
        m_unlockButton->setEnabled(false);
        row->addWidget(m_unlockButton);
        row->addStretch();
        layout->addLayout(row);
        connect(m_pinField, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_unlockButton->setEnabled(!text.isEmpty()); });
        connect(m_pinField, &QLineEdit::returnPressed, this, &LockOverlayView::submitPIN);
        connect(m_unlockButton, &QPushButton::clicked, this, &LockOverlayView::submitPIN);
    }

    m_messageLabel = TextStyles::label(QString(), TextStyles::font(TextStyles::Style::caption),
                                       ColorRef(&OmbrelBrand::danger), this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    layout->addWidget(m_messageLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto* cancel = new KitButton(QStringLiteral("Cancel"), darkBordered(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto handler = m_onCancel)
            handler();
    });
    if (useTouchID || !hasPIN) {
        // The key, not the fingerprint, when the attempt is the login password.
        const QString symbol = usesFingerprint() ? QStringLiteral("touchid") : QStringLiteral("key.fill");
        m_attemptButton =
            new KitButton(QString(), symbol, ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), this);
        m_attemptButton->setObjectName(QStringLiteral("attemptButton"));
        m_attemptButton->setMinimumWidth(attemptMinimumWidth);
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
        m_attemptButton->setTitle(QStringLiteral("Checking..."));
    else
        m_attemptButton->setTitle(m_useTouchID ? m_biometryLabel : QStringLiteral("Login Password"));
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
