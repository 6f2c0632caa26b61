#pragma once

#include "records/EncryptedVault.h"
#include "ui/models/RecordListModel.h"

#include <QHash>
#include <QSet>
#include <QUuid>

class VaultStore;

// The store's folder vaults in store order (newest first), with their mount point and busy mark.
class VaultsModel : public RecordListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        NameRole,                  // QString (also Qt::DisplayRole)
        BundlePathRole,            // QString
        MaxSizeGBRole,             // qint64
        IsMountedRole,             // bool, mountedVaults has an entry
        MountPointRole,            // QString; empty while not mounted
        IsBusyRole,                // bool, a mount or unmount is running (busyVaultIDs)
    };

    explicit VaultsModel(VaultStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const EncryptedVault& vault(int row) const { return m_rows.at(row); }
    int rowOf(const QUuid& id) const;

private:
    VaultStore& m_store;
    QList<EncryptedVault> m_rows;
    QHash<QUuid, QString> m_mounted;
    QSet<QUuid> m_busy;
};
