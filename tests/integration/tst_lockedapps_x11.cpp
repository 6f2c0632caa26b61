// The store's relocks act on the running applications of a real X session (run inside
// tests/harness/x11-session.sh): hiding iconifies their windows, quitting closes them, and only enabled locked
// apps are touched.
#include "platform/Workspace.h"
#include "store/VaultStore.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"

#include <QDir>

namespace {

const QString editor = QStringLiteral("org.quietkeep.test.Editor");
const QString viewer = QStringLiteral("org.quietkeep.test.Viewer");

TestWindow::Options windowOf(const QString& id) {
    TestWindow::Options options;
    options.netWmPid = true;
    options.gtkID = id;
    return options;
}

bool startAndWait(TestWindow& window, const QString& id) {
    if (!window.start())
        return false;
    for (int i = 0; i < 50; ++i) {
        if (!Workspace::shared().runningApplications(id).isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Expected hidden: its window is iconified soon. Not: a moment later it is still on the screen. Running either way.
bool hiddenIs(TestWindow& window, bool hidden) {
    const quint32 id = window.windows().first();
    for (int i = 0; hidden && i < 250; ++i) {
        if (X11Test::isIconic(id))
            return !window.waitForExit(0);
        QTest::qWait(20);
    }
    if (hidden)
        return false;
    QTest::qWait(300);
    return X11Test::isViewable(id) && !window.waitForExit(0);
}

} // namespace

class LockedAppsX11Test : public QObject {
    Q_OBJECT

    double m_now = 700000000.0;

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        const QString system = TestEnvironment::root() + QStringLiteral("/system-data");
        QDir().mkpath(system);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
        const QString folder = system + QStringLiteral("/applications");
        X11Test::writeDesktopEntry(folder, editor, {"Name=Editor", "Exec=/bin/false"});
        X11Test::writeDesktopEntry(folder, viewer, {"Name=Viewer", "Exec=/bin/false"});
        QVERIFY(Workspace::shared().isAvailable());
        Clock::setSourceForTesting([this] { return Timestamp{m_now}; });
    }

    void cleanupTestCase() { Clock::setSourceForTesting(nullptr); }

    void init() { TestEnvironment::freshDataHome(); }

    void lockAllHidesOrQuitsEnabledAppsOnly_data() {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("hide") << false;
        QTest::newRow("quit") << true;
    }
    void lockAllHidesOrQuitsEnabledAppsOnly() {
        QFETCH(bool, terminate);
        VaultStore store;
        QCOMPARE(store.installedApps().size(), 2);
        for (const InstalledAppInfo& app : store.installedApps())
            store.addLockedApp(app);
        store.toggleApp(store.lockedApps().at(1)); // Viewer paused
        TestWindow locked(windowOf(editor)), paused(windowOf(viewer));
        QVERIFY(startAndWait(locked, editor));
        QVERIFY(startAndWait(paused, viewer));

        store.markAppUnlocked(editor, "Editor");
        store.lockAllApps(terminate);
        QVERIFY(store.unlockedApps().isEmpty());
        QVERIFY(terminate ? locked.waitForExit() : hiddenIs(locked, true));
        QVERIFY(hiddenIs(paused, false));
    }

    // An elapsed away timer hides the app's windows while the guard is on; paused, it only closes the window.
    void elapsedAwayTimerHides_data() {
        QTest::addColumn<bool>("guardActive");
        QTest::newRow("guard on") << true;
        QTest::newRow("guard paused") << false;
    }
    void elapsedAwayTimerHides() {
        QFETCH(bool, guardActive);
        VaultStore store;
        store.setLockOnAppSwitch(false);
        store.setGracePeriodMinutes(1);
        store.setIsGuardActive(guardActive);
        store.addLockedApp(store.installedApps().first());
        TestWindow window(windowOf(editor));
        QVERIFY(startAndWait(window, editor));
        store.markAppUnlocked(editor, "Editor");
        store.startAwayTimerIfConfigured(editor);
        m_now += 60;
        store.expireElapsedAppUnlocks();
        QVERIFY(!store.isAppCurrentlyUnlocked(editor));
        QVERIFY(hiddenIs(window, guardActive)); // hidden at most, never ended here
    }

    void lockNowHides_data() {
        QTest::addColumn<bool>("hideApp");
        QTest::newRow("lock-now button") << true;
        QTest::newRow("deactivation") << false;
    }
    void lockNowHides() {
        QFETCH(bool, hideApp);
        VaultStore store;
        TestWindow window(windowOf(editor));
        QVERIFY(startAndWait(window, editor));
        store.markAppUnlocked(editor, "Editor");
        store.relockSingleApp(editor, hideApp);
        QVERIFY(!store.isAppCurrentlyUnlocked(editor));
        QVERIFY(hiddenIs(window, hideApp));
    }
};

QK_TEST_MAIN(LockedAppsX11Test)
#include "tst_lockedapps_x11.moc"
