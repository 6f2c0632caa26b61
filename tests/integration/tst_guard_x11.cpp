// The guard against a real X session (tests/harness/x11-session.sh, openbox) and real locked clients of ours
// (the test window program, and xev where keys must be seen): a locked app that comes to the front is stopped,
// iconified and put behind the shields and the prompt; the PIN, Cancel, the decoy, a second locked app and the
// panic key take it from there. Every process a case starts is continued before it is killed.
// With QK_GUARD_SCREENSHOTS=<folder> the shield with the prompt and the decoy are saved there.
#include "guard/AppGuardService.h"
#include "guard/IntruderCameraService.h"
#include "platform/Camera.h"
#include "platform/SystemApps.h"
#include "platform/Workspace.h"
#include "records/Timestamp.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/GuardTestSupport.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/lock/LockOverlayController.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <csignal>

using namespace GuardTest;

namespace {

const QString editor = QStringLiteral("org.quietkeep.test.Editor");
const QString viewer = QStringLiteral("org.quietkeep.test.Viewer");
const QString keyReader = QStringLiteral("org.quietkeep.test.KeyReader");
const QString pin = QStringLiteral("2468");

// xev as a locked client (found by its executable): it reports every key press it receives.
class KeyReaderClient {
public:
    KeyReaderClient() {
        m_process.start(QStringLiteral("/usr/bin/xev"), {QStringLiteral("-geometry"), QStringLiteral("300x200+60+60"),
                                                         QStringLiteral("-event"), QStringLiteral("keyboard")});
    }
    ~KeyReaderClient() {
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
    }
    pid_t pid() const { return pid_t(m_process.processId()); }
    quint32 window() {
        const QRegularExpression outer(QStringLiteral("Outer window is 0x([0-9a-f]+)"));
        for (int i = 0; i < 50 && m_window == 0; ++i) {
            m_process.waitForReadyRead(100);
            m_output += QString::fromLatin1(m_process.readAllStandardOutput());
            const auto match = outer.match(m_output);
            if (match.hasMatch())
                m_window = match.captured(1).toUInt(nullptr, 16);
        }
        return m_window;
    }
    int keyPresses() {
        m_output += QString::fromLatin1(m_process.readAllStandardOutput());
        return int(m_output.count(QStringLiteral("KeyPress event")));
    }

private:
    QProcess m_process;
    QString m_output;
    quint32 m_window = 0;
};

// A camera that delivers a generated picture.
class GeneratedFrameSession : public CameraSession {
public:
    void start() override {
        QTimer::singleShot(5, this, [this] { Q_EMIT started(); });
    }
    void requestStill() override {
        QTimer::singleShot(5, this, [this] {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor(20, 120, 60));
            Q_EMIT stillCaptured(picture);
        });
    }
};
class GeneratedFrameCamera : public Camera {
public:
    CameraAccess access() override { return CameraAccess::authorized; }
    std::unique_ptr<CameraSession> openDefault() override { return std::make_unique<GeneratedFrameSession>(); }
};

void saveScreenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("QK_GUARD_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Still iconified after the delayed re-hides have run, and running.
bool staysHiddenAndRuns(const Client& client) {
    QTest::qWait(500);
    return X11Test::isIconic(client.window()) && isRunning(client.pid());
}

} // namespace

class GuardX11Test : public QObject {
    Q_OBJECT

    QString m_applications;

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        QVERIFY(Workspace::shared().isAvailable());
    }

    void init() {
        // The clients of the case before are gone, and the workspace has said so, before a new store listens.
        for (const QString& id : {editor, viewer, keyReader, SystemApps::fileManagers().first()})
            QTRY_VERIFY(Workspace::shared().runningApplications(id).isEmpty());
        const QString home = TestEnvironment::freshDataHome();
        m_applications = home + QStringLiteral("/applications");
        X11Test::writeDesktopEntry(m_applications, editor, {"Name=Editor", "Exec=/bin/false"});
        X11Test::writeDesktopEntry(m_applications, viewer, {"Name=Viewer", "Exec=/bin/false"});
        X11Test::writeDesktopEntry(m_applications, keyReader, {"Name=Key Reader", "Exec=/usr/bin/xev"});
        X11Test::writeDesktopEntry(m_applications, SystemApps::fileManagers().first(),
                                   {"Name=Files", "Exec=/bin/false"});
        PINManager::setPIN(pin);
    }

    void cleanup() {
        IntruderCameraService::shared().setCameraForTesting(nullptr);
        Clock::setSourceForTesting(nullptr);
    }

    // Activation stops, hides and prompts; typed keys reach the prompt only; the right PIN resumes, unhides and
    // activates the app and logs one appUnlocked.
    void rightPINUnlocks() {
        auto store = lockedStore({keyReader});
        LockOverlayController& overlay = Access::overlay(*store);
        KeyReaderClient client;
        const quint32 window = client.window();
        QVERIFY(window != 0);
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(client.pid()), 5000);
        QTRY_VERIFY(X11Test::isIconic(window));
        QTRY_VERIFY(promptIsUp(overlay, true));
        QCOMPARE(panelTitle(overlay), QStringLiteral("Key Reader is Locked"));
        QCOMPARE(Access::suspended(*store), QSet<pid_t>{client.pid()});
        QTest::qWait(300);
        saveScreenshot(QStringLiteral("guard-shield-prompt"));

        QVERIFY(enterPIN(overlay, pin));
        QTRY_VERIFY(!isStopped(client.pid()));
        QTRY_VERIFY(!X11Test::isIconic(window) && X11Test::isViewable(window));
        QTRY_COMPARE(X11Test::activeWindow(), window);
        QVERIFY(!overlay.promptPanel());
        QVERIFY(overlay.shieldWindows().isEmpty());
        QVERIFY(Access::suspended(*store).isEmpty());
        QVERIFY(!Access::activePrompt(*store));
        QVERIFY(store->isAppCurrentlyUnlocked(keyReader));
        QTest::qWait(500); // the re-hides and the activation that follows leave the unlocked app alone
        QVERIFY(X11Test::isViewable(window));
        QCOMPARE(eventsOf(*store, AuditEvent::Kind::appUnlocked), 1);
        QCOMPARE(client.keyPresses(), 0);
    }

    // A wrong PIN logs appDenied and keeps the lock; Cancel then resumes the app hidden and brings the first
    // running file manager to the front, or nothing.
    void wrongPINThenCancel_data() {
        QTest::addColumn<bool>("fileManagerRuns");
        QTest::newRow("file manager") << true;
        QTest::newRow("no file manager") << false;
    }
    void wrongPINThenCancel() {
        QFETCH(bool, fileManagerRuns);
        auto store = lockedStore({editor});
        LockOverlayController& overlay = Access::overlay(*store);
        Client fileManager(SystemApps::fileManagers().first());
        if (fileManagerRuns) {
            QVERIFY(fileManager.start());
            QTest::qWait(300);
        }
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(isStopped(client.pid()));
        QTRY_VERIFY(promptIsUp(overlay, true));

        QVERIFY(enterPIN(overlay, QStringLiteral("1357")));
        QTRY_COMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), 1);
        const AuditEvent denied = store->events().first();
        QCOMPARE(denied.targetName, QStringLiteral("Editor"));
        QCOMPARE(denied.detail, QStringLiteral("Wrong PIN entered"));
        QVERIFY(!denied.photoPath);
        QVERIFY(isStopped(client.pid()));
        QTRY_VERIFY(promptIsUp(overlay, true));

        const int eventsBefore = int(store->events().size());
        QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!overlay.promptPanel());
        QVERIFY(staysHiddenAndRuns(client));
        QVERIFY(!Access::activePrompt(*store));
        QVERIFY(!store->isAppCurrentlyUnlocked(editor));
        QCOMPARE(int(store->events().size()), eventsBefore);
        if (fileManagerRuns)
            QTRY_COMPARE(X11Test::activeWindow(), fileManager.window());
        else
            QVERIFY(X11Test::activeWindow() != client.window());
        QVERIFY(!isStopped(fileManager.pid()));
    }

    // The decoy: a plain "Reopen" (Return) acts like Cancel; with Alt held it reveals the prompt over shields.
    void decoy_data() {
        QTest::addColumn<bool>("alt");
        QTest::newRow("Reopen") << false;
        QTest::newRow("Alt+Reopen") << true;
    }
    void decoy() {
        QFETCH(bool, alt);
        auto store = lockedStore({editor});
        store->toggleFakeCrash(store->lockedApps().first());
        LockOverlayController& overlay = Access::overlay(*store);
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(isStopped(client.pid()));
        QTRY_VERIFY(promptIsUp(overlay, false));
        QTest::qWait(300);
        if (!alt)
            saveScreenshot(QStringLiteral("guard-decoy"));
        const QStringList keys = alt ? QStringList{"keydown", "alt", "key", "Return", "sleep", "0.4", "keyup", "alt"}
                                     : QStringList{"key", "Return"};
        QVERIFY(X11Test::xdotoolWhileRunning(keys)); // the modifiers are read when the program acts
        if (alt) {
            QTRY_VERIFY(promptIsUp(overlay, true));
            QVERIFY(pinField(overlay));
            QVERIFY(isStopped(client.pid()));
            QCOMPARE(Access::activePrompt(*store), editor);
        } else {
            QTRY_VERIFY(!overlay.promptPanel());
            QVERIFY(staysHiddenAndRuns(client));
            QVERIFY(!Access::activePrompt(*store));
        }
    }

    // A locked app that ends under its prompt or decoy takes it down as Cancel would, once no instance of it runs:
    // nothing unlocked or logged, its stopped process forgotten; the next start is stopped and prompted again.
    void promptGoesWithItsApp_data() {
        QTest::addColumn<bool>("fakeCrash");
        QTest::addColumn<bool>("secondInstance");
        QTest::newRow("prompt") << false << false;
        QTest::newRow("decoy") << true << false;
        QTest::newRow("another instance runs on") << false << true;
    }
    void promptGoesWithItsApp() {
        QFETCH(bool, fakeCrash);
        QFETCH(bool, secondInstance);
        auto store = lockedStore({editor});
        if (fakeCrash)
            store->toggleFakeCrash(store->lockedApps().first());
        LockOverlayController& overlay = Access::overlay(*store);
        Client fileManager(SystemApps::fileManagers().first());
        QVERIFY(fileManager.start());
        QTest::qWait(300);
        auto first = std::make_unique<Client>(editor);
        QVERIFY(first->start());
        QTRY_VERIFY(isStopped(first->pid()));
        QTRY_VERIFY(promptIsUp(overlay, !fakeCrash));
        std::unique_ptr<Client> second;
        if (secondInstance) {
            second = std::make_unique<Client>(editor);
            QVERIFY(second->start());
            QTRY_VERIFY(isStopped(second->pid()));
            QCOMPARE(Access::suspended(*store), (QSet<pid_t>{first->pid(), second->pid()}));
        }
        const int eventsBefore = int(store->events().size());

        ::kill(first->pid(), SIGKILL);
        QVERIFY(first->testWindow().waitForExit());
        if (secondInstance) {
            // The prompt stays for the instance that runs on, until it ends too.
            QTRY_COMPARE(Access::suspended(*store), QSet<pid_t>{second->pid()});
            QVERIFY(promptIsUp(overlay, true));
            QCOMPARE(Access::activePrompt(*store), editor);
            ::kill(second->pid(), SIGKILL);
            QVERIFY(second->testWindow().waitForExit());
        }
        QTRY_VERIFY(!overlay.promptPanel());
        QVERIFY(overlay.shieldWindows().isEmpty());
        QVERIFY(!Access::activePrompt(*store));
        QVERIFY(Access::suspended(*store).isEmpty());
        QVERIFY(!store->isAppCurrentlyUnlocked(editor));
        QCOMPARE(int(store->events().size()), eventsBefore);
        QTRY_COMPARE(X11Test::activeWindow(), fileManager.window());

        Client next(editor);
        QVERIFY(next.start());
        QTRY_VERIFY(isStopped(next.pid()));
        QTRY_VERIFY(promptIsUp(overlay, !fakeCrash));
        QCOMPARE(Access::activePrompt(*store), editor);
    }

    // A second locked app's prompt replaces the first, which stays stopped and hidden until the panic key
    // continues both, takes the overlay down, pauses the guard and logs the panic.
    void secondAppThenPanic() {
        auto store = lockedStore({editor, viewer});
        LockOverlayController& overlay = Access::overlay(*store);
        Client first(editor), second(viewer);
        QVERIFY(first.start());
        QTRY_VERIFY(isStopped(first.pid()));
        QTRY_COMPARE(panelTitle(overlay), QStringLiteral("Editor is Locked"));
        QVERIFY(second.start());
        QTRY_VERIFY(isStopped(second.pid()));
        QTRY_COMPARE(panelTitle(overlay), QStringLiteral("Viewer is Locked"));
        QTRY_VERIFY(promptIsUp(overlay, true));
        QCOMPARE(Access::activePrompt(*store), viewer);
        QTest::qWait(500);
        QVERIFY(isStopped(first.pid()));
        QVERIFY(X11Test::isIconic(first.window()));
        QVERIFY(X11Test::isIconic(second.window()));
        QCOMPARE(Access::suspended(*store), (QSet<pid_t>{first.pid(), second.pid()}));

        QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+super+u")}));
        QTRY_VERIFY(!store->isGuardActive());
        QVERIFY(!overlay.promptPanel());
        QVERIFY(overlay.shieldWindows().isEmpty());
        QVERIFY(!isStopped(first.pid()));
        QVERIFY(!isStopped(second.pid()));
        QVERIFY(Access::suspended(*store).isEmpty());
        QVERIFY(!Access::activePrompt(*store));
        const AuditEvent panic = store->events().first();
        QCOMPARE(panic.kind, AuditEvent::Kind::systemAutoLock);
        QCOMPARE(panic.targetName, QStringLiteral("Emergency Panic (Ctrl+Alt+Shift+Super+U)"));
        QCOMPARE(panic.detail, QStringLiteral("Overlays dismissed, apps resumed, Guard paused"));
        QVERIFY(!panic.photoPath);
        QVERIFY(VaultStore::stateFilePath().size() > 0);
        QVERIFY(!VaultStore().isGuardActive()); // saved
        // Paused now: bringing them to the front locks nothing; they stay as the panic left them.
        QVERIFY(X11Test::xdotool({QStringLiteral("windowactivate"), QString::number(first.window())}));
        QTest::qWait(400);
        QVERIFY(!isStopped(first.pid()));
        QVERIFY(!overlay.promptPanel());
    }

    // What the guard never touches: blacklisted, not locked, paused apps, and anything while the guard is paused.
    void untouched_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("setUp");
        QTest::newRow("blacklisted") << SystemApps::fileManagers().first() << "lock directly";
        QTest::newRow("not locked") << viewer << "";
        QTest::newRow("app paused") << editor << "pause app";
        QTest::newRow("guard paused") << editor << "pause guard";
    }
    void untouched() {
        QFETCH(QString, id);
        QFETCH(QString, setUp);
        auto store = lockedStore({editor});
        if (setUp == QLatin1String("lock directly"))
            store->setLockedApps(store->lockedApps() + QList<LockedApp>{{id, "Files", "/bin/false", true, false}});
        if (setUp == QLatin1String("pause app"))
            store->toggleApp(store->lockedApps().first());
        if (setUp == QLatin1String("pause guard"))
            store->setIsGuardActive(false);
        LockOverlayController& overlay = Access::overlay(*store);
        Client client(id);
        QVERIFY(client.start());
        QTest::qWait(400);
        QVERIFY(X11Test::xdotool({QStringLiteral("windowactivate"), QString::number(client.window())}));
        QTRY_COMPARE(X11Test::activeWindow(), client.window());
        QTest::qWait(400);
        QVERIFY(isRunning(client.pid()));
        QVERIFY(X11Test::isViewable(client.window()));
        QVERIFY(!overlay.promptPanel());
        QVERIFY(Access::suspended(*store).isEmpty());
    }

    // An unlocked app coming back only loses its away deadline; when it quits, its unlock window closes.
    void unlockedAppComesBackThenQuits() {
        auto store = lockedStore({editor});
        store->setLockOnAppSwitch(false);
        store->setGracePeriodMinutes(5);
        store->markAppUnlocked(editor, QStringLiteral("Editor"));
        store->startAwayTimerIfConfigured(editor);
        QVERIFY(store->awayRelockDeadline().contains(editor));
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(!store->awayRelockDeadline().contains(editor));
        QTest::qWait(300);
        QVERIFY(isRunning(client.pid()));
        QVERIFY(X11Test::isViewable(client.window()));
        QVERIFY(!Access::overlay(*store).promptPanel());
        QVERIFY(store->isAppCurrentlyUnlocked(editor));
        client.testWindow().command("quit");
        QVERIFY(client.testWindow().waitForExit());
        QTRY_VERIFY(!store->unlockedApps().contains(editor));
    }

    // The guard going away (the store's end, at any quit) continues what it stopped; the prompt goes with it.
    void endOfGuardResumes() {
        auto store = lockedStore({editor});
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(isStopped(client.pid()));
        QTRY_VERIFY(promptIsUp(Access::overlay(*store), true));
        store.reset();
        QVERIFY(isRunning(client.pid()));
        QTRY_VERIFY([] {
            const QWindowList windows = QGuiApplication::topLevelWindows();
            return std::none_of(windows.cbegin(), windows.cend(), [](QWindow* window) { return window->isVisible(); });
        }());
    }

    // Wrong PINs in a row make the prompt wait, longer each time, and the wait outlives the prompt; every attempt is
    // logged, and the right PIN ends the count. The clock is driven by the test.
    void wrongPINsInARowAreLimited() {
        Timestamp now = Timestamp::now();
        Clock::setSourceForTesting([&now] { return now; });
        QVERIFY(PINManager::tryPIN(pin).outcome == PINManager::Attempt::Outcome::accepted); // the count starts at 0
        auto store = lockedStore({editor});
        LockOverlayController& overlay = Access::overlay(*store);
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(promptIsUp(overlay, true));
        const auto message = [&overlay] {
            const auto* label = overlay.promptPanel()->findChild<QLabel*>(QStringLiteral("messageLabel"));
            return label && label->isVisible() ? label->text() : QString();
        };
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(enterPIN(overlay, QStringLiteral("1357")));
            QTRY_COMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), i);
            QCOMPARE(message(), QStringLiteral("Incorrect PIN."));
        }
        QVERIFY(enterPIN(overlay, QStringLiteral("1357")));
        QTRY_COMPARE(message(), QStringLiteral("Incorrect PIN. Try again in 1 s."));
        QVERIFY(!pinField(overlay)->isEnabled());
        now = now.addingSeconds(1);
        QTRY_VERIFY(pinField(overlay)->isEnabled());
        QVERIFY(enterPIN(overlay, QStringLiteral("1357")));
        QTRY_COMPARE(message(), QStringLiteral("Incorrect PIN. Try again in 2 s."));
        QTRY_COMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), 6);

        // A new prompt for the app waits what is left.
        QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!overlay.promptPanel());
        QVERIFY(X11Test::xdotool({QStringLiteral("windowactivate"), QString::number(client.window())}));
        QTRY_VERIFY(promptIsUp(overlay, true));
        QTRY_COMPARE(message(), QStringLiteral("Too many wrong PINs. Try again in 2 s."));
        QVERIFY(!pinField(overlay)->isEnabled());
        now = now.addingSeconds(2);
        QTRY_VERIFY(pinField(overlay)->isEnabled());
        QVERIFY(enterPIN(overlay, pin));
        QTRY_VERIFY(!overlay.promptPanel());
        QTRY_VERIFY(isRunning(client.pid()));
        QCOMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), 6);

        // The count starts again from nothing.
        // Once the relock has hidden it: an activation that reached the window manager before the hide would find
        // the window active already and change nothing, and the hide would follow it.
        store->relockSingleApp(editor, true);
        QTRY_VERIFY(!X11Test::isViewable(client.window()));
        QVERIFY(X11Test::xdotool({QStringLiteral("windowactivate"), QString::number(client.window())}));
        QTRY_VERIFY(promptIsUp(overlay, true));
        QVERIFY(enterPIN(overlay, QStringLiteral("1357")));
        QTRY_COMPARE(eventsOf(*store, AuditEvent::Kind::appDenied), 7);
        QCOMPARE(message(), QStringLiteral("Incorrect PIN."));
        QVERIFY(pinField(overlay)->isEnabled());
    }

    // Another desktop entry that claims a locked app's window (its class, dropped in the user's applications and
    // sorting first) does not let it pass: a locked entry among the claimants wins, by class or by program.
    void aLockedEntryWinsOverOthersClaimingTheWindow_data() {
        QTest::addColumn<QStringList>("lockedEntry");
        QTest::newRow("the same class") << QStringList{"Name=Locked Thing", "Exec=/bin/false",
                                                       "StartupWMClass=QkShared"};
        QTest::newRow("its program") << QStringList{"Name=Locked Thing",
                                                    "Exec=\"" + X11Test::testWindowProgram() + "\""};
    }
    void aLockedEntryWinsOverOthersClaimingTheWindow() {
        QFETCH(QStringList, lockedEntry);
        const QString decoy = QStringLiteral("aaa.decoy");
        const QString locked = QStringLiteral("zzz.locked");
        X11Test::writeDesktopEntry(m_applications, decoy, {"Name=Decoy", "Exec=/bin/false", "StartupWMClass=QkShared"});
        X11Test::writeDesktopEntry(m_applications, locked, lockedEntry);
        auto store = lockedStore({locked});
        QCOMPARE(store->lockedApps().size(), 1);
        TestWindow::Options options;
        options.netWmPid = true;
        options.wmInstance = QStringLiteral("qkshared");
        options.wmClass = QStringLiteral("QkShared");
        TestWindow window(options);
        QVERIFY(window.start());
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(window.pid()), 5000);
        QTRY_COMPARE(panelTitle(Access::overlay(*store)), QStringLiteral("Locked Thing is Locked"));
        QTRY_VERIFY(X11Test::isIconic(window.windows().first()));
        store.reset(); // continues it
        QVERIFY(isRunning(window.pid()));
    }

    // A relocked app (here by the screen-lock trigger's first step) that comes back to the front at once, before
    // the front could have moved on, is stopped and prompted like any other return.
    void aRelockedAppComingBackAtOnceIsLockedAgain() {
        auto store = lockedStore({editor});
        store->markAppUnlocked(editor, QStringLiteral("Editor"));
        Client client(editor);
        QVERIFY(client.start());
        QTRY_COMPARE(X11Test::activeWindow(), client.window());
        QTest::qWait(300);
        QVERIFY(isRunning(client.pid()));
        QVERIFY(!Access::overlay(*store).promptPanel());

        store->lockAllApps(false);
        Workspace::shared().activate(Workspace::shared().runningApplications(editor).first());
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(client.pid()), 5000);
        QTRY_VERIFY(promptIsUp(Access::overlay(*store), true));
        QTRY_VERIFY(X11Test::isIconic(client.window()));
    }

    // With intruder photos on, a denial carries the photo taken for it.
    void wrongPINTakesIntruderPhoto() {
        IntruderCameraService::shared().setCameraForTesting(std::make_unique<GeneratedFrameCamera>());
        auto store = lockedStore({editor});
        store->setCaptureIntruderPhotos(true);
        Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(promptIsUp(Access::overlay(*store), true));
        QVERIFY(enterPIN(Access::overlay(*store), QStringLiteral("9999")));
        QTRY_COMPARE_WITH_TIMEOUT(eventsOf(*store, AuditEvent::Kind::appDenied), 1, 5000);
        const AuditEvent denied = store->events().first();
        QCOMPARE(denied.detail, QStringLiteral("Wrong PIN entered"));
        QVERIFY(denied.photoPath);
        QVERIFY(denied.photoPath->startsWith(IntruderCameraService::intrudersDirectory() + QLatin1Char('/')));
        QVERIFY(QImage(*denied.photoPath).size() == QSize(64, 48));
        QVERIFY(isStopped(client.pid()));
    }
};

QK_TEST_MAIN(GuardX11Test)
#include "tst_guard_x11.moc"
