#pragma once

#include "records/AuditEvent.h"
#include "ui/models/RecordListModel.h"
#include "ui/style/Palette.h"

#include <QHash>
#include <QUuid>

class VaultStore;

inline QUuid recordKey(const AuditEvent& event) {
    return event.id;
}
// Events have no equality of their own: the same event is the same in every field.
bool sameRecord(const AuditEvent& a, const AuditEvent& b);

// The store's audit trail in store order (newest first, at most 100), with each event's time since it happened,
// kept current on the store's clock tick (only rows whose text changed are reported).
class AuditEventsModel : public RecordRowsModel<AuditEvent> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        TimestampRole,             // QDateTime
        KindRole,                  // int, AuditEvent::Kind
        KindRawRole,               // QString, "appUnlocked", …
        TargetRole,                // QString, targetName (also Qt::DisplayRole)
        DetailRole,                // QString
        PhotoPathRole,             // QString; a null QVariant without a photo
        SymbolRole,                // QString, the kind's symbol
        RelativeTimeRole,          // QString, "2 min, 5 sec" since the event
    };

    explicit AuditEventsModel(VaultStore& store, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // The symbol and colour of an event's kind.
    static QString symbolFor(AuditEvent::Kind kind);
    static ColorRef colorFor(AuditEvent::Kind kind);

protected:
    QVariant dataOf(const AuditEvent& event, int role) const override;

private:
    QString relativeTime(const AuditEvent& event) const;
    void refreshRelativeTimes();

    VaultStore& m_store;
    QHash<QUuid, QString> m_times;
};
