#pragma once

#include "records/AuditEvent.h"
#include "ui/models/RecordListModel.h"
#include "ui/style/Palette.h"

#include <QHash>
#include <QUuid>

class VaultStore;

// The store's audit trail in store order (newest first, at most 100), with each event's time since it happened,
// kept current on the store's clock tick (only rows whose text changed are reported).
class AuditEventsModel : public RecordListModel {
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const AuditEvent& event(int row) const { return m_rows.at(row); }

    // The symbol and colour of an event's kind.
    static QString symbolFor(AuditEvent::Kind kind);
    static ColorRef colorFor(AuditEvent::Kind kind);

private:
    QString relativeTime(const AuditEvent& event) const;
    void refreshRelativeTimes();

    VaultStore& m_store;
    QList<AuditEvent> m_rows;
    QHash<QUuid, QString> m_times;
};
