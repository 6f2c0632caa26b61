// The audit trail, the admin gate with its PIN prompt, the protected guard switch and the authorised quit, with
// the login password checked by real PAM (run inside tests/harness/pam-env.sh) and the PIN in the real secret store.
#include "guard/AppGuardService.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/AwaitTask.h"
#include "support/TestAccess.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <csignal>
#include <deque>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString pin = QStringLiteral("4711");

// Answers the admin PIN prompts as they appear, in the order queued: a PIN to confirm, or nothing to cancel. A
// prompt nobody expected is cancelled and counted.
class PINPromptAnswerer : public QObject {
public:
    PINPromptAnswerer() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { answerVisiblePrompt(); });
        m_timer.start();
    }

    void confirm(const QString& text) { m_answers.push_back(text); }
    void cancel() { m_answers.push_back(std::nullopt); }

    int shown = 0;
    int unexpected = 0;
    QString lastText;

private:
    void answerVisiblePrompt() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("adminPINPrompt") || !window->isVisible())
                continue;
            ++shown;
            lastText.clear();
            for (const QLabel* label : window->findChildren<QLabel*>())
                lastText += label->text() + QLatin1Char('\n');
            const auto* field = window->findChild<QLineEdit*>(QStringLiteral("adminPINField"));
            QVERIFY(field);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(field->placeholderText(), QStringLiteral("Quietkeep PIN"));
            QString button = QStringLiteral("Cancel");
            if (m_answers.empty()) {
                ++unexpected;
            } else {
                const std::optional<QString> answer = m_answers.front();
                m_answers.pop_front();
                if (answer) {
                    window->findChild<QLineEdit*>(QStringLiteral("adminPINField"))->setText(*answer);
                    button = QStringLiteral("Confirm");
                }
            }
            for (QPushButton* push : window->findChildren<QPushButton*>())
                if (push->text() == button) {
                    push->click();
                    return;
                }
        }
    }

    QTimer m_timer;
    std::deque<std::optional<QString>> m_answers;
};

// The state letter of /proc/<pid>/stat: 'T' while stopped.
char processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

bool runGate(VaultStore& store, const QString& reason) {
    return awaitTask(store.authenticateAdminAction(reason));
}

} // namespace

class AdminGateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PINPromptAnswerer> m_prompts;

    // The gate's settings, saved like any assignment.
    static void configure(VaultStore& store, bool useTouchID, bool passwordFallback) {
        store.setUseTouchID(useTouchID);
        store.setAllowMacPasswordFallback(passwordFallback);
    }

private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs the PAM set-up of tests/harness/pam-env.sh");
    }

    void init() {
        TestEnvironment::freshDataHome(); // a new secret store too: no PIN
        m_prompts = std::make_unique<PINPromptAnswerer>();
    }

    void cleanup() {
        QCOMPARE(m_prompts->unexpected, 0);
        m_prompts.reset();
        AuthTestSupport::clearQueuedActions();
    }

    void trailKeepsTheNewestHundred() {
        VaultStore store;
        for (int i = 0; i < 101; ++i)
            store.logEvent(AuditEvent::Kind::fileLocked, QString::number(i), QStringLiteral("d"));
        QCOMPARE(store.events().size(), 100);
        QCOMPARE(store.events().first().targetName, QStringLiteral("100"));
        QCOMPARE(store.events().last().targetName, QStringLiteral("1"));
        QVERIFY(store.events().first().id != store.events().at(1).id);
        store.clearEvents();
        QVERIFY(store.events().isEmpty());
        QFile file(VaultStore::stateFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"events\":[]"));
    }

    // With protected controls off every protected action goes ahead without asking.
    void protectionOffAsksNothing() {
        VaultStore store;
        store.setProtectQuietkeepControls(false);
        PINManager::setPIN(pin);
        QVERIFY(runGate(store, QStringLiteral("Export Quietkeep recovery key backup")));
        awaitTask(store.setGuardActiveProtected(false));
        QVERIFY(!store.isGuardActive());
        QCOMPARE(m_prompts->shown, 0);
        QCOMPARE(AuthTestSupport::visibleAuthWindow(), nullptr);
        QCOMPARE(store.statusBanner(), std::nullopt);
    }

    // System authentication off and a PIN set: the PIN prompt alone decides, and shows the caller's reason.
    void pinPromptDecides_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<std::optional<QString>>("banner");
        const std::optional<QString> earlier = QStringLiteral("earlier");
        QTest::newRow("right PIN") << std::optional<QString>(pin) << true << earlier;
        QTest::newRow("wrong PIN") << std::optional<QString>("1234") << false
                                   << std::optional<QString>("Incorrect Quietkeep PIN.");
        QTest::newRow("empty field") << std::optional<QString>("") << false
                                     << std::optional<QString>("Incorrect Quietkeep PIN.");
        QTest::newRow("cancelled") << std::optional<QString>() << false << earlier;
    }
    void pinPromptDecides() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, allowed);
        QFETCH(std::optional<QString>, banner);
        VaultStore store;
        configure(store, false, true);
        PINManager::setPIN(pin);
        store.setStatusBanner(QStringLiteral("earlier"));
        answer ? m_prompts->confirm(*answer) : m_prompts->cancel();
        QCOMPARE(runGate(store, QStringLiteral("Remove Editor from Quietkeep")), allowed);
        QCOMPARE(m_prompts->shown, 1); // asked once, never again
        QVERIFY(m_prompts->lastText.contains(QStringLiteral("Quietkeep Authentication\n")));
        QVERIFY(
            m_prompts->lastText.contains(QStringLiteral("Remove Editor from Quietkeep — enter your Quietkeep PIN.")));
        QCOMPARE(store.statusBanner(), banner);
        QCOMPARE(AuthTestSupport::visibleAuthWindow(), nullptr);
        QVERIFY(store.events().isEmpty()); // the gate records nothing
    }

    // Without a PIN the login password is offered whatever the fallback setting says.
    void withoutPINThePasswordIsOffered_data() {
        QTest::addColumn<bool>("useTouchID");
        QTest::addColumn<bool>("passwordFallback");
        QTest::newRow("system authentication off") << false << false;
        QTest::newRow("fingerprint only asked") << true << false;
        QTest::newRow("fingerprint or password") << true << true;
    }
    void withoutPINThePasswordIsOffered() {
        QFETCH(bool, useTouchID);
        QFETCH(bool, passwordFallback);
        VaultStore store;
        configure(store, useTouchID, passwordFallback);
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(runGate(store, QStringLiteral("Pause Quietkeep App Guard")));
        QVERIFY(AuthTestSupport::waitForQueuedActions(0));
        QVERIFY(AuthTestSupport::lastReasonShown().contains(QStringLiteral("Pause Quietkeep App Guard")));
        QCOMPARE(m_prompts->shown, 0);
    }

    void withoutPINAFailureIsRefused() {
        VaultStore store;
        AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(!runGate(store, QStringLiteral("Quit Quietkeep")));
        QCOMPARE(store.statusBanner(), std::optional<QString>("Authentication required: Authentication cancelled."));

        store.setStatusBanner(std::nullopt);
        for (int i = 0; i < 3; ++i)
            AuthTestSupport::answerNextPasswordDialog(QStringLiteral("not the password"));
        QVERIFY(!runGate(store, QStringLiteral("Quit Quietkeep")));
        QVERIFY(store.statusBanner());
        QVERIFY(store.statusBanner()->startsWith(QStringLiteral("Authentication required: ")));
        QVERIFY(store.statusBanner()->size() > QStringLiteral("Authentication required: ").size());
    }

    // Fingerprints first, no password: where no reader is at hand, or the attempt is cancelled, the PIN follows.
    void failedSystemAuthenticationFallsToThePIN() {
        VaultStore store;
        configure(store, true, false);
        PINManager::setPIN(pin);
        m_prompts->confirm(pin);
        QVERIFY(runGate(store, QStringLiteral("Pause Quietkeep App Guard")));
        QCOMPARE(m_prompts->shown, 1);

        // With the password allowed, a cancelled password dialog also leads to the PIN.
        configure(store, true, true);
        AuthTestSupport::cancelNextAuthDialog();
        m_prompts->cancel();
        store.setStatusBanner(std::nullopt);
        QVERIFY(!runGate(store, QStringLiteral("Pause Quietkeep App Guard")));
        QCOMPARE(m_prompts->shown, 2);
        QCOMPARE(store.statusBanner(), std::nullopt);
    }

    void guardSwitch() {
        VaultStore store;
        configure(store, false, true);
        PINManager::setPIN(pin);

        // Switching on never asks, and saves again even when already on.
        QFile::remove(VaultStore::stateFilePath());
        awaitTask(store.setGuardActiveProtected(true));
        QVERIFY(store.isGuardActive());
        QVERIFY(QFile::exists(VaultStore::stateFilePath()));
        QCOMPARE(m_prompts->shown, 0);

        m_prompts->cancel();
        awaitTask(store.setGuardActiveProtected(false));
        QVERIFY(store.isGuardActive());
        QCOMPARE(store.statusBanner(), std::nullopt);

        m_prompts->confirm(pin);
        awaitTask(store.setGuardActiveProtected(false));
        QVERIFY(!store.isGuardActive());
        QVERIFY(QFile(VaultStore::stateFilePath()).open(QIODevice::ReadOnly));
    }

    // An authorised quit continues every stopped process before the application is asked to quit; a refused one
    // changes nothing.
    void authorisedQuit() {
        VaultStore store;
        configure(store, false, true);
        PINManager::setPIN(pin);
        auto* guard = new AppGuardService(&store);
        VaultStoreTestAccess::setGuardService(store, guard);

        const pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        QVERIFY(child > 0);
        const auto reap = qScopeGuard([child] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        QCOMPARE(::kill(child, SIGSTOP), 0);
        QTRY_COMPARE(processState(child), 'T');
        AppGuardServiceTestAccess::remember(*guard, child);

        m_prompts->cancel();
        awaitTask(store.requestAuthorizedQuit());
        QVERIFY(!store.allowAuthorizedTermination());
        QVERIFY(AppGuardServiceTestAccess::remembers(*guard));
        QCOMPARE(processState(child), 'T');

        // The quit request itself, seen where the app's quit gate will see it.
        struct QuitWatch : QObject {
            pid_t child = 0;
            bool quitRequested = false, continuedBefore = false, allowedBefore = false;
            VaultStore* store = nullptr;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Quit && !quitRequested) {
                    quitRequested = true;
                    continuedBefore = processState(child) != 'T';
                    allowedBefore = store->allowAuthorizedTermination();
                }
                return false;
            }
        } watch;
        watch.child = child;
        watch.store = &store;
        qApp->installEventFilter(&watch);
        m_prompts->confirm(pin);
        QTimer::singleShot(0, &store, [&store] { store.requestAuthorizedQuit(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        qApp->removeEventFilter(&watch);
        QVERIFY(watch.quitRequested);
        QVERIFY(watch.continuedBefore);
        QVERIFY(watch.allowedBefore);
        QVERIFY(!AppGuardServiceTestAccess::remembers(*guard));
    }
};

QK_TEST_MAIN(AdminGateTest)
#include "tst_admingate.moc"
