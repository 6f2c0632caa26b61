// Session signals, idle time and file-manager windows against the private buses and the Xvfb display of
// tests/harness/triggers-session.sh. The login manager, the screen savers and the file manager are
// python3-dbusmock instances that own the real service names; forged signals come from other connections.

#include "guard/WindowCloseChecks.h"
#include "platform/IdleTime.h"
#include "platform/SessionSignals.h"
#include "support/AwaitTask.h"
#include "support/SessionBusTestSupport.h"
#include "support/TestMain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <memory>

using namespace std::chrono_literals;
using namespace SessionBusTest;

namespace {
const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

class TriggersSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sleepIsHeldBackUntilTheRelockIsDone();
    void eachSignalIsAcceptedOnce_data();
    void eachSignalIsAcceptedOnce();
    void signalsNotFromTheOwnerAreIgnored_data();
    void signalsNotFromTheOwnerAreIgnored();
    void aScreenSaverThatStartsLaterIsFollowed();
    void aRestartedLoginManagerIsFollowed();
    void screenSaverStartOnX11();

    void idleTimeGrowsAndResetsWithInput();

    void fileManagerWindowsAsStandardizedPaths();
    void fileManagerFailuresGiveNoPaths_data();
    void fileManagerFailuresGiveNoPaths();

private:
    bool startLoginManager(bool byProcess);

    std::unique_ptr<BusService> m_logind;
    std::vector<std::unique_ptr<BusService>> m_screenSavers;
    std::unique_ptr<SessionSignals> m_signals;
};

void TriggersSessionTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("QK_TRIGGERS_WORK"))
        QSKIP("needs tests/harness/triggers-session.sh");
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/__init__.py")))
        QSKIP("python3-dbusmock is not installed");
    qDBusRegisterMetaType<QMap<QString, QStringList>>();
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();

    QVERIFY(startLoginManager(true));

    for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver"})
        m_screenSavers.push_back(BusService::screenSaver(QString::fromLatin1(name)));
    for (const auto& screenSaver : m_screenSavers)
        QVERIFY(screenSaver->waitUntilOwned());
    // The older path of the same interface, which some desktops serve as well.
    const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
    const QDBusMessage olderPath =
        callOn(QStringLiteral("session"), freedesktop, QStringLiteral("/org/freedesktop/ScreenSaver"), mockInterface,
               QStringLiteral("AddObject"),
               {QStringLiteral("/ScreenSaver"), freedesktop, QVariantMap(), QVariant::fromValue(QList<MockMethod>())});
    QCOMPARE(olderPath.type(), QDBusMessage::ReplyMessage);
}

void TriggersSessionTest::cleanupTestCase() {
    m_screenSavers.clear();
    m_logind.reset();
}

void TriggersSessionTest::init() {
    m_signals = std::make_unique<SessionSignals>();
    QSignalSpy started(m_signals.get(), &SessionSignals::started);
    QVERIFY(started.wait(10000));
}

void TriggersSessionTest::cleanup() {
    m_signals.reset();
    // Every delay lock goes with its watcher.
    QTRY_VERIFY(!inhibitors().contains(ourDelay));
}

bool TriggersSessionTest::startLoginManager(bool byProcess) {
    m_logind = SessionBusTest::startLoginManager(byProcess);
    return m_logind != nullptr;
}

void TriggersSessionTest::sleepIsHeldBackUntilTheRelockIsDone() {
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});

    // A receiver that keeps the delay holds the sleep back until it releases it.
    std::optional<SleepDelay> kept;
    int sleeps = 0;
    auto keeper = connect(m_signals.get(), &SessionSignals::willSleep, this, [&](const SleepDelay& delay) {
        ++sleeps;
        kept = delay;
    });
    QVERIFY(emitFromOwner(prepareForSleep(true)));
    QTRY_COMPARE(sleeps, 1);
    QVERIFY(kept->isHeld());
    QTest::qWait(300);
    QCOMPARE(inhibitors(), QStringList{ourDelay});
    kept->release();
    QVERIFY(!kept->isHeld());
    QTRY_COMPARE(inhibitors(), QStringList());

    // After the resume the lock is taken again.
    QVERIFY(emitFromOwner(prepareForSleep(false)));
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
    QCOMPARE(sleeps, 1);

    // Nobody keeping the delay lets the sleep go at once; the last copy going releases it too.
    disconnect(keeper);
    kept.reset();
    int ignoredSleeps = 0;
    connect(m_signals.get(), &SessionSignals::willSleep, this, [&](const SleepDelay&) { ++ignoredSleeps; });
    QVERIFY(emitFromOwner(prepareForSleep(true)));
    QTRY_COMPARE(ignoredSleeps, 1);
    QTRY_COMPARE(inhibitors(), QStringList());
    QVERIFY(emitFromOwner(prepareForSleep(false)));
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
}

void TriggersSessionTest::eachSignalIsAcceptedOnce_data() {
    QTest::addColumn<Emission>("emission");
    QTest::addColumn<bool>("isSleep");
    QTest::newRow("sleep") << prepareForSleep(true) << true;
    QTest::newRow("our session locked") << sessionLock(ourSessionPath) << false;
    for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver"})
        QTest::newRow(name) << activeChanged(QString::fromLatin1(name), true) << false;
}

void TriggersSessionTest::eachSignalIsAcceptedOnce() {
    QFETCH(Emission, emission);
    QFETCH(bool, isSleep);

    QSignalSpy willSleep(m_signals.get(), &SessionSignals::willSleep);
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    QSignalSpy screenSaverStarted(m_signals.get(), &SessionSignals::screenSaverStarted);
    QVERIFY(emitFromOwner(emission));
    QTRY_COMPARE((isSleep ? willSleep : screenLocked).count(), 1);
    QTest::qWait(200);
    QCOMPARE(willSleep.count() + screenLocked.count() + screenSaverStarted.count(), 1);
    if (isSleep) {
        willSleep.clear(); // the spy's copy of the delay goes
        QVERIFY(emitFromOwner(prepareForSleep(false)));
    }
}

// Each row's signal is ignored; then the owner's own signal of the same kind must come through exactly once, which
// shows the ignored one was delivered first and dropped.
void TriggersSessionTest::signalsNotFromTheOwnerAreIgnored_data() {
    QTest::addColumn<bool>("forged");
    QTest::addColumn<Emission>("ignored");
    QTest::addColumn<Emission>("accepted");

    const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
    const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
    QTest::newRow("forged sleep") << true << prepareForSleep(true) << prepareForSleep(true);
    QTest::newRow("forged session lock") << true << sessionLock(ourSessionPath) << sessionLock(ourSessionPath);
    QTest::newRow("forged screen saver") << true << activeChanged(freedesktop, true)
                                         << activeChanged(freedesktop, true);
    QTest::newRow("forged gnome screen saver") << true << activeChanged(gnome, true) << activeChanged(gnome, true);
    QTest::newRow("another session locked") << false << sessionLock(otherSessionPath) << sessionLock(ourSessionPath);
    QTest::newRow("screen saver ended") << false << activeChanged(freedesktop, false)
                                        << activeChanged(freedesktop, true);
    QTest::newRow("screen saver on another path")
        << false << activeChanged(freedesktop, true, QStringLiteral("/ScreenSaver"))
        << activeChanged(freedesktop, true);
}

void TriggersSessionTest::signalsNotFromTheOwnerAreIgnored() {
    QFETCH(bool, forged);
    QFETCH(Emission, ignored);
    QFETCH(Emission, accepted);

    QSignalSpy willSleep(m_signals.get(), &SessionSignals::willSleep);
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    if (forged)
        emitForged(ignored);
    else
        QVERIFY(emitFromOwner(ignored));
    QVERIFY(emitFromOwner(accepted));
    QTRY_COMPARE(willSleep.count() + screenLocked.count(), 1);
    QTest::qWait(200);
    QCOMPARE(willSleep.count() + screenLocked.count(), 1);
    if (accepted.member == QLatin1String("PrepareForSleep")) {
        willSleep.clear();
        QVERIFY(emitFromOwner(prepareForSleep(false)));
    }
}

void TriggersSessionTest::aScreenSaverThatStartsLaterIsFollowed() {
    const QString mate = QStringLiteral("org.mate.ScreenSaver");
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    for (int run = 1; run <= 2; ++run) {
        // A new owner each time: its unique name is learnt from the bus's owner change.
        auto screenSaver = BusService::screenSaver(mate);
        QVERIFY(screenSaver->waitUntilOwned());
        QVERIFY(emitFromOwner(activeChanged(mate, true)));
        QTRY_COMPARE(screenLocked.count(), run);
    }
    // With nobody owning the name, nobody's signal counts.
    emitForged(activeChanged(mate, true));
    QTest::qWait(200);
    QCOMPARE(screenLocked.count(), 2);
}

void TriggersSessionTest::aRestartedLoginManagerIsFollowed() {
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
    // The new login manager cannot tell sessions by process; the environment names ours, c8.
    m_logind.reset();
    qputenv("XDG_SESSION_ID", "c8");
    QVERIFY(startLoginManager(false));
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    QVERIFY(emitFromOwner(sessionLock(ourSessionPath)));
    QVERIFY(emitFromOwner(sessionLock(otherSessionPath)));
    QTRY_COMPARE(screenLocked.count(), 1);
    QTest::qWait(200);
    QCOMPARE(screenLocked.count(), 1);

    m_logind.reset();
    qunsetenv("XDG_SESSION_ID");
    QVERIFY(startLoginManager(true));
}

void TriggersSessionTest::screenSaverStartOnX11() {
    QSignalSpy started(m_signals.get(), &SessionSignals::screenSaverStarted);
    QSignalSpy locked(m_signals.get(), &SessionSignals::screenLocked);
    const QString xset = QStringLiteral("/usr/bin/xset");
    if (!QFile::exists(xset))
        QSKIP("xset is not installed");
    QVERIFY(runBounded(xset, {QStringLiteral("s"), QStringLiteral("activate")}));
    QTRY_COMPARE(started.count(), 1);
    // The saver ending is no start; the next start is.
    QVERIFY(runBounded(xset, {QStringLiteral("s"), QStringLiteral("reset")}));
    QTest::qWait(200);
    QCOMPARE(started.count(), 1);
    QVERIFY(runBounded(xset, {QStringLiteral("s"), QStringLiteral("activate")}));
    QTRY_COMPARE(started.count(), 2);
    QVERIFY(runBounded(xset, {QStringLiteral("s"), QStringLiteral("reset")}));
    QCOMPARE(locked.count(), 0);
}

void TriggersSessionTest::idleTimeGrowsAndResetsWithInput() {
    const QString xdotool = QStringLiteral("/usr/bin/xdotool");
    if (!QFile::exists(xdotool))
        QSKIP("xdotool is not installed");
    QVERIFY(runBounded(xdotool, {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}));
    const auto fresh = IdleTime::secondsSinceLastInput();
    QVERIFY(fresh.has_value());
    QVERIFY2(*fresh < 1.0, qPrintable(QString::number(*fresh)));

    QTest::qWait(1500);
    const auto later = IdleTime::secondsSinceLastInput();
    QVERIFY(later.has_value());
    QVERIFY2(*later >= 1.2 && *later < 30, qPrintable(QString::number(*later)));

    QVERIFY(runBounded(xdotool, {QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("30")}));
    const auto reset = IdleTime::secondsSinceLastInput();
    QVERIFY(reset.has_value());
    QVERIFY2(*reset < 1.0, qPrintable(QString::number(*reset)));

    // No X11 display: no idle time. Named by a TCP address (the harness's servers listen on no TCP port), not by a
    // display number that a server on this machine may have taken.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", "127.0.0.1:9999");
    const auto unreachable = IdleTime::secondsSinceLastInput();
    qunsetenv("DISPLAY");
    const auto none = IdleTime::secondsSinceLastInput();
    qputenv("DISPLAY", display);
    QVERIFY(!unreachable.has_value());
    QVERIFY(!none.has_value());
}

void TriggersSessionTest::fileManagerWindowsAsStandardizedPaths() {
    auto files = BusService::mock(QStringLiteral("session"), fileManager, {fileManager, fileManagerPath, fileManager});
    QVERIFY(files->waitUntilOwned());
    const QMap<QString, QStringList> windows{
        {QStringLiteral("/org/gnome/Nautilus/window/1"),
         {QStringLiteral("file:///tmp/qk%20files/a%20b/"), QStringLiteral("trash:///"),
          QStringLiteral("file:///tmp/qk%20files/c/../d")}},
        {QStringLiteral("/org/gnome/Nautilus/window/2"),
         {QStringLiteral("file://localhost/srv/%C3%BCber"), QStringLiteral("smb://server/share"),
          QStringLiteral("file://server/elsewhere"), QStringLiteral("file:///tmp/qk%20files/a%20b")}},
    };
    const QDBusMessage added =
        callOn(QStringLiteral("session"), fileManager, fileManagerPath, mockInterface, QStringLiteral("AddProperty"),
               {fileManager, QStringLiteral("OpenWindowsWithLocations"),
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(windows)))});
    QCOMPARE(added.type(), QDBusMessage::ReplyMessage);

    const QSet<QString> paths = awaitTask(WindowCloseChecks::fetchOpenFileManagerPaths());
    const QSet<QString> expected{QStringLiteral("/tmp/qk files/a b"), QStringLiteral("/tmp/qk files/d"),
                                 QStringLiteral("/srv/über")};
    QCOMPARE(paths, expected);
}

void TriggersSessionTest::fileManagerFailuresGiveNoPaths_data() {
    QTest::addColumn<QString>("fileManagerKind");
    QTest::newRow("no file manager") << "none";
    QTest::newRow("locations of another type") << "wrong type";
    QTest::newRow("file manager that hangs") << "hangs";
}

void TriggersSessionTest::fileManagerFailuresGiveNoPaths() {
    QFETCH(QString, fileManagerKind);
    std::unique_ptr<BusService> files;
    if (fileManagerKind == QLatin1String("wrong type")) {
        files = BusService::mock(QStringLiteral("session"), fileManager, {fileManager, fileManagerPath, fileManager});
        QVERIFY(files->waitUntilOwned());
        const QDBusMessage added = callOn(
            QStringLiteral("session"), fileManager, fileManagerPath, mockInterface, QStringLiteral("AddProperty"),
            {fileManager, QStringLiteral("OpenWindowsWithLocations"),
             QVariant::fromValue(QDBusVariant(QStringList{QStringLiteral("file:///tmp")}))});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
    } else if (fileManagerKind == QLatin1String("hangs")) {
        const QString script = QFINDTESTDATA("harness/triggers-silent-service.py");
        files = std::make_unique<BusService>(QStringLiteral("session"), fileManager, QStringList{script, fileManager});
        QVERIFY(files->waitUntilOwned());
    }

    QElapsedTimer clock;
    clock.start();
    const QSet<QString> paths = awaitTask(WindowCloseChecks::fetchOpenFileManagerPaths(300ms));
    QVERIFY(paths.isEmpty());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // A file manager that is not running is not started for the question.
    QVERIFY(!QFile::exists(qEnvironmentVariable("QK_TRIGGERS_ACTIVATION_MARKER")));
}

QK_TEST_MAIN(TriggersSessionTest)
#include "tst_triggers_session.moc"
