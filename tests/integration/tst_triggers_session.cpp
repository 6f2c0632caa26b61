// Session signals, idle time and file-manager windows against the private buses and the Xvfb display of
// tests/harness/triggers-session.sh. The login manager, the screen savers and the file manager are
// python3-dbusmock instances that own the real service names; forged signals come from other connections.

#include "platform/IdleTime.h"
#include "platform/SessionSignals.h"
#include "services/WindowCloseChecks.h"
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

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString ourSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString otherSessionPath = QStringLiteral("/org/freedesktop/login1/session/c8");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// One method of a dbusmock object: name, in and out signatures, python code.
struct MockMethod {
    QString name, inSignature, outSignature, code;
};
QDBusArgument& operator<<(QDBusArgument& argument, const MockMethod& method) {
    argument.beginStructure();
    argument << method.name << method.inSignature << method.outSignature << method.code;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, MockMethod& method) {
    argument.beginStructure();
    argument >> method.name >> method.inSignature >> method.outSignature >> method.code;
    argument.endStructure();
    return argument;
}
} // namespace
Q_DECLARE_METATYPE(MockMethod)

namespace {
QDBusConnection busNamed(const QString& bus) {
    return bus == QLatin1String("system") ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

bool waitForOwner(const QDBusConnection& bus, const QString& name, bool owned) {
    for (int i = 0; i < 200; ++i) {
        if (bus.interface()->isServiceRegistered(name).value() == owned)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// A helper process that owns `name` on a bus; stopped by process id when it goes.
class BusService {
public:
    BusService(const QString& bus, const QString& name, const QStringList& arguments) : m_bus(bus), m_name(name) {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~BusService() { stop(); }

    // dbusmock with a template, or a plain mock object with the given name, path and interface.
    static std::unique_ptr<BusService> mock(const QString& bus, const QString& name, const QStringList& mockArguments) {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock")};
        if (bus == QLatin1String("system"))
            arguments << QStringLiteral("--system");
        return std::make_unique<BusService>(bus, name, arguments + mockArguments);
    }
    static std::unique_ptr<BusService> screenSaver(const QString& name) {
        return mock(QStringLiteral("session"), name,
                    {name, QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/')), name});
    }

    bool waitUntilOwned() { return m_process.waitForStarted(5000) && waitForOwner(busNamed(m_bus), m_name, true); }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
        waitForOwner(busNamed(m_bus), m_name, false);
    }

private:
    QString m_bus;
    QString m_name;
    QProcess m_process;
};

QDBusMessage callOn(const QString& bus, const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return busNamed(bus).call(call, QDBus::Block, 5000);
}

// Makes the mock that owns `service` emit a signal from `path`.
bool emitFromOwner(const QString& bus, const QString& service, const QString& path, const QString& interface,
                   const QString& member, const QVariantList& arguments) {
    QVariantList wrapped;
    for (const QVariant& argument : arguments)
        wrapped << QVariant::fromValue(QDBusVariant(argument));
    const QString signature = arguments.isEmpty() ? QString() : QStringLiteral("b");
    const QDBusMessage reply = callOn(bus, service, path, mockInterface, QStringLiteral("EmitSignal"),
                                      {interface, member, signature, QVariant::fromValue(wrapped)});
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Sends the same signal from a connection of its own, which owns nothing.
void emitForged(const QString& bus, const QString& path, const QString& interface, const QString& member,
                const QVariantList& arguments) {
    const QString connectionName = QStringLiteral("forger");
    {
        QDBusConnection forger = QDBusConnection::connectToBus(
            bus == QLatin1String("system") ? QDBusConnection::SystemBus : QDBusConnection::SessionBus, connectionName);
        QDBusMessage forged = QDBusMessage::createSignal(path, interface, member);
        forged.setArguments(arguments);
        QVERIFY(forger.send(forged));
        // A round trip on the same connection: the bus has routed the signal once the answer is back.
        QVERIFY(forger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

// The login manager mock's inhibitors as "what|who|why|mode".
QStringList inhibitors() {
    const QDBusMessage reply =
        callOn(QStringLiteral("system"), login1, managerPath, managerInterface, QStringLiteral("ListInhibitors"), {});
    QStringList listed;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {QStringLiteral("error: ") + reply.errorMessage()};
    const auto array = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    array.beginArray();
    while (!array.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        array.beginStructure();
        array >> what >> who >> why >> mode >> uid >> pid;
        array.endStructure();
        listed << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
    }
    array.endArray();
    return listed;
}

const QString ourDelay = QStringLiteral("sleep|Quietkeep|Relock before sleep|delay");

bool runBounded(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"), QStringList{QStringLiteral("5"), program} + arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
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
    void screenSaverStartOnX11();

    void idleTimeGrowsAndResetsWithInput();

    void fileManagerWindowsAsStandardizedPaths();
    void fileManagerFailuresGiveNoPaths_data();
    void fileManagerFailuresGiveNoPaths();

private:
    std::unique_ptr<SessionSignals> startedSignals();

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

    m_logind =
        BusService::mock(QStringLiteral("system"), login1, {QStringLiteral("--template"), QStringLiteral("logind")});
    QVERIFY(m_logind->waitUntilOwned());
    const QString system = QStringLiteral("system");
    for (const QString& id : {QStringLiteral("c7"), QStringLiteral("c8")}) {
        const QDBusMessage added = callOn(system, login1, managerPath, mockInterface, QStringLiteral("AddSession"),
                                          {id, QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
    }
    const QDBusMessage byPid =
        callOn(system, login1, managerPath, mockInterface, QStringLiteral("AddMethod"),
               {managerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"),
                QStringLiteral("ret = dbus.ObjectPath('%1')").arg(ourSessionPath)});
    QCOMPARE(byPid.type(), QDBusMessage::ReplyMessage);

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
    m_signals = startedSignals();
}

void TriggersSessionTest::cleanup() {
    m_signals.reset();
    // Every delay lock goes with its watcher.
    QTRY_VERIFY(!inhibitors().contains(ourDelay));
}

std::unique_ptr<SessionSignals> TriggersSessionTest::startedSignals() {
    auto sessionSignals = std::make_unique<SessionSignals>();
    QSignalSpy started(sessionSignals.get(), &SessionSignals::started);
    if (!started.wait(10000))
        qWarning("the session signals did not start");
    return sessionSignals;
}

void TriggersSessionTest::sleepIsHeldBackUntilTheRelockIsDone() {
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
    const QString system = QStringLiteral("system");
    const QString prepare = QStringLiteral("PrepareForSleep");

    // A receiver that keeps the delay holds the sleep back until it releases it.
    std::optional<SleepDelay> kept;
    int sleeps = 0;
    auto keeper = connect(m_signals.get(), &SessionSignals::willSleep, this, [&](const SleepDelay& delay) {
        ++sleeps;
        kept = delay;
    });
    QVERIFY(emitFromOwner(system, login1, managerPath, managerInterface, prepare, {true}));
    QTRY_COMPARE(sleeps, 1);
    QVERIFY(kept->isHeld());
    QTest::qWait(300);
    QCOMPARE(inhibitors(), QStringList{ourDelay});
    kept->release();
    QVERIFY(!kept->isHeld());
    QTRY_COMPARE(inhibitors(), QStringList());

    // After the resume the lock is taken again.
    QVERIFY(emitFromOwner(system, login1, managerPath, managerInterface, prepare, {false}));
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
    QCOMPARE(sleeps, 1);

    // Nobody keeping the delay lets the sleep go at once; the last copy going releases it too.
    disconnect(keeper);
    kept.reset();
    int ignoredSleeps = 0;
    connect(m_signals.get(), &SessionSignals::willSleep, this, [&](const SleepDelay&) { ++ignoredSleeps; });
    QVERIFY(emitFromOwner(system, login1, managerPath, managerInterface, prepare, {true}));
    QTRY_COMPARE(ignoredSleeps, 1);
    QTRY_COMPARE(inhibitors(), QStringList());
    QVERIFY(emitFromOwner(system, login1, managerPath, managerInterface, prepare, {false}));
    QTRY_COMPARE(inhibitors(), QStringList{ourDelay});
}

// Columns: the bus, the service that sends, its path, interface, member and argument, and the signal it becomes.
void TriggersSessionTest::eachSignalIsAcceptedOnce_data() {
    QTest::addColumn<QString>("bus");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray willSleep = QByteArrayLiteral("2willSleep(SleepDelay)");
    const QByteArray screenLocked = QByteArrayLiteral("2screenLocked()");
    QTest::newRow("sleep") << "system" << login1 << managerPath << managerInterface << "PrepareForSleep"
                           << QVariantList{true} << willSleep;
    QTest::newRow("our session locked") << "system" << login1 << ourSessionPath << sessionInterface << "Lock"
                                        << QVariantList{} << screenLocked;
    for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver"}) {
        const QString service = QString::fromLatin1(name);
        const QString path = QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
        QTest::newRow(name) << "session" << service << path << service << "ActiveChanged" << QVariantList{true}
                            << screenLocked;
    }
}

void TriggersSessionTest::eachSignalIsAcceptedOnce() {
    QFETCH(QString, bus);
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, expected);

    QSignalSpy willSleep(m_signals.get(), &SessionSignals::willSleep);
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    QSignalSpy screenSaverStarted(m_signals.get(), &SessionSignals::screenSaverStarted);
    QVERIFY(emitFromOwner(bus, service, path, interface, member, arguments));
    QSignalSpy& spy = expected.contains("willSleep") ? willSleep : screenLocked;
    QTRY_COMPARE(spy.count(), 1);
    QTest::qWait(200);
    QCOMPARE(willSleep.count() + screenLocked.count() + screenSaverStarted.count(), 1);
    if (member == QLatin1String("PrepareForSleep")) {
        willSleep.clear(); // the spy's copy of the delay goes
        QVERIFY(emitFromOwner(bus, service, path, interface, member, {false}));
    }
}

// Each row's signal is ignored; then the owner's own signal of the same kind must come through exactly once, which
// shows the ignored one was delivered first and dropped.
void TriggersSessionTest::signalsNotFromTheOwnerAreIgnored_data() {
    QTest::addColumn<bool>("forged");
    QTest::addColumn<QString>("bus");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("realPath");
    QTest::addColumn<QVariantList>("realArguments");

    const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
    const QString freedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");
    const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
    const QString gnomePath = QStringLiteral("/org/gnome/ScreenSaver");
    QTest::newRow("forged sleep") << true << "system" << login1 << managerPath << managerInterface << "PrepareForSleep"
                                  << QVariantList{true} << managerPath << QVariantList{true};
    QTest::newRow("forged session lock") << true << "system" << login1 << ourSessionPath << sessionInterface << "Lock"
                                         << QVariantList{} << ourSessionPath << QVariantList{};
    QTest::newRow("forged screen saver") << true << "session" << freedesktop << freedesktopPath << freedesktop
                                         << "ActiveChanged" << QVariantList{true} << freedesktopPath
                                         << QVariantList{true};
    QTest::newRow("forged gnome screen saver") << true << "session" << gnome << gnomePath << gnome << "ActiveChanged"
                                               << QVariantList{true} << gnomePath << QVariantList{true};
    QTest::newRow("another session locked") << false << "system" << login1 << otherSessionPath << sessionInterface
                                            << "Lock" << QVariantList{} << ourSessionPath << QVariantList{};
    QTest::newRow("screen saver ended") << false << "session" << freedesktop << freedesktopPath << freedesktop
                                        << "ActiveChanged" << QVariantList{false} << freedesktopPath
                                        << QVariantList{true};
    QTest::newRow("screen saver on another path")
        << false << "session" << freedesktop << "/ScreenSaver" << freedesktop << "ActiveChanged" << QVariantList{true}
        << freedesktopPath << QVariantList{true};
}

void TriggersSessionTest::signalsNotFromTheOwnerAreIgnored() {
    QFETCH(bool, forged);
    QFETCH(QString, bus);
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, realPath);
    QFETCH(QVariantList, realArguments);

    QSignalSpy willSleep(m_signals.get(), &SessionSignals::willSleep);
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    if (forged)
        emitForged(bus, path, interface, member, arguments);
    else
        QVERIFY(emitFromOwner(bus, service, path, interface, member, arguments));
    QVERIFY(emitFromOwner(bus, service, realPath, interface, member, realArguments));
    QTRY_COMPARE(willSleep.count() + screenLocked.count(), 1);
    QTest::qWait(200);
    QCOMPARE(willSleep.count() + screenLocked.count(), 1);
    if (member == QLatin1String("PrepareForSleep")) {
        willSleep.clear();
        QVERIFY(emitFromOwner(bus, service, realPath, interface, member, {false}));
    }
}

void TriggersSessionTest::aScreenSaverThatStartsLaterIsFollowed() {
    const QString session = QStringLiteral("session");
    const QString mate = QStringLiteral("org.mate.ScreenSaver");
    const QString matePath = QStringLiteral("/org/mate/ScreenSaver");
    const QString activeChanged = QStringLiteral("ActiveChanged");
    QSignalSpy screenLocked(m_signals.get(), &SessionSignals::screenLocked);
    for (int run = 1; run <= 2; ++run) {
        // A new owner each time: its unique name is learnt from the bus's owner change.
        auto screenSaver = BusService::screenSaver(mate);
        QVERIFY(screenSaver->waitUntilOwned());
        QVERIFY(emitFromOwner(session, mate, matePath, mate, activeChanged, {true}));
        QTRY_COMPARE(screenLocked.count(), run);
    }
    // With nobody owning the name, nobody's signal counts.
    emitForged(session, matePath, mate, activeChanged, {true});
    QTest::qWait(200);
    QCOMPARE(screenLocked.count(), 2);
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

    // No X11 display: no idle time.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");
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

    const QSet<QString> paths = QCoro::waitFor(WindowCloseChecks::fetchOpenFileManagerPaths());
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
        const QString script = qEnvironmentVariable("QK_TRIGGERS_HARNESS") + "/triggers-silent-service.py";
        files = std::make_unique<BusService>(QStringLiteral("session"), fileManager, QStringList{script, fileManager});
        QVERIFY(files->waitUntilOwned());
    }

    QElapsedTimer clock;
    clock.start();
    const QSet<QString> paths = QCoro::waitFor(WindowCloseChecks::fetchOpenFileManagerPaths(300ms));
    QVERIFY(paths.isEmpty());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // A file manager that is not running is not started for the question.
    QVERIFY(!QFile::exists(qEnvironmentVariable("QK_TRIGGERS_ACTIVATION_MARKER")));
}

QK_TEST_MAIN(TriggersSessionTest)
#include "tst_triggers_session.moc"
