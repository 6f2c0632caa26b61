#include "ui/lock/LockOverlayController.h"

#include "platform/Compositor.h"
#include "platform/InputGrab.h"
#include "secrets/BiometricAuth.h"
#include "ui/auth/AuthDialogs.h"
#include "ui/lock/FakeCrashAlertView.h"
#include "ui/style/WindowShadow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

namespace {

constexpr qreal shieldTintAlpha = 0.72;
// The screen grab is blurred at this fraction of its size, then scaled back up.
constexpr int blurDownscale = 8;
constexpr int blurRadius = 3;
constexpr int blurPasses = 3;
// While the grab is not held yet it is retried often (less often once another program has kept it for a second);
// once held it is renewed, since a popup of this program can take it and give it back to nobody.
constexpr int grabRetryMilliseconds = 20;
constexpr int grabSlowRetryMilliseconds = 200;
constexpr int grabFastRetries = 50;
constexpr int grabRenewMilliseconds = 250;

// One pass of a box blur of `radius` along the rows (or, transposed, the columns) of an RGB32 image.
void boxBlurPass(QImage& image, int radius, bool alongRows) {
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    if (length < 2)
        return;
    std::vector<QRgb> line(static_cast<size_t>(length));
    auto pixel = [&](int lineIndex, int position) -> QRgb& {
        return alongRows ? reinterpret_cast<QRgb*>(image.scanLine(lineIndex))[position]
                         : reinterpret_cast<QRgb*>(image.scanLine(position))[lineIndex];
    };
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        for (int p = 0; p < length; ++p)
            line[size_t(p)] = pixel(l, p);
        auto at = [&](int p) { return line[size_t(qBound(0, p, length - 1))]; };
        int red = 0, green = 0, blue = 0;
        for (int p = -radius; p <= radius; ++p) {
            red += qRed(at(p));
            green += qGreen(at(p));
            blue += qBlue(at(p));
        }
        for (int p = 0; p < length; ++p) {
            pixel(l, p) = qRgb(red / window, green / window, blue / window);
            const QRgb leaving = at(p - radius);
            const QRgb entering = at(p + radius + 1);
            red += qRed(entering) - qRed(leaving);
            green += qGreen(entering) - qGreen(leaving);
            blue += qBlue(entering) - qBlue(leaving);
        }
    }
}

// The screen's picture, small and heavily blurred; null when the screen cannot be grabbed.
QImage blurredGrab(QScreen* screen) {
    const QImage grab = screen->grabWindow(0).toImage();
    if (grab.isNull())
        return {};
    const QSize small = (grab.size() / blurDownscale).expandedTo(QSize(1, 1));
    QImage image =
        grab.convertToFormat(QImage::Format_RGB32).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int pass = 0; pass < blurPasses; ++pass) {
        boxBlurPass(image, blurRadius, true);
        boxBlurPass(image, blurRadius, false);
    }
    return image;
}

QRegion roundedRegion(const QRect& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// A frameless, always-on-top window covering one screen: the blurred picture of the screen under a black tint.
// It takes no focus; a click on it reaches nothing else.
class ShieldWindow : public QWidget {
public:
    ShieldWindow(QScreen* screen, QImage backdrop, bool translucent)
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          m_backdrop(std::move(backdrop)) {
        setObjectName(QStringLiteral("quietkeepShield"));
        setWindowTitle(QStringLiteral("Quietkeep"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        if (translucent && m_backdrop.isNull())
            setAttribute(Qt::WA_TranslucentBackground);
        else
            setAttribute(Qt::WA_OpaquePaintEvent);
        setScreen(screen);
        setGeometry(screen->geometry());
        if (!m_backdrop.isNull()) {
            const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
            m_picture = m_backdrop.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_picture.setDevicePixelRatio(screen->devicePixelRatio());
            QPainter painter(&m_picture);
            painter.fillRect(QRect(QPoint(0, 0), screen->geometry().size()),
                             QColor::fromRgbF(0, 0, 0, shieldTintAlpha));
        }
    }

    // The small blurred picture, for a shield that replaces this one.
    const QImage& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_picture.isNull()) {
            painter.drawImage(QPoint(0, 0), m_picture);
        } else if (testAttribute(Qt::WA_TranslucentBackground)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, shieldTintAlpha));
        } else {
            painter.fillRect(rect(), Qt::black);
        }
    }

private:
    QImage m_backdrop;
    QImage m_picture;
};

// The root view of the prompt panel: the decoy while `showingFakeCrash`, otherwise a fresh unlock prompt.
class LockOverlayContainerView : public QWidget {
public:
    struct Fields {
        QString appName;
        QString appPath;
        bool initialFakeCrash = false;
        bool useTouchID = false;
        bool hasPIN = false;
        std::function<void()> onSwitchToRealLock;
        LockOverlayView::BiometricAuthHandler onBiometricAuth;
        LockOverlayView::VerifyPINHandler onVerifyPIN;
        LockOverlayView::CancelHandler onCancel;
        QString biometryLabel;
    };

    LockOverlayContainerView(Fields fields, QWidget* parent)
        : QWidget(parent), m_fields(std::move(fields)), m_showingFakeCrash(m_fields.initialFakeCrash) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        build();
    }

    QWidget* content() const { return m_content; }
    std::function<void()> contentReplaced;

private:
    void build() {
        if (m_showingFakeCrash) {
            m_content = new FakeCrashAlertView(
                m_fields.appName,
                [this] {
                    if (m_fields.onSwitchToRealLock)
                        m_fields.onSwitchToRealLock();
                    m_showingFakeCrash = false;
                    replaceContent();
                },
                m_fields.onCancel, this);
        } else {
            m_content = new LockOverlayView(m_fields.appName, m_fields.appPath, m_fields.useTouchID, m_fields.hasPIN,
                                            m_fields.onBiometricAuth, m_fields.onVerifyPIN, m_fields.onCancel,
                                            m_fields.biometryLabel, this);
        }
        m_layout->addWidget(m_content);
    }

    void replaceContent() {
        // The decoy is still running the action that brought us here.
        QWidget* previous = m_content;
        m_layout->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
        build();
        m_content->show();
        m_content->setFocus(Qt::OtherFocusReason);
        if (contentReplaced)
            contentReplaced();
    }

    Fields m_fields;
    bool m_showingFakeCrash;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
};

// The floating window above the shields hosting the container, centred on the primary screen and sized to the
// card it shows. Without a compositor it is opaque and shaped to the card's rounded outline, so the shield or the
// desktop shows at the corners; with one it is translucent and leaves room around the card for its soft shadow.
class PromptPanel : public QWidget {
public:
    explicit PromptPanel(LockOverlayContainerView::Fields fields)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_composited(Compositor::isActive()) {
        setObjectName(QStringLiteral("quietkeepPromptPanel"));
        setWindowTitle(QStringLiteral("Quietkeep"));
        setAttribute(Qt::WA_DeleteOnClose);
        if (m_composited)
            setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margins());
        m_container = new LockOverlayContainerView(std::move(fields), this);
        m_container->contentReplaced = [this] {
            watchContent();
            fitAndCentre();
        };
        layout->addWidget(m_container);
        watchContent();
        fitAndCentre();
    }

    QWidget* content() const { return m_container->content(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_container->content()) {
            // The window follows the card's size: when its message line appears, and when the decoy gives way.
            if (event->type() == QEvent::LayoutRequest)
                QTimer::singleShot(0, this, [this] { fit(); });
            if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
                updateShape();
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        updateShape();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect card = cardRect();
        if (!m_composited) {
            // Under the card's own translucent fill: the card's colour, never the black of an empty window.
            painter.fillRect(rect(), cardFill());
            return;
        }
        WindowShadow::paint(painter, card, cardRadius());
    }

    // Dragging the card's background moves the panel. The grab brings presses outside the panel here too;
    // those move nothing.
    void mousePressEvent(QMouseEvent* event) override {
        m_dragging = event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint());
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_dragging && event->buttons().testFlag(Qt::LeftButton))
            move(event->globalPosition().toPoint() - m_dragOffset);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

private:
    void watchContent() { m_container->content()->installEventFilter(this); }

    bool showsDecoy() const { return qobject_cast<FakeCrashAlertView*>(m_container->content()) != nullptr; }
    qreal cardRadius() const { return showsDecoy() ? FakeCrashAlertView::cornerRadius : LockOverlayView::cornerRadius; }
    QColor cardFill() const {
        if (auto* decoy = qobject_cast<FakeCrashAlertView*>(m_container->content()))
            return decoy->cardFill();
        return LockOverlayView::cardFill();
    }

    QRect cardRect() const {
        QWidget* view = m_container->content();
        return view ? QRect(view->mapTo(this, QPoint(0, 0)), view->size()) : rect();
    }

    QMargins margins() const { return m_composited ? WindowShadow::margins() : QMargins(); }

    // The card's own height at its fixed width, and the window around it; the top edge stays where it is.
    void fit() {
        QWidget* view = m_container->content();
        if (!view)
            return;
        const int width = view->minimumWidth();
        const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
        const QMargins around = margins();
        setFixedSize(width + around.left() + around.right(), height + around.top() + around.bottom());
    }

    void fitAndCentre() {
        fit();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    void updateShape() {
        if (m_composited || !m_container->content())
            return;
        setMask(roundedRegion(cardRect(), cardRadius()));
        update();
    }

    LockOverlayContainerView* m_container = nullptr;
    const bool m_composited;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace

LockOverlayController::LockOverlayController(QObject* parent) : QObject(parent) {
    m_grabKeeper.setSingleShot(false);
    connect(&m_grabKeeper, &QTimer::timeout, this, &LockOverlayController::keepInputGrab);
}

namespace {

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// The widget window that `window` belongs to.
QWidget* widgetOf(QWindow* window) {
    if (!window)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

} // namespace

bool LockOverlayController::ownsWindow(const QWidget* widget) const {
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return false;
    if (window == m_promptPanel)
        return true;
    for (const QPointer<QWidget>& shield : m_shieldWindows)
        if (window == shield)
            return true;
    return AuthWindowOwner::owns(window);
}

QWidget* LockOverlayController::inputWindow() const {
    QWidget* attempt = AuthWindowOwner::shownWindow();
    // The user's click decides while the window it was made beside is still the one shown.
    if (m_clickedWindow && m_clickedWindow->isVisible() && m_clickedBeside == attempt)
        return m_clickedWindow;
    return attempt ? attempt : m_promptPanel.data();
}

bool LockOverlayController::hasInputFocus() const {
    QWidget* focused = widgetOf(QGuiApplication::focusWindow());
    return focused && focused == inputWindow();
}

void LockOverlayController::takeInputFocus(QWidget* window) {
    if (!window)
        window = inputWindow();
    if (!window || !window->isVisible())
        return;
    // A menu of ours would keep every key and click to itself.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (ownsWindow(popup))
            break;
        popup->close();
    }
    InputGrab::focus(window->windowHandle());
    window->activateWindow();
}

bool LockOverlayController::eventFilter(QObject* watched, QEvent* event) {
    if (!m_promptPanel || !isInputEvent(event->type()))
        return false;
    const QWidget* target = qobject_cast<QWidget*>(watched);
    if (!target) {
        if (auto* shortcut = qobject_cast<QShortcut*>(watched))
            target = qobject_cast<QWidget*>(shortcut->parent());
        else if (event->type() == QEvent::Shortcut)
            return true; // an action of another window
        else
            return false; // on its way to a widget, where it is looked at
    }
    if (!ownsWindow(target))
        return true;
    // A click on the prompt while its password dialog has the keyboard gives it back to the prompt, and the
    // other way round. The shields take no focus.
    QWidget* window = target->window();
    if (event->type() == QEvent::MouseButtonPress && (window == m_promptPanel || AuthWindowOwner::owns(window))) {
        m_clickedWindow = window;
        m_clickedBeside = AuthWindowOwner::shownWindow();
        if (window != QApplication::activeWindow())
            takeInputFocus(window);
    }
    return false;
}

LockOverlayController::~LockOverlayController() {
    dismiss();
}

void LockOverlayController::show(const QString& appName, const QString& appPath, bool fakeCrashMode, bool useTouchID,
                                 bool hasPIN, BiometricAuthHandler onBiometricAuth, VerifyPINHandler onVerifyPIN,
                                 CancelHandler onCancel) {
    // The shields being replaced hid the screens: their pictures stand for what is under them now.
    m_reusableBackdrops.clear();
    for (const QPointer<QWidget>& shield : std::as_const(m_shieldWindows))
        if (shield)
            m_reusableBackdrops.insert(shield->screen(), static_cast<ShieldWindow*>(shield.data())->backdrop());

    dismiss();
    if (!fakeCrashMode)
        showFullScreenBlurShields();
    m_reusableBackdrops.clear();

    QPointer<LockOverlayController> self(this);
    LockOverlayContainerView::Fields fields;
    fields.appName = appName;
    fields.appPath = appPath;
    fields.initialFakeCrash = fakeCrashMode;
    fields.useTouchID = useTouchID;
    fields.hasPIN = hasPIN;
    fields.onBiometricAuth = std::move(onBiometricAuth);
    fields.onVerifyPIN = std::move(onVerifyPIN);
    fields.onSwitchToRealLock = [self] {
        if (!self)
            return;
        self->showFullScreenBlurShields();
        if (QWidget* panel = self->m_promptPanel) {
            panel->raise();
            self->takeInputFocus(panel);
        }
    };
    fields.onCancel = [self, onCancel = std::move(onCancel)] {
        if (self)
            self->dismiss();
        if (onCancel)
            onCancel();
    };
    fields.biometryLabel = BiometricAuth::biometryLabel();

    auto* panel = new PromptPanel(std::move(fields));
    m_promptPanel = panel;
    AuthWindowOwner::set(panel);
    // Until it is gone no other window of ours gets a key or a click, nor keeps the keyboard.
    qApp->installEventFilter(this);
    m_clickedWindow = nullptr;
    m_clickedBeside = nullptr;
    m_focusWatch = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_promptPanel && m_grabHeld && !hasInputFocus())
                takeInputFocus();
        });
    });
    panel->show();
    panel->raise();
    panel->activateWindow();

    m_grabHeld = false;
    m_grabFailures = 0;
    keepInputGrab();
}

void LockOverlayController::dismiss() {
    m_grabKeeper.stop();
    const bool wasUp = m_promptPanel != nullptr;
    m_grabHeld = false;
    m_grabFailures = 0;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    disconnect(m_focusWatch);
    // The attempt's windows go with the prompt, the attempt is cancelled.
    AuthWindowOwner::set(nullptr);
    if (QWidget* panel = m_promptPanel) {
        panel->hide();
        panel->deleteLater();
    }
    m_promptPanel = nullptr;
    for (const QPointer<QWidget>& shield : std::as_const(m_shieldWindows)) {
        if (shield) {
            shield->hide();
            shield->deleteLater();
        }
    }
    m_shieldWindows.clear();
    // Also sends the unmapping on its way at once.
    if (wasUp)
        InputGrab::release();
}

QList<QWidget*> LockOverlayController::shieldWindows() const {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& shield : m_shieldWindows)
        if (shield)
            windows.append(shield);
    return windows;
}

void LockOverlayController::showFullScreenBlurShields() {
    if (!m_shieldWindows.isEmpty())
        return;
    const bool translucent = Compositor::isActive();
    for (QScreen* screen : QGuiApplication::screens()) {
        QImage backdrop = m_reusableBackdrops.value(screen);
        if (backdrop.isNull())
            backdrop = blurredGrab(screen);
        auto* shield = new ShieldWindow(screen, std::move(backdrop), translucent);
        shield->show();
        shield->raise();
        m_shieldWindows.append(shield);
    }
}

void LockOverlayController::keepInputGrab() {
    QWidget* panel = m_promptPanel;
    if (!panel || !InputGrab::isAvailable()) {
        m_grabKeeper.stop();
        return;
    }
    m_grabHeld = InputGrab::hold(panel->windowHandle());
    m_grabFailures = m_grabHeld ? 0 : m_grabFailures + 1;
    // The keys go to the window of ours that has the focus: the prompt's, or its password dialog's.
    if (m_grabHeld && !hasInputFocus())
        takeInputFocus();
    if (m_grabHeld)
        m_grabKeeper.start(grabRenewMilliseconds);
    else
        m_grabKeeper.start(m_grabFailures < grabFastRetries ? grabRetryMilliseconds : grabSlowRetryMilliseconds);
}
