// The lock overlay's real windows under Xvfb and openbox, next to another program's window (xev): the shield
// covers the screen, the panel sits above it, keys reach the prompt's PIN field and neither keys nor clicks reach
// the other program, also with no shield (the decoy), and the grab ends with the overlay.
// With QK_OVERLAY_SCREENSHOTS=<folder> the test saves pictures of the shield, the prompt and the decoy there.
#include "platform/Compositor.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/auth/AuthDialogs.h"
#include "ui/lock/FakeCrashAlertView.h"
#include "ui/lock/LockOverlayController.h"
#include "ui/lock/LockOverlayView.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <optional>

namespace {

// Runs xdotool, bounded in time (a window that refuses focus makes some of its calls hang), while our event loop
// keeps running: the overlay handles each event as it comes, as it would for a person at the keyboard.
bool xdotool(const QStringList& arguments) {
    return X11Test::xdotoolWhileRunning(arguments);
}

QString windowIdText(WId id) {
    return QStringLiteral("0x%1").arg(quint64(id), 0, 16);
}

// The window manager's stacking order, bottom to top, of the windows it manages.
QStringList stackingOrder() {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    process.waitForFinished(5000);
    const QString text = QString::fromLatin1(process.readAllStandardOutput());
    QStringList ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    for (auto match = hex.globalMatch(text); match.hasNext();)
        ids.append(QStringLiteral("0x%1").arg(match.next().captured().mid(2).toULongLong(nullptr, 16), 0, 16));
    return ids;
}

QColor screenPixel(const QPoint& globalPoint) {
    QScreen* screen = QGuiApplication::screenAt(globalPoint);
    const QPoint local = globalPoint - screen->geometry().topLeft();
    return screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage().pixelColor(0, 0);
}

void saveScreenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("QK_OVERLAY_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QPoint centreOf(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// A plain white window of ours with that title, shown over `geometry`.
void showWhite(QWidget& window, const QString& title, const QRect& geometry) {
    window.setWindowTitle(title);
    window.setAutoFillBackground(true);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setGeometry(geometry);
    window.show();
}

bool closeTo(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Whether each corner of the panel's card shows what is behind the panel just outside the card's rounded edge,
// as a point beside the panel does, and not the panel's own transparent (without a compositor, black) pixels.
QString cornersShowWhatIsBehind(QWidget* panel) {
    QWidget* card = panel->findChild<LockOverlayView*>();
    if (!card)
        card = panel->findChild<FakeCrashAlertView*>();
    if (!card)
        return QStringLiteral("no card");
    const QRect outside = panel->frameGeometry().adjusted(-6, -6, 6, 6);
    const QRect inCard(card->mapToGlobal(QPoint(0, 0)), card->size());
    const QList<std::pair<QPoint, QPoint>> corners{{inCard.topLeft() + QPoint(2, 2), outside.topLeft()},
                                                   {inCard.topRight() + QPoint(-2, 2), outside.topRight()},
                                                   {inCard.bottomLeft() + QPoint(2, -2), outside.bottomLeft()},
                                                   {inCard.bottomRight() + QPoint(-2, -2), outside.bottomRight()}};
    for (const auto& [corner, beside] : corners) {
        const QColor seen = screenPixel(corner);
        const QColor behind = screenPixel(beside);
        if (!closeTo(seen, behind))
            return QStringLiteral("at %1,%2: %3, beside the panel: %4")
                .arg(corner.x())
                .arg(corner.y())
                .arg(seen.name(), behind.name());
    }
    return {};
}

// The decoy reads the keyboard's modifier state when its action runs, so Alt stays down until it has run.
QStringList withAlt(QStringList arguments) {
    return QStringList{QStringLiteral("keydown"), QStringLiteral("alt")} + arguments +
           QStringList{QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("keyup"), QStringLiteral("alt")};
}

bool click(const QPoint& point, bool alt = false) {
    const QStringList arguments{QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                QStringLiteral("click"), QStringLiteral("1")};
    return xdotool(alt ? withAlt(arguments) : arguments);
}

// Another program's window: xev, reporting the key presses and button presses it receives.
class OtherClient {
public:
    OtherClient() {
        m_process.start(QStringLiteral("/usr/bin/xev"),
                        {QStringLiteral("-geometry"), QStringLiteral("360x260+40+40"), QStringLiteral("-name"),
                         QStringLiteral("qk-other-client"), QStringLiteral("-event"), QStringLiteral("keyboard"),
                         QStringLiteral("-event"), QStringLiteral("button")});
    }
    ~OtherClient() {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool waitForWindow() {
        const QRegularExpression outer(QStringLiteral("Outer window is (0x[0-9a-f]+)"));
        for (int i = 0; i < 100 && m_window.isEmpty(); ++i) {
            m_process.waitForReadyRead(100);
            m_output += QString::fromLatin1(m_process.readAllStandardOutput());
            const auto match = outer.match(m_output);
            if (match.hasMatch())
                m_window = match.captured(1);
        }
        if (m_window.isEmpty())
            return false;
        // Mapped and managed.
        for (int i = 0; i < 100; ++i) {
            if (stackingOrder().contains(m_window))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QString window() const { return m_window; }
    QPoint centre() const { return {40 + 180, 40 + 130}; }

    int keyPresses() { return count(QStringLiteral("KeyPress event")); }
    int buttonPresses() { return count(QStringLiteral("ButtonPress event")); }

private:
    int count(const QString& what) {
        QTest::qWait(150);
        m_output += QString::fromLatin1(m_process.readAllStandardOutput());
        return int(m_output.count(what));
    }

    QProcess m_process;
    QString m_output;
    QString m_window;
};

struct GuardProbe {
    explicit GuardProbe(LockOverlayController* overlay) : controller(overlay) {}

    LockOverlayController* controller = nullptr;
    QStringList pins;
    int cancels = 0;

    void show(bool fakeCrash, bool hasPIN) {
        controller->show(
            QStringLiteral("Text Editor"), QString(), fakeCrash, false, hasPIN,
            []() -> QCoro::Task<bool> { co_return false; },
            [this](const QString& pin) {
                pins.append(pin);
                return false;
            },
            [this] { ++cancels; });
    }

    // Shows the overlay and waits until its panel is on screen and holds the grab.
    bool showAndWaitForGrab(bool fakeCrash, bool hasPIN) {
        show(fakeCrash, hasPIN);
        return QTest::qWaitForWindowExposed(controller->promptPanel()) &&
               QTest::qWaitFor([this] { return controller->holdsInputGrab(); });
    }
};

} // namespace

class OverlayX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_other.waitForWindow());
        // The probe works: with no overlay, typed keys and clicks reach it.
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_other.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
        QVERIFY(click(m_other.centre()));
        QCOMPARE(m_other.keyPresses(), 2);
        QCOMPARE(m_other.buttonPresses(), 1);
    }

    void init() {
        m_keys = m_other.keyPresses();
        m_buttons = m_other.buttonPresses();
    }

    void cleanup() { QTest::qWait(50); }

    void shieldCoversTheScreenAndThePanelIsAbove() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(false, true));
        QWidget* panel = controller.promptPanel();

        const QList<QWidget*> shields = controller.shieldWindows();
        QCOMPARE(shields.size(), QGuiApplication::screens().size());
        for (QWidget* shield : shields) {
            QVERIFY(QTest::qWaitForWindowExposed(shield));
            QTRY_COMPARE(shield->windowHandle()->geometry(), shield->screen()->geometry());
        }
        // Bottom to top: the other program, the shield, the panel.
        QTRY_VERIFY(stackingOrder().contains(windowIdText(panel->winId())));
        const QStringList order = stackingOrder();
        const auto panelIndex = order.indexOf(windowIdText(panel->winId()));
        const auto shieldIndex = order.indexOf(windowIdText(shields[0]->winId()));
        QVERIFY2(order.indexOf(m_other.window()) < shieldIndex, qPrintable(order.join(' ')));
        QVERIFY2(shieldIndex < panelIndex, qPrintable(order.join(' ')));

        // What shows where the other program's white window is: the darkened, blurred picture.
        QTest::qWait(100);
        const QColor covered = screenPixel(m_other.centre());
        QVERIFY2(covered.lightness() < 110, qPrintable(covered.name()));
        saveScreenshot(QStringLiteral("prompt"));
    }

    void keysReachThePromptAndNothingReachesTheOtherProgram() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(false, true));

        // The window manager gives the other program the focus behind the shield.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), m_other.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("4321")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(guard.pins, QStringList{QStringLiteral("4321")});
        QVERIFY(click(m_other.centre()));
        QCOMPARE(m_other.keyPresses(), m_keys);
        QCOMPARE(m_other.buttonPresses(), m_buttons);
        QCOMPARE(guard.cancels, 0);

        // Escape cancels; the grab goes with the overlay.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_COMPARE(guard.cancels, 1);
        QVERIFY(!controller.promptPanel());
        QVERIFY(!controller.holdsInputGrab());
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_other.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("z")}));
        QCOMPARE(m_other.keyPresses(), m_keys + 1);
    }

    void draggingTheCardMovesThePanel() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(false, true));
        QWidget* panel = controller.promptPanel();
        auto drag = [](const QPoint& from, const QPoint& by) {
            return xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove_relative"),
                            QStringLiteral("--"), QString::number(by.x()), QString::number(by.y()),
                            QStringLiteral("mouseup"), QStringLiteral("1")});
        };
        const QPoint start = panel->pos();
        auto* view = panel->findChild<LockOverlayView*>();
        const QPoint background = view->mapToGlobal(QPoint(12, 12)); // inside the card's padding
        QVERIFY(drag(background, QPoint(-120, 60)));
        QTRY_COMPARE(panel->pos(), start + QPoint(-120, 60));
        // A press outside the panel (it reaches the panel through the grab) moves nothing.
        QVERIFY(drag(QPoint(20, 700), QPoint(80, -40)));
        QTest::qWait(200);
        QCOMPARE(panel->pos(), start + QPoint(-120, 60));
        QCOMPARE(guard.cancels, 0);
    }

    void theGrabComesBackAfterAPopupOfOurs() {
        // A menu of this program (the tray menu, say) takes the grab while it is open and drops it on closing.
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(false, true));
        QMenu menu;
        menu.addAction(QStringLiteral("Open Quietkeep"));
        menu.popup(QPoint(700, 80));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(100);
        menu.close();
        QTest::qWait(600);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), m_other.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("31")}));
        QVERIFY(click(m_other.centre()));
        QCOMPARE(m_other.keyPresses(), m_keys);
        QCOMPARE(m_other.buttonPresses(), m_buttons);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(guard.pins, QStringList{QStringLiteral("31")});
    }

    void aWindowOpenedBehindTheShieldGetsNothing() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(false, true));

        // The window manager maps, raises and focuses a new window of another program.
        OtherClient late;
        QVERIFY(late.waitForWindow());
        const QString shield = windowIdText(controller.shieldWindows().first()->winId());
        QTRY_VERIFY(stackingOrder().indexOf(late.window()) < stackingOrder().indexOf(shield));
        QVERIFY(xdotool({QStringLiteral("windowfocus"), late.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("55")}));
        QVERIFY(click(late.centre()));
        QCOMPARE(late.keyPresses(), 0);
        QCOMPARE(late.buttonPresses(), 0);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(guard.pins, QStringList{QStringLiteral("55")});
    }

    void aReplacingPromptShowsTheSamePicture() {
        // The new shield shows what the old one hid, not the old shield itself darkened once more. The window
        // below is one whose content the X server does not repaint by itself (no background), like most
        // programs' windows: right after the old shield goes, the screen still shows the shield there.
        QWidget below;
        showWhite(below, QStringLiteral("qk-below"), QRect(600, 420, 300, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        const QPoint probe = below.geometry().center();
        QTRY_COMPARE(screenPixel(probe), QColor(Qt::white));

        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(false, true);
        QVERIFY(QTest::qWaitForWindowExposed(controller.promptPanel()));
        QTest::qWait(100);
        const int before = screenPixel(probe).lightness();
        QVERIFY(before < 110);
        guard.show(false, false);
        QVERIFY(QTest::qWaitForWindowExposed(controller.promptPanel()));
        for (QWidget* shield : controller.shieldWindows())
            QVERIFY(QTest::qWaitForWindowExposed(shield));
        QTest::qWait(100);
        const int after = screenPixel(probe).lightness();
        QVERIFY2(qAbs(after - before) <= 3, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), controller.shieldWindows().size() + 2);
    }

    void theDecoyHoldsTheGrabWithoutAShield() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(true, true));
        QWidget* panel = controller.promptPanel();
        QVERIFY(controller.shieldWindows().isEmpty());
        QTest::qWait(100);
        QCOMPARE(screenPixel(m_other.centre()), QColor(Qt::white)); // nothing covers the other program
        saveScreenshot(QStringLiteral("decoy"));

        QVERIFY(xdotool({QStringLiteral("windowfocus"), m_other.window()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("xy")}));
        QVERIFY(click(m_other.centre()));
        QVERIFY(click(m_other.centre(), true));
        QCOMPARE(m_other.keyPresses(), m_keys);
        QCOMPARE(m_other.buttonPresses(), m_buttons);
        QCOMPARE(guard.cancels, 0);
        QVERIFY(panel->isVisible());
    }

    void leavingTheDecoy_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reveals");
        QTest::newRow("Ignore") << "ignoreButton" << false;
        QTest::newRow("Report...") << "reportButton" << false;
        QTest::newRow("Reopen") << "reopenButton" << false;
        QTest::newRow("Return") << "Return" << false;
        QTest::newRow("Escape does nothing, then Alt-click on Reopen") << "Escape" << true;
        QTest::newRow("Alt-Return") << "Alt Return" << true;
    }

    void leavingTheDecoy() {
        QFETCH(QString, how);
        QFETCH(bool, reveals);
        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(true, true));
        QPointer<QWidget> panel = controller.promptPanel();

        if (how.endsWith(QLatin1String("Button"))) {
            QVERIFY(click(centreOf(panel->findChild<QPushButton*>(how))));
        } else if (how == QLatin1String("Escape")) {
            QVERIFY(xdotool({QStringLiteral("key"), how}));
            QTest::qWait(200);
            QCOMPARE(guard.cancels, 0);
            QVERIFY(click(centreOf(panel->findChild<QPushButton*>(QStringLiteral("reopenButton"))), true));
        } else if (how == QLatin1String("Alt Return")) {
            QVERIFY(xdotool(withAlt({QStringLiteral("key"), QStringLiteral("Return")})));
        } else {
            QVERIFY(xdotool({QStringLiteral("key"), how}));
        }

        if (!reveals) {
            QTRY_COMPARE(guard.cancels, 1);
            QVERIFY(!controller.promptPanel());
            QVERIFY(controller.shieldWindows().isEmpty());
            return;
        }
        QTRY_VERIFY(panel && panel->findChild<LockOverlayView*>());
        QCOMPARE(controller.promptPanel(), panel);
        const QList<QWidget*> shields = controller.shieldWindows();
        QCOMPARE(shields.size(), QGuiApplication::screens().size());
        for (QWidget* shield : shields)
            QVERIFY(QTest::qWaitForWindowExposed(shield));
        QTRY_VERIFY(stackingOrder().indexOf(windowIdText(shields[0]->winId())) >= 0);
        QTRY_VERIFY(stackingOrder().indexOf(windowIdText(shields[0]->winId())) <
                    stackingOrder().indexOf(windowIdText(panel->winId())));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("12")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(guard.pins, QStringList{QStringLiteral("12")});
        QCOMPARE(guard.cancels, 0);
        QCOMPARE(m_other.keyPresses(), m_keys);
        if (how == QLatin1String("Alt Return"))
            saveScreenshot(QStringLiteral("prompt-after-decoy"));
    }

    // Without a compositor the panel is shaped to its rounded card: outside a corner shows the shield (or, for the
    // decoy, the desktop), not a black square, also once the decoy gave way to the prompt and once the card grew.
    void theCardsCornersShowWhatIsBehind_data() {
        QTest::addColumn<bool>("fakeCrash");
        QTest::addColumn<QString>("then");
        QTest::newRow("prompt") << false << "";
        QTest::newRow("prompt grown by a message") << false << "wrong PIN";
        QTest::newRow("decoy") << true << "";
        QTest::newRow("prompt after the decoy") << true << "reveal";
    }
    void theCardsCornersShowWhatIsBehind() {
        QFETCH(bool, fakeCrash);
        QFETCH(QString, then);
        QVERIFY(!Compositor::isActive());
        // A white desktop, so the shield's darkened picture of it is no black either.
        QWidget desktop(nullptr, Qt::FramelessWindowHint);
        showWhite(desktop, QStringLiteral("qk-white-desktop"), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));
        QTRY_COMPARE(screenPixel(QPoint(5, 5)), QColor(Qt::white));

        LockOverlayController controller;
        GuardProbe guard(&controller);
        QVERIFY(guard.showAndWaitForGrab(fakeCrash, true));
        QPointer<QWidget> panel = controller.promptPanel();
        for (QWidget* shield : controller.shieldWindows())
            QVERIFY(QTest::qWaitForWindowExposed(shield));
        if (then == QLatin1String("wrong PIN")) {
            auto* prompt = panel->findChild<LockOverlayView*>();
            const int height = prompt->height();
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("99")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            QTRY_COMPARE(guard.pins, QStringList{QStringLiteral("99")});
            QTRY_VERIFY(prompt->height() > height);
        } else if (then == QLatin1String("reveal")) {
            QVERIFY(click(centreOf(panel->findChild<QPushButton*>(QStringLiteral("reopenButton"))), true));
            QTRY_VERIFY(panel && panel->findChild<LockOverlayView*>());
            for (QWidget* shield : controller.shieldWindows())
                QVERIFY(QTest::qWaitForWindowExposed(shield));
        }
        // The card itself is on the screen, unlike what is behind it (until it is painted, its corners would show
        // what is behind trivially), and just outside its rounded outline the screen shows what is behind.
        QTRY_VERIFY(
            !closeTo(screenPixel(centreOf(panel)), screenPixel(panel->frameGeometry().topLeft() - QPoint(6, 6))));
        QTRY_COMPARE(cornersShowWhatIsBehind(panel), QString());
    }

    void thePasswordDialogWorksAboveTheOverlay() {
        // The attempt shows the program's own password dialog: it comes above the shield and the panel, and
        // takes keys and clicks while the overlay holds the grab.
        LockOverlayController controller;
        QPointer<PasswordDialog> dialog;
        QByteArray typed;
        int attempts = 0;
        controller.show(
            QStringLiteral("Text Editor"), QString(), false, false, false,
            [&]() -> QCoro::Task<bool> {
                ++attempts;
                PasswordDialog window(QStringLiteral("Unlock Text Editor"));
                dialog = &window;
                presentAuthWindow(&window);
                co_await qCoro(&window, &PasswordDialog::decided);
                typed = window.takePassword();
                co_return false;
            },
            [](const QString&) { return false; }, [] {});
        QWidget* panel = controller.promptPanel();
        QTRY_VERIFY(dialog && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(controller.holdsInputGrab());
        QTRY_VERIFY(stackingOrder().contains(windowIdText(dialog->winId())));
        QTRY_VERIFY(stackingOrder().indexOf(windowIdText(panel->winId())) <
                    stackingOrder().indexOf(windowIdText(dialog->winId())));
        QTRY_VERIFY(dialog->isActiveWindow());

        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("secret")}));
        QTRY_COMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("passwordField"))->text(), QStringLiteral("secret"));
        saveScreenshot(QStringLiteral("password-dialog"));
        QVERIFY(click(centreOf(dialog->findChild<QPushButton*>(QStringLiteral("okButton")))));
        QTRY_COMPARE(typed, QByteArray("secret"));
        QTRY_COMPARE(panel->findChild<LockOverlayView*>()->errorMessage(),
                     std::optional<QString>(QStringLiteral("Authentication failed or cancelled.")));
        QCOMPARE(attempts, 1);
        QCOMPARE(m_other.keyPresses(), m_keys);
        QCOMPARE(m_other.buttonPresses(), m_buttons);
    }

private:
    OtherClient m_other;
    int m_keys = 0;
    int m_buttons = 0;
};

QK_TEST_MAIN(OverlayX11Test)
#include "tst_overlay_x11.moc"
