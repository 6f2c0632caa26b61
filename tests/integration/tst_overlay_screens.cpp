// The lock overlay's windows on a display of two screens (offscreen platform): one shield per screen, the prompt
// panel, the decoy's way to the prompt, replacement and dismissal, and the order of the guard's cancel.
#include "support/TestMain.h"
#include "ui/lock/FakeCrashAlertView.h"
#include "ui/lock/LockOverlayController.h"
#include "ui/lock/LockOverlayView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// What the guard hands to the overlay, recording every call.
struct GuardProbe {
    explicit GuardProbe(LockOverlayController* overlay) : controller(overlay) {}

    LockOverlayController* controller = nullptr;
    QStringList pins;
    int attempts = 0;
    int cancels = 0;
    bool windowsGoneAtCancel = false;

    void show(bool fakeCrash, bool useTouchID, bool hasPIN, const QString& name = "Text Editor") {
        controller->show(
            name, QString(), fakeCrash, useTouchID, hasPIN,
            [this]() -> QCoro::Task<bool> {
                ++attempts;
                co_return false;
            },
            [this](const QString& pin) {
                pins.append(pin);
                return false;
            },
            [this] {
                ++cancels;
                windowsGoneAtCancel =
                    !controller || (controller->shieldWindows().isEmpty() && !controller->promptPanel());
            });
    }
};

template <typename T> T* find(QWidget* panel, const char* name = nullptr) {
    return name ? panel->findChild<T*>(QString::fromLatin1(name)) : panel->findChild<T*>();
}

class OverlayScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void cleanup() { QTest::qWait(1); } // deferred deletions of the last case

    void oneShieldPerScreenAndThePanelAbove() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(false, false, true);

        const QList<QScreen*> screens = QGuiApplication::screens();
        const QList<QWidget*> shields = controller.shieldWindows();
        QCOMPARE(shields.size(), screens.size());
        for (int i = 0; i < screens.size(); ++i) {
            QCOMPARE(shields[i]->screen(), screens[i]);
            QCOMPARE(shields[i]->geometry(), screens[i]->geometry());
            QVERIFY(shields[i]->isVisible());
            QVERIFY(shields[i]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(shields[i]->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        }
        QWidget* panel = controller.promptPanel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(find<LockOverlayView>(panel));
        QVERIFY(!find<FakeCrashAlertView>(panel));
        // Centred on the primary screen, of its card's size (no compositor here).
        QCOMPARE(panel->width(), 390);
        QCOMPARE(panel->size(), find<LockOverlayView>(panel)->size());
        QVERIFY(qAbs(panel->geometry().center().x() - screens[0]->geometry().center().x()) <= 1);
        QVERIFY(qAbs(panel->geometry().center().y() - screens[0]->geometry().center().y()) <= 1);

        controller.dismiss();
        QVERIFY(controller.shieldWindows().isEmpty());
        QVERIFY(!controller.promptPanel());
        QVERIFY(!panel->isVisible());
        QVERIFY(!shields[0]->isVisible());
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
        // Nothing up: nothing changes.
        controller.dismiss();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void theWindowIsTheCardsSize_data() {
        QTest::addColumn<bool>("fakeCrash");
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<int>("width");
        QTest::newRow("decoy") << true << true << 430;
        QTest::newRow("prompt with PIN") << false << true << 390;
        QTest::newRow("prompt without PIN") << false << false << 390;
    }

    void theWindowIsTheCardsSize() {
        QFETCH(bool, fakeCrash);
        QFETCH(bool, hasPIN);
        QFETCH(int, width);
        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(fakeCrash, false, hasPIN);
        QWidget* panel = controller.promptPanel();
        QWidget* card = fakeCrash ? static_cast<QWidget*>(find<FakeCrashAlertView>(panel))
                                  : static_cast<QWidget*>(find<LockOverlayView>(panel));
        QCOMPARE(panel->width(), width);
        QCOMPARE(panel->size(), card->size());
        QCOMPARE(card->pos(), QPoint(0, 0));
    }

    void aNewShowReplacesTheOldWindows() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(false, false, true, QStringLiteral("First"));
        QPointer<QWidget> firstPanel = controller.promptPanel();
        QList<QPointer<QWidget>> firstShields;
        for (QWidget* shield : controller.shieldWindows())
            firstShields.append(shield);

        guard.show(false, false, true, QStringLiteral("Second"));
        QVERIFY(controller.promptPanel() != firstPanel);
        QVERIFY(!firstPanel || !firstPanel->isVisible());
        for (const auto& shield : firstShields)
            QVERIFY(!shield || !shield->isVisible());
        QCOMPARE(controller.shieldWindows().size(), 2);
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), 3); // two shields and one panel
        QVERIFY(!firstPanel);
        auto* title = find<QLabel>(controller.promptPanel(), "titleLabel");
        QCOMPARE(title->text(), QStringLiteral("Second is Locked"));

        // A decoy replacing a prompt takes the shields down too.
        guard.show(true, false, true, QStringLiteral("Third"));
        QVERIFY(controller.shieldWindows().isEmpty());
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), 1);
        QCOMPARE(guard.cancels, 0);
    }

    void theDecoyRevealsThePromptInTheSamePanel() {
        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(true, false, true);
        QVERIFY(controller.shieldWindows().isEmpty());
        QWidget* panel = controller.promptPanel();
        QVERIFY(find<FakeCrashAlertView>(panel));
        QCOMPARE(panel->width(), 430);

        QTest::mouseClick(find<QPushButton>(panel, "reopenButton"), Qt::LeftButton, Qt::AltModifier);
        QCOMPARE(controller.promptPanel(), panel);
        QCOMPARE(controller.shieldWindows().size(), 2);
        QTRY_VERIFY(!find<FakeCrashAlertView>(panel));
        auto* prompt = find<LockOverlayView>(panel);
        QVERIFY(prompt && prompt->isVisible());
        // The panel grows to hold the prompt and stays centred on the primary screen.
        QVERIFY(panel->height() >= prompt->height());
        QVERIFY(panel->geometry().contains(prompt->geometry().translated(panel->pos())));
        QVERIFY(qAbs(panel->geometry().center().y() - QGuiApplication::primaryScreen()->geometry().center().y()) <= 1);
        // The prompt's appear task: PIN only, so the field has the focus and no attempt starts.
        QTRY_VERIFY(find<QLineEdit>(panel, "pinField")->hasFocus());
        QCOMPARE(guard.attempts, 0);
        QTest::keyClicks(find<QLineEdit>(panel, "pinField"), QStringLiteral("77"));
        QTest::keyClick(find<QLineEdit>(panel, "pinField"), Qt::Key_Return);
        QCOMPARE(guard.pins, QStringList{QStringLiteral("77")});
        QCOMPARE(guard.cancels, 0);
    }

    void cancelRemovesEveryWindowFirst_data() {
        QTest::addColumn<bool>("fakeCrash");
        QTest::addColumn<QString>("button");
        QTest::newRow("prompt Cancel") << false << "cancelButton";
        QTest::newRow("decoy Ignore") << true << "ignoreButton";
        QTest::newRow("decoy Report...") << true << "reportButton";
        QTest::newRow("decoy plain Reopen") << true << "reopenButton";
    }

    void cancelRemovesEveryWindowFirst() {
        QFETCH(bool, fakeCrash);
        QFETCH(QString, button);
        LockOverlayController controller;
        GuardProbe guard(&controller);
        guard.show(fakeCrash, true, true);
        QTest::mouseClick(controller.promptPanel()->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(guard.cancels, 1);
        QVERIFY(guard.windowsGoneAtCancel);
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void callbacksOutliveTheController_data() {
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("cancels");
        QTest::newRow("Ignore runs the guard's cancel") << false << "ignoreButton" << 1;
        QTest::newRow("the hidden gesture does nothing") << true << "reopenButton" << 0;
    }

    void callbacksOutliveTheController() {
        QFETCH(bool, alt);
        QFETCH(QString, button);
        QFETCH(int, cancels);
        auto controller = std::make_unique<LockOverlayController>();
        GuardProbe guard(controller.get());
        guard.show(true, false, true);
        QPointer<QWidget> panel = controller->promptPanel();
        auto* target = panel->findChild<QPushButton*>(button);
        controller.reset();
        guard.controller = nullptr;
        QVERIFY(panel); // still waiting for its deferred deletion
        QTest::mouseClick(target, Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier);
        QCOMPARE(guard.cancels, cancels);
        QVERIFY(QApplication::topLevelWidgets().size() <= 1); // no shield came up
        QTRY_VERIFY(!panel);
    }
};

QK_TEST_MAIN(OverlayScreensTest)
#include "tst_overlay_screens.moc"
