#include "ui/models/VaultsModel.h"

#include "store/VaultStore.h"

#include <optional>
#include <utility>

VaultsModel::VaultsModel(VaultStore& store, QObject* parent)
    : RecordRowsModel(parent), m_store(store), m_mounted(store.mountedVaults()), m_busy(store.busyVaultIDs()) {
    m_rows = store.vaults();
    connect(&store, &VaultStore::vaultsChanged, this, [this] { follow(m_store.vaults()); });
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

QVariant VaultsModel::dataOf(const EncryptedVault& vault, int role) const {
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
