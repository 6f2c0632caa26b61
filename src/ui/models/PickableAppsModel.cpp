#include "ui/models/PickableAppsModel.h"

#include "store/VaultStore.h"

PickableAppsModel::PickableAppsModel(VaultStore& store, QObject* parent)
    : RecordListModel(parent), m_store(store), m_rows(pickable()) {
    auto follow = [this] {
        replaceRows(
            m_rows, pickable(), [](const InstalledAppInfo& app) { return app.id; },
            [](const InstalledAppInfo& a, const InstalledAppInfo& b) { return a == b; });
    };
    connect(&store, &VaultStore::installedAppsChanged, this, follow);
    connect(&store, &VaultStore::lockedAppsChanged, this, follow);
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

int PickableAppsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickableAppsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const InstalledAppInfo& app = m_rows.at(index.row());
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
