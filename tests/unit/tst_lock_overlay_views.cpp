// The unlock prompt and the decoy crash alert: texts, states, keys and what reaches their callbacks.
#include "support/TestMain.h"
#include "ui/lock/FakeCrashAlertView.h"
#include "ui/lock/LockOverlayView.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <QCoro/QCoroSignal>

#include <memory>

// Holds a biometric attempt open until the test decides its outcome. The decision reaches the attempt through the
// event loop: a test lets it arrive before the gate goes (else the attempt never ends).
class AttemptGate : public QObject {
    Q_OBJECT
public:
    int started = 0;
    LockOverlayView::BiometricAuthHandler handler() {
        return [this]() -> QCoro::Task<bool> {
            ++started;
            const bool outcome = co_await qCoro(this, &AttemptGate::decided);
            co_return outcome;
        };
    }
Q_SIGNALS:
    void decided(bool unlocked);
};

struct PromptProbe {
    AttemptGate gate;
    QStringList pins;
    bool acceptPIN = false;
    int cancels = 0;

    std::unique_ptr<LockOverlayView> make(bool useTouchID, bool hasPIN, const QString& label = "Fingerprint") {
        auto view = std::make_unique<LockOverlayView>(
            QStringLiteral("Text Editor"), QString(), useTouchID, hasPIN, gate.handler(),
            [this](const QString& pin) {
                pins.append(pin);
                return acceptPIN;
            },
            [this] { ++cancels; }, label);
        return view;
    }
};

template <typename T> T* child(QWidget* view, const char* name) {
    return view->findChild<T*>(QString::fromLatin1(name));
}

class LockOverlayViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void promptLayoutFollowsTheSettings_data() {
        QTest::addColumn<bool>("useTouchID");
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("attemptText"); // empty: no attempt button
        QTest::addColumn<bool>("attemptsAtOnce");
        QTest::newRow("fingerprint and PIN") << true << true << "Use Fingerprint or Quietkeep PIN to unlock"
                                             << "Fingerprint" << true;
        QTest::newRow("fingerprint only") << true << false << "Use Fingerprint to unlock"
                                          << "Fingerprint" << true;
        QTest::newRow("PIN only") << false << true << "Enter Quietkeep PIN to unlock"
                                  << "" << false;
        QTest::newRow("password only") << false << false << "Enter login password to unlock"
                                       << "Login Password" << true;
    }

    void promptLayoutFollowsTheSettings() {
        QFETCH(bool, useTouchID);
        QFETCH(bool, hasPIN);
        QFETCH(QString, subtitle);
        QFETCH(QString, attemptText);
        QFETCH(bool, attemptsAtOnce);

        PromptProbe probe;
        auto view = probe.make(useTouchID, hasPIN);
        QCOMPARE(view->width(), 390);
        QCOMPARE(child<QLabel>(view.get(), "titleLabel")->text(), QStringLiteral("Text Editor is Locked"));
        QCOMPARE(child<QLabel>(view.get(), "subtitleLabel")->text(), subtitle);
        QCOMPARE(child<QLineEdit>(view.get(), "pinField") != nullptr, hasPIN);
        QCOMPARE(child<QPushButton>(view.get(), "unlockButton") != nullptr, hasPIN);
        auto* attempt = child<QPushButton>(view.get(), "attemptButton");
        QCOMPARE(attempt != nullptr, !attemptText.isEmpty());
        if (attempt)
            QCOMPARE(attempt->text(), attemptText);
        QVERIFY(child<QLabel>(view.get(), "messageLabel")->isHidden());

        // The appear task: an attempt at once, or the PIN field's focus and no attempt.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(probe.gate.started, attemptsAtOnce ? 1 : 0);
        if (!attemptsAtOnce) {
            QTRY_VERIFY(child<QLineEdit>(view.get(), "pinField")->hasFocus());
            QTest::qWait(20);
            QCOMPARE(probe.gate.started, 0);
        }
        // The appear task runs once, not on every show.
        view->hide();
        view->show();
        QTest::qWait(20);
        QCOMPARE(probe.gate.started, attemptsAtOnce ? 1 : 0);
        Q_EMIT probe.gate.decided(false);
        QTRY_VERIFY(!view->isAuthenticating());
    }

    void theViewsTakeTheKitsTypeAndMeasures() {
        PromptProbe probe;
        auto prompt = std::make_unique<LockOverlayView>(
            QStringLiteral("A Text Editor With A Name Too Long For One Line"), QString(), false, true,
            probe.gate.handler(), [](const QString&) { return false; }, [] {}, QStringLiteral("Fingerprint"));
        prompt->show();
        auto* title = child<QLabel>(prompt.get(), "titleLabel");
        QCOMPARE(title->font(), TextStyles::font(TextStyles::Style::title3, QFont::Bold));
        QCOMPARE(child<QLabel>(prompt.get(), "subtitleLabel")->font(), TextStyles::font(TextStyles::Style::caption));
        QCOMPARE(child<QPushButton>(prompt.get(), "unlockButton")->font().pointSizeF(),
                 TextStyles::font(TextStyles::Style::body).pointSizeF());
        // The long title wraps inside the card rather than being cut.
        QVERIFY(title->wordWrap());
        QCOMPARE(prompt->width(), LockOverlayView::viewWidth);
        QVERIFY(title->height() > QFontMetrics(title->font()).height() * 3 / 2);
        // The icon group is the icon's 64 × 64, centred; the badge sits outside it.
        auto* icon = child<QWidget>(prompt.get(), "iconGroup");
        QCOMPARE(icon->size(), QSize(64, 64));
        QCOMPARE(icon->x() * 2 + icon->width(), prompt->width());

        FakeCrashAlertView decoy(
            QStringLiteral("Text Editor"), [] {}, [] {});
        QCOMPARE(child<QLabel>(&decoy, "titleLabel")->font(), TextStyles::font(TextStyles::Style::headline));
        QCOMPARE(child<QLabel>(&decoy, "messageLabel")->font(), TextStyles::font(TextStyles::Style::subheadline));
    }

    void oneAttemptAtATime_data() {
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");
        QTest::newRow("failed, PIN exists") << true << false << "Fingerprint cancelled. Enter PIN or retry."
                                            << "Fingerprint";
        QTest::newRow("password failed, PIN exists") << true << false << "Password cancelled. Enter PIN or retry."
                                                     << "Login Password";
        QTest::newRow("failed, no PIN") << false << false << "Authentication failed or cancelled."
                                        << "Fingerprint";
        QTest::newRow("unlocked") << true << true << ""
                                  << "Fingerprint";
    }

    void oneAttemptAtATime() {
        QFETCH(bool, hasPIN);
        QFETCH(bool, unlocked);
        QFETCH(QString, message);
        QFETCH(QString, label);

        PromptProbe probe;
        auto view = probe.make(true, hasPIN, label);
        auto* attempt = child<QPushButton>(view.get(), "attemptButton");
        auto* messageLabel = child<QLabel>(view.get(), "messageLabel");
        view->triggerBiometrics();
        QCOMPARE(probe.gate.started, 1);
        QVERIFY(view->isAuthenticating());
        QCOMPARE(attempt->text(), QStringLiteral("Checking..."));
        QVERIFY(!attempt->isEnabled());
        view->triggerBiometrics();
        QTest::mouseClick(attempt, Qt::LeftButton);
        QCOMPARE(probe.gate.started, 1);

        // Meanwhile Cancel and the PIN row still work.
        if (hasPIN) {
            auto* field = child<QLineEdit>(view.get(), "pinField");
            QTest::keyClicks(field, QStringLiteral("12"));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(probe.pins, QStringList{QStringLiteral("12")});
            QCOMPARE(view->errorMessage(), std::optional<QString>(QStringLiteral("Incorrect PIN.")));
        }
        QTest::mouseClick(child<QPushButton>(view.get(), "cancelButton"), Qt::LeftButton);
        QCOMPARE(probe.cancels, 1);

        Q_EMIT probe.gate.decided(unlocked);
        QTRY_VERIFY(!view->isAuthenticating());
        QVERIFY(attempt->isEnabled());
        QCOMPARE(attempt->text(), label);
        if (message.isEmpty()) {
            // A success leaves the earlier message as it was: the overlay is taken down by the caller.
            QCOMPARE(view->errorMessage().has_value(), hasPIN);
        } else {
            QCOMPARE(view->errorMessage(), std::optional<QString>(message));
            QCOMPARE(messageLabel->text(), message);
            QVERIFY(!messageLabel->isHidden());
            // The next attempt clears the message.
            view->triggerBiometrics();
            QVERIFY(!view->errorMessage());
            QVERIFY(messageLabel->isHidden());
            QCOMPARE(probe.gate.started, 2);
            Q_EMIT probe.gate.decided(false);
            QTRY_VERIFY(!view->isAuthenticating());
        }
    }

    void pinEntry() {
        PromptProbe probe;
        auto view = probe.make(false, true);
        auto* field = child<QLineEdit>(view.get(), "pinField");
        auto* unlock = child<QPushButton>(view.get(), "unlockButton");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->placeholderText(), QStringLiteral("Enter PIN"));
        QCOMPARE(field->width(), 150);
        QVERIFY(!unlock->isEnabled());

        // Return in the empty field is not an attempt.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(probe.pins.isEmpty());

        QTest::keyClicks(field, QStringLiteral("0000"));
        QVERIFY(unlock->isEnabled());
        QTest::mouseClick(unlock, Qt::LeftButton);
        QCOMPARE(probe.pins, QStringList{QStringLiteral("0000")});
        QCOMPARE(field->text(), QString());
        QVERIFY(!unlock->isEnabled());
        QCOMPARE(view->errorMessage(), std::optional<QString>(QStringLiteral("Incorrect PIN.")));

        probe.acceptPIN = true;
        QTest::keyClicks(field, QStringLiteral("1234"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(probe.pins.last(), QStringLiteral("1234"));
        QCOMPARE(field->text(), QString());
        QVERIFY(!view->errorMessage());
        QVERIFY(child<QLabel>(view.get(), "messageLabel")->isHidden());
    }

    void escapeCancelsThePrompt() {
        PromptProbe probe;
        auto view = probe.make(false, true);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* field = child<QLineEdit>(view.get(), "pinField");
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("9"));
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(probe.cancels, 1);
        QVERIFY(probe.pins.isEmpty());
    }

    void attemptOutlivesThePrompt() {
        // The prompt goes away while the attempt waits (another prompt replaced it): the attempt's callable and
        // what it holds stay valid until the attempt ends.
        auto gate = std::make_unique<AttemptGate>();
        auto held = std::make_shared<int>(7);
        std::weak_ptr<int> watch = held;
        int seen = 0;
        auto view = std::make_unique<LockOverlayView>(
            QStringLiteral("Notes"), QString(), true, false,
            [gate = gate.get(), held, &seen]() -> QCoro::Task<bool> {
                co_await qCoro(gate, &AttemptGate::decided);
                seen = *held;
                co_return false;
            },
            [](const QString&) { return false; }, [] {}, QStringLiteral("Fingerprint"));
        held.reset();
        view->triggerBiometrics();
        view.reset();
        QVERIFY(!watch.expired());
        Q_EMIT gate->decided(false);
        QTRY_COMPARE(seen, 7);
        QTRY_VERIFY(watch.expired());
    }

    void decoyTexts() {
        FakeCrashAlertView decoy(
            QStringLiteral("Text Editor"), [] {}, [] {});
        QCOMPARE(decoy.width(), 430);
        QCOMPARE(child<QLabel>(&decoy, "titleLabel")->text(), QStringLiteral("Text Editor quit unexpectedly."));
        QCOMPARE(child<QLabel>(&decoy, "messageLabel")->text(),
                 QStringLiteral("Click Reopen to open the application again. This report will be sent to the "
                                "developers automatically."));
        QCOMPARE(child<QPushButton>(&decoy, "ignoreButton")->text(), QStringLiteral("Ignore"));
        QCOMPARE(child<QPushButton>(&decoy, "reportButton")->text(), QStringLiteral("Report..."));
        QCOMPARE(child<QPushButton>(&decoy, "reopenButton")->text(), QStringLiteral("Reopen"));
    }

    void decoyActions_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reveals");
        QTest::newRow("Ignore") << "ignoreButton" << int(Qt::NoModifier) << false;
        QTest::newRow("Report...") << "reportButton" << int(Qt::NoModifier) << false;
        QTest::newRow("Alt-click on Report...") << "reportButton" << int(Qt::AltModifier) << false;
        QTest::newRow("Reopen") << "reopenButton" << int(Qt::NoModifier) << false;
        QTest::newRow("Shift-click on Reopen") << "reopenButton" << int(Qt::ShiftModifier) << false;
        QTest::newRow("Alt-click on Reopen") << "reopenButton" << int(Qt::AltModifier) << true;
        QTest::newRow("Alt-Ctrl-click on Reopen")
            << "reopenButton" << int(Qt::AltModifier | Qt::ControlModifier) << true;
        QTest::newRow("Return") << "Return" << int(Qt::NoModifier) << false;
        QTest::newRow("Alt-Return") << "Return" << int(Qt::AltModifier) << true;
        QTest::newRow("Alt-Shift-Enter") << "Enter" << int(Qt::AltModifier | Qt::ShiftModifier) << true;
    }

    void decoyActions() {
        QFETCH(QString, how);
        QFETCH(int, modifiers);
        QFETCH(bool, reveals);
        int secret = 0;
        int dismissed = 0;
        FakeCrashAlertView decoy(
            QStringLiteral("Text Editor"), [&] { ++secret; }, [&] { ++dismissed; });
        decoy.show();
        QVERIFY(QTest::qWaitForWindowExposed(&decoy));
        const auto keys = Qt::KeyboardModifiers(modifiers);
        if (how == QLatin1String("Return") || how == QLatin1String("Enter")) {
            // With the focus on another button, Return still means "Reopen".
            child<QPushButton>(&decoy, "ignoreButton")->setFocus();
            QTest::keyClick(child<QPushButton>(&decoy, "ignoreButton"),
                            how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Enter, keys);
        } else {
            QTest::mouseClick(decoy.findChild<QPushButton*>(how), Qt::LeftButton, keys);
        }
        QCOMPARE(secret, reveals ? 1 : 0);
        QCOMPARE(dismissed, reveals ? 0 : 1);
    }

    void decoyHasNoEscape() {
        int calls = 0;
        FakeCrashAlertView decoy(
            QStringLiteral("Text Editor"), [&] { ++calls; }, [&] { ++calls; });
        decoy.show();
        QVERIFY(QTest::qWaitForWindowExposed(&decoy));
        QTest::keyClick(&decoy, Qt::Key_Escape);
        QCOMPARE(calls, 0);
    }
};

QK_TEST_MAIN(LockOverlayViewsTest)
#include "tst_lock_overlay_views.moc"
