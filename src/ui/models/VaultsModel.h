#pragma once

#include "records/EncryptedVault.h"
#include "ui/models/RecordListModel.h"

#include <QHash>
#include <QSet>
#include <QUuid>

class VaultStore;

inline QUuid recordKey(const EncryptedVault& vault) {
    return vault.id;
}

// The store's folder vaults in store order (newest first), with their mount point and busy mark.
class VaultsModel : public RecordRowsModel<EncryptedVault> {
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

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant dataOf(const EncryptedVault& vault, int role) const override;

private:
    VaultStore& m_store;
    QHash<QUuid, QString> m_mounted;
    QSet<QUuid> m_busy;
};
