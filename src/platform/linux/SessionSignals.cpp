#include "platform/SessionSignals.h"

#include "platform/linux/SessionWatches.h"

#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>

#include <unistd.h>

namespace {
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString noOwnerError = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
constexpr int callTimeoutMs = 5000;
} // namespace

void SleepDelay::Hold::close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool SleepDelay::isHeld() const {
    return m_hold && m_hold->fd >= 0;
}

void SleepDelay::release() {
    if (m_hold)
        m_hold->close();
}

SessionSignals::SessionSignals(QObject* parent) : QObject(parent) {
    m_pendingStarts = 2;
    m_loginManager = new LoginManagerWatch(this);
    m_screenSavers = new ScreenSaverServicesWatch(this);
    m_x11ScreenSaver = new X11ScreenSaverWatch(this);
    // Started from the event loop, so that started() always comes after the constructor.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_loginManager->start();
            m_screenSavers->start();
        },
        Qt::QueuedConnection);
}

SessionSignals::~SessionSignals() = default;

void SessionSignals::startFinished() {
    if (m_pendingStarts > 0 && --m_pendingStarts == 0)
        Q_EMIT started();
}

BusNameOwners::BusNameOwners(const QDBusConnection& bus, const QStringList& names, QObject* parent)
    : QObject(parent), m_bus(bus), m_names(names) {
    auto* watcher = new QDBusServiceWatcher(this);
    watcher->setConnection(m_bus);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher->setWatchedServices(m_names);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) {
                m_owners.insert(name, owner);
                Q_EMIT ownerChanged(name, owner);
            });
}

QCoro::Task<> BusNameOwners::lookUp() {
    const QPointer<BusNameOwners> self(this);
    const QStringList names = m_names;
    for (const QString& name : names) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
        call << name;
        const QDBusPendingCall pending = m_bus.asyncCall(call, callTimeoutMs);
        const QDBusMessage reply = co_await pending;
        if (!self)
            co_return;
        if (m_owners.contains(name))
            continue; // an owner change arrived meanwhile and is newer than this answer
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            m_owners.insert(name, reply.arguments().constFirst().toString());
        else if (reply.errorName() == noOwnerError)
            m_owners.insert(name, QString());
    }
}

bool BusNameOwners::isOwner(const QString& name, const QString& sender) const {
    const auto owner = m_owners.constFind(name);
    return owner != m_owners.constEnd() && !owner->isEmpty() && *owner == sender;
}
