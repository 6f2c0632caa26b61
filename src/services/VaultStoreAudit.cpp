// The audit trail, the admin gate, the login item and the authorised quit.
#include "services/VaultStore.h"

#include "kit/Failure.h"
#include "platform/Autostart.h"

namespace {
constexpr qsizetype maxEvents = 100;
}

void VaultStore::logEvent(AuditEvent::Kind kind, const QString& target, const QString& detail,
                          const std::optional<QString>& photoPath) {
    QList<AuditEvent> trail = m_events;
    trail.prepend(AuditEvent{QUuid::createUuid(), Timestamp::now(), kind, target, detail, photoPath});
    if (trail.size() > maxEvents)
        trail.resize(maxEvents);
    setEvents(trail);
    saveState();
}

void VaultStore::clearEvents() {
    setEvents({});
    saveState();
}

void VaultStore::setLaunchAtLogin(bool enabled) {
    try {
        Autostart::setEnabled(enabled);
        setStatusBanner(std::nullopt);
    } catch (const Failure& error) {
        setStatusBanner(QStringLiteral("Launch at Login: ") + error.description());
    }
}
