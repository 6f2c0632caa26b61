#include "platform/linux/SessionWatches.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>

#include <fcntl.h>

#include <utility>

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
constexpr int callTimeoutMs = 5000;

QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(login1, managerPath, managerInterface, method);
}

QString objectPathIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}
} // namespace

LoginManagerWatch::LoginManagerWatch(SessionSignals* sessionSignals)
    : QObject(sessionSignals), m_sessionSignals(sessionSignals), m_bus(QDBusConnection::systemBus()),
      m_owners(new BusNameOwners(m_bus, QStringList{login1}, this)) {
    connect(m_owners, &BusNameOwners::ownerChanged, this,
            [this](const QString&, const QString& owner) { onOwnerChanged(owner); });
    if (m_bus.isConnected())
        m_bus.connect(login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(onPrepareForSleep(bool, QDBusMessage)));
}

LoginManagerWatch::~LoginManagerWatch() = default;

QCoro::Task<> LoginManagerWatch::start() {
    const QPointer<LoginManagerWatch> self(this);
    if (m_bus.isConnected()) {
        co_await m_owners->lookUp();
        if (!self)
            co_return;
        co_await findOurSession();
        if (!self)
            co_return;
        co_await takeSleepDelay();
        if (!self)
            co_return;
    }
    m_sessionSignals->startFinished();
}

// Our own session: the one our process belongs to, else the one named by the environment, else the one the login
// manager picks for the caller (the user's display session).
QCoro::Task<> LoginManagerWatch::findOurSession() {
    const QPointer<LoginManagerWatch> self(this);
    QList<QDBusMessage> lookups;
    lookups.append(managerCall(QStringLiteral("GetSessionByPID")));
    lookups.last() << quint32(QCoreApplication::applicationPid());
    if (const QString id = qEnvironmentVariable("XDG_SESSION_ID"); !id.isEmpty()) {
        lookups.append(managerCall(QStringLiteral("GetSession")));
        lookups.last() << id;
    }
    lookups.append(managerCall(QStringLiteral("GetSession")));
    lookups.last() << QStringLiteral("auto");

    QString path;
    for (const QDBusMessage& lookup : std::as_const(lookups)) {
        const QDBusPendingCall pending = m_bus.asyncCall(lookup, callTimeoutMs);
        const QDBusMessage reply = co_await pending;
        if (!self)
            co_return;
        path = objectPathIn(reply);
        if (!path.isEmpty())
            break;
    }
    if (path.isEmpty() || path == m_sessionPath)
        co_return;
    if (!m_sessionPath.isEmpty())
        m_bus.disconnect(login1, m_sessionPath, sessionInterface, QStringLiteral("Lock"), this,
                         SLOT(onSessionLock(QDBusMessage)));
    m_sessionPath = path;
    m_bus.connect(login1, m_sessionPath, sessionInterface, QStringLiteral("Lock"), this,
                  SLOT(onSessionLock(QDBusMessage)));
}

QCoro::Task<> LoginManagerWatch::takeSleepDelay() {
    if (m_takingDelay || m_delay.isHeld() || !m_bus.isConnected())
        co_return;
    m_takingDelay = true;
    const QPointer<LoginManagerWatch> self(this);
    QDBusMessage call = managerCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quietkeep") << QStringLiteral("Relock before sleep")
         << QStringLiteral("delay");
    const QDBusPendingCall pending = m_bus.asyncCall(call, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    m_takingDelay = false;
    // A lock granted after the sleep has begun would only hold it back for nothing.
    if (m_preparingForSleep || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return;
    const auto descriptor = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!descriptor.isValid())
        co_return;
    // Our own descriptor: the message's copies close when the message goes.
    const int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        m_delay = SleepDelay(std::make_shared<SleepDelay::Hold>(fd));
}

void LoginManagerWatch::onPrepareForSleep(bool starting, const QDBusMessage& message) {
    if (!m_owners->isOwner(login1, message.service()))
        return;
    if (!starting) {
        m_preparingForSleep = false;
        takeSleepDelay();
        return;
    }
    m_preparingForSleep = true;
    // Released here unless a receiver keeps a copy until its relock is done.
    const SleepDelay delay = std::exchange(m_delay, SleepDelay());
    Q_EMIT m_sessionSignals->willSleep(delay);
}

void LoginManagerWatch::onSessionLock(const QDBusMessage& message) {
    if (message.path() != m_sessionPath || !m_owners->isOwner(login1, message.service()))
        return;
    Q_EMIT m_sessionSignals->screenLocked();
}

void LoginManagerWatch::onOwnerChanged(const QString& owner) {
    // The old owner's lock means nothing to a new one; a new login manager is asked again.
    m_delay.release();
    m_delay = SleepDelay();
    m_preparingForSleep = false;
    if (!owner.isEmpty())
        followNewOwner();
}

QCoro::Task<> LoginManagerWatch::followNewOwner() {
    const QPointer<LoginManagerWatch> self(this);
    co_await findOurSession();
    if (self)
        co_await takeSleepDelay();
}
