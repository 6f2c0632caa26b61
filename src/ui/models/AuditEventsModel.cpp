#include "ui/models/AuditEventsModel.h"

#include "store/VaultStore.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/RelativeTime.h"

bool sameRecord(const AuditEvent& a, const AuditEvent& b) {
    return a.id == b.id && a.timestamp == b.timestamp && a.kind == b.kind && a.targetName == b.targetName &&
           a.detail == b.detail && a.photoPath == b.photoPath;
}

AuditEventsModel::AuditEventsModel(VaultStore& store, QObject* parent) : RecordRowsModel(parent), m_store(store) {
    m_rows = store.events();
    refreshRelativeTimes();
    connect(&store, &VaultStore::eventsChanged, this, [this] {
        follow(m_store.events());
        refreshRelativeTimes();
    });
    connect(&store, &VaultStore::nowTickChanged, this, &AuditEventsModel::refreshRelativeTimes);
}

QString AuditEventsModel::symbolFor(AuditEvent::Kind kind) {
    switch (kind) {
    case AuditEvent::Kind::appUnlocked:
    case AuditEvent::Kind::fileUnlocked:
        return QStringLiteral("lock.open.fill");
    case AuditEvent::Kind::appDenied:
        return QStringLiteral("hand.raised.fill");
    case AuditEvent::Kind::fileLocked:
    case AuditEvent::Kind::vaultLocked:
        return QStringLiteral("lock.fill");
    case AuditEvent::Kind::vaultMounted:
        return QStringLiteral("folder.fill");
    case AuditEvent::Kind::systemAutoLock:
        return QStringLiteral("moon.zzz.fill");
    }
    return QStringLiteral("lock.fill");
}

ColorRef AuditEventsModel::colorFor(AuditEvent::Kind kind) {
    switch (kind) {
    case AuditEvent::Kind::appUnlocked:
    case AuditEvent::Kind::fileUnlocked:
    case AuditEvent::Kind::vaultMounted:
        return &OmbrelBrand::success;
    case AuditEvent::Kind::appDenied:
        return &OmbrelBrand::danger;
    case AuditEvent::Kind::fileLocked:
    case AuditEvent::Kind::vaultLocked:
    case AuditEvent::Kind::systemAutoLock:
        return &OmbrelBrand::accent;
    }
    return &OmbrelBrand::accent;
}

QString AuditEventsModel::relativeTime(const AuditEvent& event) const {
    return RelativeTime::text(event.timestamp, m_store.nowTick());
}

void AuditEventsModel::refreshRelativeTimes() {
    refreshCached(
        m_rows, m_times, [](const AuditEvent& event) { return recordKey(event); },
        [this](const AuditEvent& event) { return relativeTime(event); }, {RelativeTimeRole});
}

QVariant AuditEventsModel::dataOf(const AuditEvent& event, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case TargetRole:
        return event.targetName;
    case IdRole:
        return event.id;
    case TimestampRole:
        return event.timestamp.toDateTime();
    case KindRole:
        return int(event.kind);
    case KindRawRole:
        return AuditEvent::rawValue(event.kind);
    case DetailRole:
        return event.detail;
    case PhotoPathRole:
        return event.photoPath ? QVariant(*event.photoPath) : QVariant();
    case SymbolRole:
        return symbolFor(event.kind);
    case RelativeTimeRole:
        return relativeTime(event);
    default:
        return {};
    }
}

QHash<int, QByteArray> AuditEventsModel::roleNames() const {
    return {{Qt::DisplayRole, "display"}, {IdRole, "id"},
            {TimestampRole, "timestamp"}, {KindRole, "kind"},
            {KindRawRole, "kindRaw"},     {TargetRole, "targetName"},
            {DetailRole, "detail"},       {PhotoPathRole, "photoPath"},
            {SymbolRole, "symbol"},       {RelativeTimeRole, "relativeTime"}};
}
