// The guard's auto-lock triggers end to end: sleep, session lock and screen-saver signals from the dbusmock
// services of tests/harness/triggers-session.sh relock unlocked applications, opened items (sealed and opened
// again in place) and real gocryptfs vaults, with one audit event per
// run; the sleep waits for the relock through the login manager's delay lock. Idle time is read from an Xvfb of
// its own whose clock runs 60 times faster (libfaketime), so a minute of idleness takes a second.
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "support/GuardTriggerTestSupport.h"
#include "support/SessionBusTestSupport.h"

#include <QDBusMetaType>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <limits>

using namespace SessionBusTest;
using GuardTest::eventLines;

namespace {

const QString editorID = QStringLiteral("org.example.Editor");
const QString freedesktopScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");

// An Xvfb whose clock runs 60 times faster than the real one; stopped by process id when it goes.
class FastClockDisplay {
public:
    FastClockDisplay() {
        const QStringList libraries = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")});
        for (const QString& folder : libraries) {
            const QString library = QStringLiteral("/usr/lib/%1/faketime/libfaketimeMT.so.1").arg(folder);
            if (QFile::exists(library))
                m_library = library;
        }
        if (m_library.isEmpty())
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), m_library);
        environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("+0 x60"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // The display number comes on standard output.
        m_process.start(QStringLiteral("/usr/bin/Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("320x240x24"), QStringLiteral("-s"), QStringLiteral("0")});
        if (!m_process.waitForStarted(5000))
            return;
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(100);
        const QByteArray number = m_process.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~FastClockDisplay() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString whyUnavailable() const {
        if (m_library.isEmpty())
            return QStringLiteral("libfaketime is not installed");
        return m_display.isEmpty() ? QStringLiteral("Xvfb did not start") : QString();
    }
    const QString& display() const { return m_display; }

private:
    QString m_library;
    QString m_display;
    QProcess m_process;
};

// Input on the display, now.
bool touchInput(const QString& display) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/timeout"),
                  {QStringLiteral("5"), QStringLiteral("/usr/bin/xdotool"), QStringLiteral("mousemove"),
                   QStringLiteral("--"), QString::number(QRandomGenerator::global()->bounded(1, 200)),
                   QStringLiteral("10")});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

} // namespace

class GuardTriggersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BusService> m_logind;
    std::unique_ptr<BusService> m_screenSaver;
    std::unique_ptr<VaultStore> m_store;
    AppGuardService* m_guard = nullptr;
    QString m_items;

    VaultStore& store() { return *m_store; }

    // The given things opened in the store, and its guard watching.
    struct Open {
        bool app = true;
        bool item = false;
        bool vault = false;
    };
    void startScene(Open open) {
        if (open.app) {
            store().addLockedApp(InstalledAppInfo{editorID, QStringLiteral("Editor"), QStringLiteral("/opt/editor")});
            store().markAppUnlocked(editorID, QStringLiteral("Editor"));
        }
        if (open.item) {
            const QString path = QDir(m_items).filePath(QStringLiteral("Notes.txt"));
            QVERIFY(VaultTest::writeFile(path, "private notes"));
            QVERIFY(!GuardTest::openedItem(store(), path).isLocked);
        }
        if (open.vault) {
            awaitTask(store().createVault(QStringLiteral("Trip"), 1, {}));
            QCOMPARE(store().mountedVaults().size(), 1);
        }
        QVERIFY(AppGuardServiceTestAccess::waitForSessionSignals(*m_guard));
    }

    int autoLockEvents() { return int(eventLines(store(), AuditEvent::Kind::systemAutoLock).size()); }

    // Everything the scene opened is locked again, and one event says why.
    void verifyAllRelocked(const QString& detail) {
        QCOMPARE(eventLines(store(), AuditEvent::Kind::systemAutoLock),
                 QStringList{QStringLiteral("systemAutoLock|All Protected Items|") + detail});
        QVERIFY(store().unlockedApps().isEmpty());
        for (const ProtectedFileItem& item : store().protectedFiles())
            QVERIFY(GuardTest::isSealed(store(), item.id));
        QVERIFY(store().mountedVaults().isEmpty());
        QCOMPARE(eventLines(store(), AuditEvent::Kind::vaultLocked).size(), store().vaults().size());
        QCOMPARE(store().statusBanner(), std::nullopt);
    }

    // Nothing the scene opened was touched.
    void verifyNothingRelocked(bool appOpen, qsizetype mountedVaults) {
        QTest::qWait(300);
        QCOMPARE(autoLockEvents(), 0);
        QCOMPARE(store().isAppCurrentlyUnlocked(editorID), appOpen);
        QCOMPARE(store().mountedVaults().size(), mountedVaults);
    }

    void trigger(const QString& kind) {
        if (kind == QLatin1String("sleep"))
            QVERIFY(emitFromOwner(prepareForSleep(true)));
        else if (kind == QLatin1String("session lock"))
            QVERIFY(emitFromOwner(sessionLock(ourSessionPath)));
        else if (kind == QLatin1String("screen saver service"))
            QVERIFY(emitFromOwner(activeChanged(freedesktopScreenSaver, true)));
        else if (kind == QLatin1String("X11 screen saver"))
            QVERIFY(runBounded(QStringLiteral("/usr/bin/xset"), {QStringLiteral("s"), QStringLiteral("activate")}));
    }

    // Ends what trigger() began: the machine resumes, the saver stops.
    void endTrigger(const QString& kind) {
        if (kind == QLatin1String("sleep")) {
            QVERIFY(emitFromOwner(prepareForSleep(false)));
            QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
        } else if (kind == QLatin1String("X11 screen saver")) {
            QVERIFY(runBounded(QStringLiteral("/usr/bin/xset"), {QStringLiteral("s"), QStringLiteral("reset")}));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = GuardTest::missingHarness(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        qDBusRegisterMetaType<MockMethod>();
        qDBusRegisterMetaType<QList<MockMethod>>();
        m_logind = startLoginManager(true);
        QVERIFY(m_logind);
        m_screenSaver = BusService::screenSaver(freedesktopScreenSaver);
        QVERIFY(m_screenSaver->waitUntilOwned());
        UrlOpener::setHandlerForTesting([](const QUrl&) {});
        const QString scratch = QDir(TestEnvironment::root()).filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(scratch));
        qputenv("TMPDIR", QFile::encodeName(scratch));
    }

    void cleanupTestCase() {
        m_screenSaver.reset();
        m_logind.reset();
    }

    void init() {
        TestEnvironment::freshDataHome();
        m_items = QDir(TestEnvironment::root()).filePath(QStringLiteral("items-") + uuidText(QUuid::createUuid()));
        QVERIFY(QDir().mkpath(m_items));
        m_store = std::make_unique<VaultStore>();
        m_guard = &AppGuardServiceTestAccess::guardOf(store());
        AppGuardServiceTestAccess::stopTimers(*m_guard);
    }

    void cleanup() {
        m_store.reset(); // the guard goes with it, and its sleep delay with the guard
        VaultTest::unmountVolumesBelow(TestEnvironment::root());
        QTRY_VERIFY(!inhibitors().contains(ourDelay));
    }

    void eachTriggerRelocksEverything_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("guardActive");
        QTest::addColumn<QString>("detail");
        QTest::newRow("sleep") << "sleep" << true << "Computer went to sleep";
        QTest::newRow("session locked, guard paused") << "session lock" << false << "Screen locked";
        QTest::newRow("screen saver service active") << "screen saver service" << true << "Screen locked";
        QTest::newRow("X11 screen saver, guard paused") << "X11 screen saver" << false << "Screen saver started";
    }

    void eachTriggerRelocksEverything() {
        QFETCH(QString, kind);
        QFETCH(bool, guardActive);
        QFETCH(QString, detail);
        store().setIsGuardActive(guardActive);
        startScene({true, true, true});
        QTRY_COMPARE(inhibitors(), QStringList{ourDelay});

        trigger(kind);
        if (kind == QLatin1String("sleep")) {
            // The sleep is held back until the relock has ended: once the delay lock is gone, all is locked.
            QTRY_VERIFY_WITH_TIMEOUT(inhibitors().isEmpty(), 30000);
            verifyAllRelocked(detail);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(autoLockEvents() > 0, 30000);
            verifyAllRelocked(detail);
            QCOMPARE(inhibitors(), QStringList{ourDelay});
        }
        QTest::qWait(200);
        QCOMPARE(autoLockEvents(), 1);
        endTrigger(kind);
    }

    // Each setting that is off keeps its trigger from relocking; a sleep that relocks nothing is not held back.
    void triggersWithTheirSettingOff_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sleep, lockOnSleep off, closeAppsOnSleep on") << "sleep";
        QTest::newRow("session locked, lockOnScreenLock off") << "session lock";
        QTest::newRow("X11 screen saver, lockOnScreenLock off") << "X11 screen saver";
    }

    void triggersWithTheirSettingOff() {
        QFETCH(QString, kind);
        store().setLockOnSleep(kind != QLatin1String("sleep"));
        store().setCloseAppsOnSleep(true);
        store().setLockOnScreenLock(kind == QLatin1String("sleep"));
        startScene({true, false, true});
        QTRY_COMPARE(inhibitors(), QStringList{ourDelay});

        trigger(kind);
        if (kind == QLatin1String("sleep"))
            QTRY_VERIFY(inhibitors().isEmpty());
        verifyNothingRelocked(true, 1);
        endTrigger(kind);
    }

    // The sender check end to end: a signal from a connection that does not own the login manager's name.
    void aForgedLockIsIgnored() {
        startScene({});
        emitForged(sessionLock(ourSessionPath));
        verifyNothingRelocked(true, 0);
        QVERIFY(emitFromOwner(sessionLock(ourSessionPath)));
        QTRY_COMPARE(autoLockEvents(), 1);
        QVERIFY(store().unlockedApps().isEmpty());
    }

    void idleTimeRelocksPastTheThreshold_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<bool>("somethingOpen");
        QTest::addColumn<int>("idleMilliseconds"); // real time; the display's clock runs 60 times faster
        QTest::addColumn<bool>("relocks");
        QTest::newRow("idle past 1 minute") << qint64(1) << true << 1500 << true;
        QTest::newRow("idle past 1 minute, nothing open") << qint64(1) << false << 1500 << false;
        // Two minutes on the fast clock leave two real seconds between the input and the check.
        QTest::newRow("input a moment ago") << qint64(2) << true << 0 << false;
        QTest::newRow("idle check off") << qint64(0) << true << 1500 << false;
        QTest::newRow("too many minutes to count") << std::numeric_limits<qint64>::max() << true << 1500 << false;
    }

    void idleTimeRelocksPastTheThreshold() {
        QFETCH(qint64, minutes);
        QFETCH(bool, somethingOpen);
        QFETCH(int, idleMilliseconds);
        QFETCH(bool, relocks);
        static FastClockDisplay display;
        if (const QString reason = display.whyUnavailable(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const QByteArray sessionDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.display().toLatin1());
        const auto restoreDisplay = qScopeGuard([&] { qputenv("DISPLAY", sessionDisplay); });

        store().setIdleAutoLockMinutes(minutes);
        startScene({somethingOpen, false, somethingOpen});
        QVERIFY(touchInput(display.display()));
        QTest::qWait(idleMilliseconds);
        AppGuardServiceTestAccess::checkInactivity(*m_guard);
        if (!relocks) {
            verifyNothingRelocked(somethingOpen, somethingOpen ? 1 : 0);
            if (!somethingOpen)
                QVERIFY(store().events().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(autoLockEvents() > 0, 30000);
        verifyAllRelocked(QStringLiteral("Idle for 1m"));
    }
};

QK_VAULT_TEST_MAIN(GuardTriggersTest)
#include "tst_guard_triggers.moc"
