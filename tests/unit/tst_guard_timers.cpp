// The guard's timers and its handling of an application that loses the front, against a real store.
#include "guard/AppGuardService.h"
#include "store/VaultStore.h"
#include "support/TestAccess.h"
#include "support/TestMain.h"

#include <memory>
#include <stdexcept>

namespace {
const QString editorID = QStringLiteral("org.example.Editor");
} // namespace

class GuardTimersTest : public QObject {
    Q_OBJECT

    Timestamp m_now{800000000};
    std::unique_ptr<VaultStore> m_store;

    VaultStore& store() { return *m_store; }

private Q_SLOTS:
    void initTestCase() {
        Clock::setSourceForTesting([this] { return m_now; });
    }
    void cleanupTestCase() { Clock::setSourceForTesting(nullptr); }
    void init() {
        TestEnvironment::freshDataHome();
        m_store = std::make_unique<VaultStore>();
        store().addLockedApp(InstalledAppInfo{editorID, QStringLiteral("Editor"), QStringLiteral("/opt/editor")});
    }
    void cleanup() { m_store.reset(); }

    void leavingTheFront_data() {
        QTest::addColumn<QString>("app"); // the application that loses the front
        QTest::addColumn<bool>("guardActive");
        QTest::addColumn<bool>("lockOnAppSwitch");
        QTest::addColumn<qint64>("graceMinutes");
        QTest::addColumn<QString>("promptFor");
        QTest::addColumn<QString>("outcome"); // "relocked", "away deadline" or "unchanged"
        const QString editor = editorID;
        QTest::newRow("lock on app switch") << editor << true << true << qint64(0) << ""
                                            << "relocked";
        QTest::newRow("away timer of 5 minutes") << editor << true << false << qint64(5) << ""
                                                 << "away deadline";
        QTest::newRow("no away timer: until quit") << editor << true << false << qint64(0) << ""
                                                   << "unchanged";
        QTest::newRow("guard paused") << editor << false << true << qint64(0) << ""
                                      << "unchanged";
        QTest::newRow("its prompt is up") << editor << true << true << qint64(0) << editor << "unchanged";
        QTest::newRow("another app's prompt is up") << editor << true << true << qint64(0) << "org.example.Mail"
                                                    << "relocked";
        QTest::newRow("an app that is not unlocked") << "org.example.Mail" << true << true << qint64(0) << ""
                                                     << "unchanged";
        QTest::newRow("a window without a desktop entry") << "" << true << true << qint64(0) << ""
                                                          << "unchanged";
    }

    void leavingTheFront() {
        QFETCH(QString, app);
        QFETCH(bool, guardActive);
        QFETCH(bool, lockOnAppSwitch);
        QFETCH(qint64, graceMinutes);
        QFETCH(QString, promptFor);
        QFETCH(QString, outcome);
        store().setLockOnAppSwitch(lockOnAppSwitch);
        store().setGracePeriodMinutes(graceMinutes);
        store().markAppUnlocked(editorID, QStringLiteral("Editor"));
        store().setIsGuardActive(guardActive);
        AppGuardService& guard = AppGuardServiceTestAccess::guardOf(store());
        AppGuardServiceTestAccess::setActivePrompt(guard,
                                                   promptFor.isEmpty() ? std::nullopt : std::optional(promptFor));
        const qsizetype events = store().events().size();

        AppGuardServiceTestAccess::handleAppDeactivated(guard, app);
        QCOMPARE(store().isAppCurrentlyUnlocked(editorID), outcome != QLatin1String("relocked"));
        if (outcome == QLatin1String("away deadline"))
            QCOMPARE(store().awayRelockDeadline().value(editorID), m_now.addingSeconds(300));
        else
            QVERIFY(store().awayRelockDeadline().isEmpty());
        QCOMPARE(store().events().size(), events); // the app switch itself logs nothing
    }

    // Three repeating timers from the start: the idle check, the unlock-expiry tick and the window-close sweep.
    void timersRunFromTheStart() {
        AppGuardService& guard = AppGuardServiceTestAccess::guardOf(store());
        QList<int> intervals;
        for (const QTimer* timer : AppGuardServiceTestAccess::timers(guard)) {
            QVERIFY(timer->isActive());
            QVERIFY(!timer->isSingleShot());
            intervals << timer->interval();
        }
        QCOMPARE(intervals, (QList<int>{15000, 1000, 3000}));

        // The tick closes an elapsed away timer, also with the guard paused.
        store().setLockOnAppSwitch(false);
        store().setGracePeriodMinutes(1);
        store().markAppUnlocked(editorID, QStringLiteral("Editor"));
        store().startAwayTimerIfConfigured(editorID);
        store().setIsGuardActive(false);
        m_now = m_now.addingSeconds(61);
        QTRY_VERIFY_WITH_TIMEOUT(!store().isAppCurrentlyUnlocked(editorID), 2500);
        QVERIFY(store().awayRelockDeadline().isEmpty());
        QCOMPARE(store().nowTick(), m_now);
    }

    // A relock run whose step fails (here a listener of the store throws while the apps relock) still ends with
    // its one event.
    void aRelockRunWhoseStepFailsStillLogsItsEvent() {
        store().markAppUnlocked(editorID, QStringLiteral("Editor"));
        const QMetaObject::Connection failing = connect(&store(), &VaultStore::unlockedAppsChanged, this,
                                                        [] { throw std::runtime_error("a listener failed"); });
        const qsizetype events = store().events().size();
        AppGuardServiceTestAccess::handleAutoLockTrigger(AppGuardServiceTestAccess::guardOf(store()),
                                                         QStringLiteral("Screen locked"));
        QTRY_COMPARE(store().events().size(), events + 1);
        disconnect(failing);
        const AuditEvent& event = store().events().first();
        QCOMPARE(event.kind, AuditEvent::Kind::systemAutoLock);
        QCOMPARE(event.targetName, QStringLiteral("All Protected Items"));
        QCOMPARE(event.detail, QStringLiteral("Screen locked"));
    }
};

QK_TEST_MAIN(GuardTimersTest)
#include "tst_guard_timers.moc"
