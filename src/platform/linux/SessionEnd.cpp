#include "platform/SessionEnd.h"

#include "platform/linux/SessionWatches.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Q_EMIT ending(); });
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    m_owners = new BusNameOwners(bus, QStringList{login1}, this);
    bus.connect(login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool, QDBusMessage)));
    m_owners->lookUp();
}

SessionEnd::~SessionEnd() = default;

void SessionEnd::onPrepareForShutdown(bool starting, const QDBusMessage& message) {
    if (starting && m_owners->isOwner(login1, message.service()))
        Q_EMIT ending();
}
