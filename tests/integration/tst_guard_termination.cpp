// The program itself (the quietkeep binary in a private X session) continues the locked app it stopped when it
// is ended by SIGTERM, SIGINT or SIGHUP, or when the login manager announces a shutdown: each is a clean quit at
// once, not a death with a stopped process left. The login manager is python3-dbusmock's on a private system bus.
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/GuardTestSupport.h"
#include "support/SessionBusTestSupport.h"
#include "support/TestMain.h"

#include <csignal>

namespace {

const QString editor = QStringLiteral("org.quietkeep.test.Editor");

SessionBusTest::Emission prepareForShutdown() {
    return {QStringLiteral("system"),
            SessionBusTest::login1,
            SessionBusTest::managerPath,
            SessionBusTest::managerInterface,
            QStringLiteral("PrepareForShutdown"),
            {true}};
}

} // namespace

class GuardTerminationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionBusTest::BusService> m_loginManager;

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
        m_loginManager = SessionBusTest::startLoginManager(false);
        QVERIFY2(m_loginManager, "needs tests/harness/private-buses.sh --system");
    }

    void terminationSignalResumesStoppedApp_data() {
        QTest::addColumn<int>("signalNumber"); // 0: the login manager announces a shutdown
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("shutdown") << 0;
    }
    void terminationSignalResumesStoppedApp() {
        QFETCH(int, signalNumber);
        const QString home = TestEnvironment::freshDataHome();
        X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), editor, {"Name=Editor", "Exec=/bin/false"});
        {
            VaultStore store; // the program's state: Editor locked, asked for by PIN
            store.setUseTouchID(false);
            store.setHasCompletedOnboarding(true);
            store.addLockedApp(store.installedApps().first());
        }
        PINManager::setPIN(QStringLiteral("2468"));

        ProgramRun program;
        QVERIFY(program.start());
        TestWindow::Options options;
        options.netWmPid = true;
        options.gtkID = editor;
        TestWindow client(options);
        QVERIFY(client.start());
        QTRY_VERIFY_WITH_TIMEOUT(GuardTest::isStopped(client.pid()), 10000);

        if (signalNumber) {
            ::kill(program.pid(), signalNumber);
        } else {
            // Only the login manager itself is listened to.
            SessionBusTest::emitForged(prepareForShutdown());
            QVERIFY(!program.process().waitForFinished(500));
            QVERIFY(SessionBusTest::emitFromOwner(prepareForShutdown()));
        }
        QVERIFY(program.process().waitForFinished(10000));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        const bool running = GuardTest::isRunning(client.pid());
        ::kill(client.pid(), SIGCONT); // never leave it stopped, whatever the outcome
        QVERIFY(running);
    }
};

QK_TEST_MAIN(GuardTerminationTest)
#include "tst_guard_termination.moc"
