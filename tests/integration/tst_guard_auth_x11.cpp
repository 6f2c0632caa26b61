// The prompt's password attempt through the guard, with PAM answered by pam_wrapper (tests/harness/pam-env.sh)
// inside a private X session: a cancelled attempt logs appDenied with the error's text and keeps the lock, a
// right PIN afterwards unlocks with one appUnlocked; the login password unlocks on its own. The password dialog
// sits below the prompt's card, and the panic key ends it with the overlay.
#include "secrets/PINManager.h"
#include "support/AuthTestSupport.h"
#include "support/GuardTestSupport.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QPointer>

using namespace GuardTest;
using Access = AppGuardServiceTestAccess;

namespace {
const QString editor = QStringLiteral("org.quietkeep.test.Editor");

// The password dialog now shown.
QWidget* shownPasswordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("quietkeepPasswordDialog") && window->isVisible())
            return window;
    return nullptr;
}

bool anyPasswordDialog() {
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](QWidget* w) { return w->objectName() == QLatin1String("quietkeepPasswordDialog"); });
}
} // namespace

class GuardAuthX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
    }

    void init() {
        QTRY_VERIFY(Workspace::shared().runningApplications(editor).isEmpty());
        const QString home = TestEnvironment::freshDataHome();
        X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), editor, {"Name=Editor", "Exec=/bin/false"});
        PINManager::setPIN(QStringLiteral("2468"));
    }

    void cleanup() { AuthTestSupport::clearQueuedActions(); }

    void passwordAttempt_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancelled, then the PIN") << false;
        QTest::newRow("login password") << true;
    }
    void passwordAttempt() {
        QFETCH(bool, answer);
        auto store = lockedStore({editor});
        store->setUseTouchID(true); // the attempt starts as the prompt appears
        LockOverlayController& overlay = Access::overlay(*store);
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(isStopped(client.pid()));
        // Answered once it is seen stopped: a quick answer would continue it before it is looked at.
        if (answer)
            AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        else
            AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock Editor"));
        if (!answer) {
            QTRY_COMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), 1);
            QCOMPARE(store->events().first().targetName, QStringLiteral("Editor"));
            QCOMPARE(store->events().first().detail, QStringLiteral("Authentication cancelled."));
            QVERIFY(isStopped(client.pid()));
            QTRY_VERIFY(promptIsUp(overlay, true)); // the grab comes back once the dialog has gone
            QVERIFY(enterPIN(overlay, QStringLiteral("2468")));
        }
        QTRY_VERIFY(!isStopped(client.pid()));
        QTRY_VERIFY(X11Test::isViewable(client.window()) && !X11Test::isIconic(client.window()));
        QVERIFY(!overlay.promptPanel());
        QVERIFY(store->isAppCurrentlyUnlocked(editor));
        QTest::qWait(300);
        QCOMPARE(eventsOf(*store, AuditEvent::Kind::appUnlocked), 1);
        QCOMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), answer ? 0 : 1);
    }

    // The app ends while its prompt's password attempt is open: the prompt and the attempt's dialog go with it,
    // nothing is unlocked or logged as an unlock, and the next start of the app is stopped and prompted.
    void thePasswordAttemptGoesWithItsApp() {
        auto store = lockedStore({editor});
        store->setUseTouchID(true); // the attempt starts as the prompt appears
        LockOverlayController& overlay = Access::overlay(*store);
        auto client = std::make_unique<Client>(editor);
        QVERIFY(client->start());
        QTRY_VERIFY(isStopped(client->pid()));
        QTRY_VERIFY(AuthTestSupport::visibleAuthWindow());

        ::kill(client->pid(), SIGKILL);
        QVERIFY(client->testWindow().waitForExit());
        QTRY_VERIFY(!overlay.promptPanel()); // the guard has seen the end
        QVERIFY(Access::suspended(*store).isEmpty());
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QTRY_VERIFY(!anyPasswordDialog());
        QVERIFY(!store->isAppCurrentlyUnlocked(editor));
        QCOMPARE(eventsOf(*store, AuditEvent::Kind::appUnlocked), 0);
        QVERIFY(!Access::activePrompt(*store));

        AuthTestSupport::cancelNextAuthDialog(); // the next prompt's attempt
        Client next(editor);
        QVERIFY(next.start());
        QTRY_VERIFY(isStopped(next.pid()));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_VERIFY(promptIsUp(overlay, true));
        QCOMPARE(Access::activePrompt(*store), editor);
        QVERIFY(!store->isAppCurrentlyUnlocked(editor));
    }

    void thePanicEndsTheAttemptWithItsDialog() {
        auto store = lockedStore({editor});
        store->setUseTouchID(true); // the attempt starts as the prompt appears: no reader, so the password
        LockOverlayController& overlay = Access::overlay(*store);
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(isStopped(client.pid()));
        QPointer<QWidget> dialog;
        QTRY_VERIFY((dialog = shownPasswordDialog()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Below the card, clear of its title, and it has the keyboard.
        QTRY_VERIFY(dialog->frameGeometry().top() > overlay.promptPanel()->frameGeometry().bottom());
        QTRY_VERIFY(dialog->isActiveWindow());

        Access::guardOf(*store).triggerEmergencyPanicUnlock();
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!overlay.promptPanel());
        QTRY_VERIFY(!isStopped(client.pid()));
        // The attempt has ended: its dialog is gone, not waiting hidden.
        QTRY_VERIFY(!anyPasswordDialog());
    }
};

QK_TEST_MAIN(GuardAuthX11Test)
#include "tst_guard_auth_x11.moc"
