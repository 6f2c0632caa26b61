#include "support/SessionBusTestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QTest>

namespace SessionBusTest {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString ourSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString otherSessionPath = QStringLiteral("/org/freedesktop/login1/session/c8");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString ourDelay = QStringLiteral("sleep|Quietkeep|Relock before sleep|delay");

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

QDBusConnection busNamed(const QString& bus) {
    return bus == QLatin1String("system") ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

QString mainPathOf(const QString& service) {
    return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
}

bool waitForOwner(const QDBusConnection& bus, const QString& name, bool owned) {
    for (int i = 0; i < 200; ++i) {
        if (bus.interface()->isServiceRegistered(name).value() == owned)
            return true;
        QTest::qWait(50);
    }
    return false;
}

BusService::BusService(const QString& bus, const QString& name, const QStringList& arguments)
    : m_bus(bus), m_name(name) {
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

BusService::~BusService() {
    stop();
}

std::unique_ptr<BusService> BusService::mock(const QString& bus, const QString& name,
                                             const QStringList& mockArguments) {
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock")};
    if (bus == QLatin1String("system"))
        arguments << QStringLiteral("--system");
    return std::make_unique<BusService>(bus, name, arguments + mockArguments);
}

std::unique_ptr<BusService> BusService::screenSaver(const QString& name) {
    return mock(QStringLiteral("session"), name, {name, mainPathOf(name), name});
}

bool BusService::waitUntilOwned() {
    return m_process.waitForStarted(5000) && waitForOwner(busNamed(m_bus), m_name, true);
}

void BusService::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
    waitForOwner(busNamed(m_bus), m_name, false);
}

std::unique_ptr<BusService> startLoginManager(bool byProcess) {
    auto logind =
        BusService::mock(QStringLiteral("system"), login1, {QStringLiteral("--template"), QStringLiteral("logind")});
    if (!logind->waitUntilOwned())
        return nullptr;
    const QString system = QStringLiteral("system");
    for (const QString& id : {QStringLiteral("c7"), QStringLiteral("c8")}) {
        const QDBusMessage added = callOn(system, login1, managerPath, mockInterface, QStringLiteral("AddSession"),
                                          {id, QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
        if (added.type() != QDBusMessage::ReplyMessage)
            return nullptr;
    }
    if (!byProcess)
        return logind;
    const QDBusMessage byPid =
        callOn(system, login1, managerPath, mockInterface, QStringLiteral("AddMethod"),
               {managerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"),
                QStringLiteral("ret = dbus.ObjectPath('%1')").arg(ourSessionPath)});
    if (byPid.type() != QDBusMessage::ReplyMessage)
        return nullptr;
    return logind;
}

QDBusMessage callOn(const QString& bus, const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return busNamed(bus).call(call, QDBus::Block, 5000);
}

Emission prepareForSleep(bool starting) {
    return {QStringLiteral("system"),          login1,    managerPath, managerInterface,
            QStringLiteral("PrepareForSleep"), {starting}};
}

Emission sessionLock(const QString& sessionPath) {
    return {QStringLiteral("system"), login1, sessionPath, sessionInterface, QStringLiteral("Lock"), {}};
}

Emission activeChanged(const QString& service, bool active, const QString& path) {
    return {QStringLiteral("session"),       service, path.isEmpty() ? mainPathOf(service) : path, service,
            QStringLiteral("ActiveChanged"), {active}};
}

bool emitFromOwner(const Emission& emission) {
    QVariantList wrapped;
    for (const QVariant& argument : emission.arguments)
        wrapped << QVariant::fromValue(QDBusVariant(argument));
    const QString signature = emission.arguments.isEmpty() ? QString() : QStringLiteral("b");
    const QDBusMessage reply =
        callOn(emission.bus, emission.service, emission.path, mockInterface, QStringLiteral("EmitSignal"),
               {emission.interface, emission.member, signature, QVariant::fromValue(wrapped)});
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

void emitForged(const Emission& emission) {
    const QString connectionName = QStringLiteral("forger");
    {
        QDBusConnection forger = QDBusConnection::connectToBus(
            emission.bus == QLatin1String("system") ? QDBusConnection::SystemBus : QDBusConnection::SessionBus,
            connectionName);
        QDBusMessage forged = QDBusMessage::createSignal(emission.path, emission.interface, emission.member);
        forged.setArguments(emission.arguments);
        QVERIFY(forger.send(forged));
        // A round trip on the same connection: the bus has routed the signal once the answer is back.
        QVERIFY(forger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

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

bool runBounded(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/timeout"), QStringList{QStringLiteral("5"), program} + arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace SessionBusTest
