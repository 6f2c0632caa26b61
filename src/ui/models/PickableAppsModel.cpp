#include "ui/models/PickableAppsModel.h"

#include "store/VaultStore.h"

PickableAppsModel::PickableAppsModel(VaultStore& store, QObject* parent) : RecordRowsModel(parent), m_store(store) {
    m_rows = pickable();
    connect(&store, &VaultStore::installedAppsChanged, this, [this] { follow(pickable()); });
    connect(&store, &VaultStore::lockedAppsChanged, this, [this] { follow(pickable()); });
}

QList<InstalledAppInfo> PickableAppsModel::pickable() const {
    QSet<QString> locked;
    for (const LockedApp& app : m_store.lockedApps())
        locked.insert(app.id);
    QList<InstalledAppInfo> apps;
    for (const InstalledAppInfo& app : m_store.installedApps())
        if (!locked.contains(app.id))
            apps.append(app);
    return apps;
}

QVariant PickableAppsModel::dataOf(const InstalledAppInfo& app, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return app.name;
    case IdRole:
        return app.id;
    case PathRole:
        return app.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> PickableAppsModel::roleNames() const {
    return {{Qt::DisplayRole, "display"}, {IdRole, "id"}, {NameRole, "name"}, {PathRole, "path"}};
}
