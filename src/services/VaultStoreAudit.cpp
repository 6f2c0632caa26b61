// The audit trail.
#include "services/VaultStore.h"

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
