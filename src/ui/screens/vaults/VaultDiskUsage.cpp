#include "ui/screens/vaults/VaultDiskUsage.h"

#include "store/VaultStore.h"
#include "vaults/FolderVaultService.h"

#include <QtConcurrent/QtConcurrentRun>

VaultDiskUsage::VaultDiskUsage(VaultStore& store, QObject* parent) : QObject(parent), m_store(store) {
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_texts = m_watcher.result();
        Q_EMIT measured();
        if (std::exchange(m_again, false))
            measure();
    });
    for (const auto changed :
         {&VaultStore::vaultsChanged, &VaultStore::mountedVaultsChanged, &VaultStore::busyVaultIDsChanged})
        connect(&store, changed, this, &VaultDiskUsage::measure);
    measure();
}

std::optional<QString> VaultDiskUsage::text(const QString& bundlePath) const {
    const auto found = m_texts.constFind(bundlePath);
    return found == m_texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void VaultDiskUsage::measure() {
    if (m_watcher.isRunning()) {
        m_again = true;
        return;
    }
    QStringList bundles;
    for (const EncryptedVault& vault : m_store.vaults())
        bundles.append(vault.bundlePath);
    // The walk runs on the pool to its end, also when this object is gone by then.
    m_watcher.setFuture(QtConcurrent::run([bundles] {
        QHash<QString, QString> texts;
        for (const QString& bundle : bundles)
            texts.insert(bundle, FolderVaultService::diskUsageString(bundle));
        return texts;
    }));
}
