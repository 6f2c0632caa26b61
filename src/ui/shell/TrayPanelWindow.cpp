#include "ui/shell/TrayPanelWindow.h"

#include "platform/Compositor.h"
#include "platform/DesktopSession.h"
#include "ui/auth/AdminPinDialog.h"
#include "ui/auth/AuthDialogs.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/WindowEdge.h"
#include "ui/style/WindowShadow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A click on the icon that hid the panel by taking the activation away arrives this soon after.
constexpr int sameClickMs = 400;

bool isAuthenticationWindow(const QWidget* widget) {
    return qobject_cast<const PasswordDialog*>(widget) || qobject_cast<const FingerprintPanel*>(widget) ||
           qobject_cast<const AdminPinDialog*>(widget);
}

QWidget* visibleAuthenticationWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && isAuthenticationWindow(widget))
            return widget;
    return nullptr;
}

// Until the panel's own content is set: an empty area in the panel's background.
QWidget* placeholder() {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("trayPanelPlaceholder"));
    widget->setMinimumHeight(120);
    return widget;
}

} // namespace

TrayPanelWindow::TrayPanelWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_card(new QWidget(this)),
      m_layout(new QVBoxLayout(m_card)), m_composited(Compositor::isActive()) {
    setObjectName(QStringLiteral("trayPanel"));
    setWindowTitle(QStringLiteral("Quietkeep"));
    // With a compositor the window is translucent round the card, for its shadow; without one it is the card.
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);
    auto* around = new QVBoxLayout(this);
    around->setContentsMargins(shadowMargins());
    around->setSizeConstraint(QLayout::SetFixedSize);
    around->addWidget(m_card);
    m_card->setObjectName(QStringLiteral("trayPanelCard"));
    m_card->setFixedWidth(panelWidth);
    m_card->setAutoFillBackground(true);
    QPalette colours = m_card->palette();
    colours.setColor(QPalette::Window, OmbrelBrand::bgBase());
    m_card->setPalette(colours);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    setContent(placeholder());
    // No window frame: the edge keeps the panel apart from a window of its own colour below it.
    new WindowEdge(m_card);
}

void TrayPanelWindow::setContent(QWidget* content) {
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setFixedWidth(panelWidth);
        m_layout->addWidget(m_content);
    }
    adjustSize();
}

QMargins TrayPanelWindow::shadowMargins() const {
    return m_composited ? WindowShadow::margins() : QMargins();
}

void TrayPanelWindow::paintEvent(QPaintEvent*) {
    if (!m_composited)
        return;
    QPainter painter(this);
    WindowShadow::paint(painter, m_card->geometry(), 0);
}

QPoint TrayPanelWindow::placement(const QRect& anchor, const QSize& size, const QRect& screen, const QPoint& pointer) {
    QPoint corner;
    if (anchor.isEmpty()) {
        corner = pointer;
    } else {
        corner.setX(anchor.center().x() - size.width() / 2);
        const bool bottomPanel = anchor.center().y() > screen.center().y();
        corner.setY(bottomPanel ? anchor.top() - size.height() : anchor.bottom() + 1);
    }
    corner.setX(qBound(screen.left(), corner.x(), qMax(screen.left(), screen.right() + 1 - size.width())));
    corner.setY(qBound(screen.top(), corner.y(), qMax(screen.top(), screen.bottom() + 1 - size.height())));
    return corner;
}

void TrayPanelWindow::toggle(const QRect& anchor) {
    if (isVisible()) {
        hideNow();
        return;
    }
    if (m_hiddenByDeactivation.isValid() && m_hiddenByDeactivation.elapsed() < sameClickMs) {
        m_hiddenByDeactivation.invalidate();
        return;
    }
    showAt(anchor);
}

void TrayPanelWindow::showAt(const QRect& anchor) {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor.isEmpty() ? pointer : anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    adjustSize();
    // The card goes where the panel belongs; its shadow's margin lies round it.
    const QMargins around = shadowMargins();
    const QPoint card = placement(anchor, m_card->size(), screen ? screen->geometry() : QRect(), pointer);
    move(card - QPoint(around.left(), around.top()));
    m_activatedSinceShown = false;
    show();
    raise();
    DesktopSession::activate(windowHandle());
}

QRect TrayPanelWindow::cardGeometry() const {
    return {m_card->mapToGlobal(QPoint(0, 0)), m_card->size()};
}

bool TrayPanelWindow::isActive() const {
    return windowHandle() && windowHandle()->isActive();
}

bool TrayPanelWindow::event(QEvent* event) {
    // The window's own activation, which follows the window manager's focus also where the widgets' notion of
    // the active window lags behind.
    if (event->type() == QEvent::WinIdChange && windowHandle() && !m_watchingActivation) {
        m_watchingActivation = true;
        connect(windowHandle(), &QWindow::activeChanged, this, [this] {
            if (isActive()) {
                m_activatedSinceShown = isVisible();
                return;
            }
            // The window that took the activation is known once this change has been handled.
            QTimer::singleShot(0, this, &TrayPanelWindow::deactivated);
        });
    }
    return QWidget::event(event);
}

void TrayPanelWindow::deactivated() {
    // Only a panel that has been active loses the activation: not one that is still waiting for it.
    if (!isVisible() || !m_activatedSinceShown || isActive() || m_authWindow)
        return;
    if (waitForAuthenticationWindow())
        return;
    hideNow();
    m_hiddenByDeactivation.start();
}

bool TrayPanelWindow::waitForAuthenticationWindow() {
    m_authWindow = visibleAuthenticationWindow();
    if (m_authWindow)
        m_authWindow->installEventFilter(this);
    return m_authWindow;
}

bool TrayPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_authWindow && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        m_authWindow->removeEventFilter(this);
        m_authWindow = nullptr;
        // Back to the panel, or, when another authentication window follows, wait for that one too.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible() || waitForAuthenticationWindow())
                return;
            raise();
            DesktopSession::activate(windowHandle());
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TrayPanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hideNow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanelWindow::hideNow() {
    if (m_authWindow)
        m_authWindow->removeEventFilter(this);
    m_authWindow = nullptr;
    hide();
}
