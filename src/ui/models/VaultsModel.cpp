#include "ui/models/VaultsModel.h"

#include "store/VaultStore.h"

#include <optional>
#include <utility>

VaultsModel::VaultsModel(VaultStore& store, QObject* parent)
    : RecordListModel(parent), m_store(store), m_rows(store.vaults()), m_mounted(store.mountedVaults()),
      m_busy(store.busyVaultIDs()) {
    connect(&store, &VaultStore::vaultsChanged, this, [this] {
        replaceRows(
            m_rows, m_store.vaults(), [](const EncryptedVault& vault) { return vault.id; },
            [](const EncryptedVault& a, const EncryptedVault& b) { return a == b; });
    });
    connect(&store, &VaultStore::mountedVaultsChanged, this, [this] {
        const QHash<QUuid, QString> before = std::exchange(m_mounted, m_store.mountedVaults());
        auto mountOf = [](const QHash<QUuid, QString>& table, const EncryptedVault& vault) {
            const auto found = table.constFind(vault.id);
            return found == table.constEnd() ? std::optional<QString>() : std::optional<QString>(*found);
        };
        refreshWhereDiffers(
            m_rows, [&](const EncryptedVault& vault) { return mountOf(before, vault); },
            [&](const EncryptedVault& vault) { return mountOf(m_mounted, vault); }, {IsMountedRole, MountPointRole});
    });
    connect(&store, &VaultStore::busyVaultIDsChanged, this, [this] {
        const QSet<QUuid> before = std::exchange(m_busy, m_store.busyVaultIDs());
        refreshWhereDiffers(
            m_rows, [&before](const EncryptedVault& vault) { return before.contains(vault.id); },
            [this](const EncryptedVault& vault) { return m_busy.contains(vault.id); }, {IsBusyRole});
    });
}

int VaultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VaultsModel::rowOf(const QUuid& id) const {
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).id == id)
            return int(row);
    return -1;
}

QVariant VaultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EncryptedVault& vault = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return vault.name;
    case IdRole:
        return vault.id;
    case BundlePathRole:
        return vault.bundlePath;
    case MaxSizeGBRole:
        return vault.maxSizeGB;
    case IsMountedRole:
        return m_mounted.contains(vault.id);
    case MountPointRole:
        return m_mounted.value(vault.id);
    case IsBusyRole:
        return m_busy.contains(vault.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> VaultsModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {IdRole, "id"},
            {NameRole, "name"},
            {BundlePathRole, "bundlePath"},
            {MaxSizeGBRole, "maxSizeGB"},
            {IsMountedRole, "isMounted"},
            {MountPointRole, "mountPoint"},
            {IsBusyRole, "isBusy"}};
}
