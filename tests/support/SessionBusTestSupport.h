#pragma once

// Helpers for tests that run inside tests/harness/triggers-session.sh (a private session bus, a private bus used
// as the system bus and Xvfb): python3-dbusmock services that own the real names, signals sent by those owners or
// forged by another connection, and the login manager mock's inhibitors.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace SessionBusTest {

extern const QString login1;
extern const QString managerPath;
extern const QString managerInterface;
extern const QString sessionInterface;
extern const QString ourSessionPath;   // the session the login manager mock gives every process
extern const QString otherSessionPath; // another session of the same user
extern const QString mockInterface;
extern const QString ourDelay; // our sleep delay lock as inhibitors() lists it

// One method of a dbusmock object: name, in and out signatures, python code.
struct MockMethod {
    QString name, inSignature, outSignature, code;
};
QDBusArgument& operator<<(QDBusArgument& argument, const MockMethod& method);
const QDBusArgument& operator>>(const QDBusArgument& argument, MockMethod& method);

// "system" or "session".
QDBusConnection busNamed(const QString& bus);
// "/org/freedesktop/ScreenSaver" for "org.freedesktop.ScreenSaver".
QString mainPathOf(const QString& service);
bool waitForOwner(const QDBusConnection& bus, const QString& name, bool owned);

// A helper process that owns `name` on a bus; stopped by process id when it goes.
class BusService {
public:
    BusService(const QString& bus, const QString& name, const QStringList& arguments);
    ~BusService();
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // dbusmock with a template, or a plain mock object with the given name, path and interface.
    static std::unique_ptr<BusService> mock(const QString& bus, const QString& name, const QStringList& mockArguments);
    static std::unique_ptr<BusService> screenSaver(const QString& name);

    bool waitUntilOwned();
    void stop();

private:
    QString m_bus;
    QString m_name;
    QProcess m_process;
};

// The logind mock with the sessions c7 and c8; with `byProcess` it names c7 as the session of every process.
// Null when it could not be set up.
std::unique_ptr<BusService> startLoginManager(bool byProcess);

QDBusMessage callOn(const QString& bus, const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& arguments);

// One signal as some connection sends it: on which bus, for which service name, from where.
struct Emission {
    QString bus;
    QString service;
    QString path;
    QString interface;
    QString member;
    QVariantList arguments;
};
Emission prepareForSleep(bool starting);
Emission sessionLock(const QString& sessionPath);
Emission activeChanged(const QString& service, bool active, const QString& path = QString());

// Makes the mock that owns the service emit the signal.
bool emitFromOwner(const Emission& emission);
// Sends the same signal from a connection of its own, which owns nothing.
void emitForged(const Emission& emission);

// The login manager mock's inhibitors as "what|who|why|mode".
QStringList inhibitors();

// Runs a program through /usr/bin/timeout 5; true when it exited with 0.
bool runBounded(const QString& program, const QStringList& arguments);

} // namespace SessionBusTest

Q_DECLARE_METATYPE(SessionBusTest::MockMethod)
Q_DECLARE_METATYPE(SessionBusTest::Emission)
