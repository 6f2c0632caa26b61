// The guard where the X server cannot say which process a window belongs to (no X-Resource extension): a window's
// _NET_WM_PID is its own claim, and any client may claim any process. A locked app's window is still hidden and
// prompted, but only a process of the locked entry's own program is ever stopped.
#include "support/GuardTestSupport.h"
#include "support/TestMain.h"

#include "platform/Workspace.h"
#include "secrets/PINManager.h"

using namespace GuardTest;

namespace {

const QString editor = QStringLiteral("org.quietkeep.test.Editor");

// Whether the X server offers the X-Resource extension.
bool serverNamesProcesses() {
    QProcess info;
    info.start(QStringLiteral("/usr/bin/xdpyinfo"), {QStringLiteral("-queryExtensions")});
    return !info.waitForFinished(10000) || info.readAllStandardOutput().contains("X-Resource");
}

} // namespace

class GuardClaimedPidTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh --no-x-resource");
        QVERIFY(!serverNamesProcesses());
        const QString home = TestEnvironment::freshDataHome();
        X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), editor,
                                   {"Name=Editor", "Exec=\"" + X11Test::testWindowProgram() + "\""});
        PINManager::setPIN(QStringLiteral("2468"));
    }

    void onlyTheEntrysOwnProgramIsStopped_data() {
        QTest::addColumn<bool>("forged");
        QTest::newRow("its own process") << false;
        QTest::newRow("another program's process") << true;
    }
    void onlyTheEntrysOwnProgramIsStopped() {
        QFETCH(bool, forged);
        QProcess victim;
        victim.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("60")});
        QVERIFY(victim.waitForStarted(5000));
        auto store = lockedStore({editor});
        TestWindow::Options options;
        options.gtkID = editor;
        options.netWmPid = true;
        if (forged)
            options.claimedPid = pid_t(victim.processId());
        TestWindow window(options);
        QVERIFY(window.start());
        QTRY_VERIFY(promptIsUp(Access::overlay(*store), true));
        QTRY_VERIFY(X11Test::isIconic(window.windows().first()));
        if (forged) {
            QTest::qWait(300);
            QVERIFY(isRunning(pid_t(victim.processId())));
            QVERIFY(isRunning(window.pid()));
            QVERIFY(Access::suspended(*store).isEmpty());
        } else {
            QTRY_VERIFY(isStopped(window.pid()));
            QCOMPARE(Access::suspended(*store), QSet<pid_t>{window.pid()});
        }
        store.reset(); // continues what it stopped
        ::kill(pid_t(victim.processId()), SIGCONT);
        victim.kill();
        victim.waitForFinished(5000);
        window.command("quit");
        QVERIFY(window.waitForExit());
        QTRY_VERIFY(Workspace::shared().runningApplications(editor).isEmpty());
    }
};

QK_TEST_MAIN(GuardClaimedPidTest)
#include "tst_guard_claimed_pid.moc"
