#include "ui/models/LockedAppsModel.h"

#include "store/VaultStore.h"

LockedAppsModel::LockedAppsModel(VaultStore& store, QObject* parent)
    : RecordListModel(parent), m_store(store), m_rows(store.lockedApps()) {
    refreshUnlockStates();
    connect(&store, &VaultStore::lockedAppsChanged, this, [this] {
        replaceRows(
            m_rows, m_store.lockedApps(), [](const LockedApp& app) { return app.id; },
            [](const LockedApp& a, const LockedApp& b) { return a == b; });
        refreshUnlockStates();
    });
    for (auto signal :
         {&VaultStore::unlockedAppsChanged, &VaultStore::awayRelockDeadlineChanged, &VaultStore::nowTickChanged,
          &VaultStore::lockOnAppSwitchChanged, &VaultStore::gracePeriodMinutesChanged})
        connect(&store, signal, this, &LockedAppsModel::refreshUnlockStates);
}

int LockedAppsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LockedAppsModel::rowOf(const QString& id) const {
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).id == id)
            return int(row);
    return -1;
}

LockedAppsModel::UnlockState LockedAppsModel::unlockState(const LockedApp& app) const {
    return {m_store.isAppCurrentlyUnlocked(app.id), m_store.remainingUnlockText(app.id)};
}

void LockedAppsModel::refreshUnlockStates() {
    refreshCached(
        m_rows, m_states, [](const LockedApp& app) { return app.id; },
        [this](const LockedApp& app) { return unlockState(app); }, {IsUnlockedRole, RemainingTextRole});
}

QVariant LockedAppsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LockedApp& app = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return app.name;
    case IdRole:
        return app.id;
    case AppPathRole:
        return app.appPath;
    case IsEnabledRole:
        return app.isEnabled;
    case FakeCrashRole:
        return app.fakeCrashEnabled;
    case IsUnlockedRole:
        return m_store.isAppCurrentlyUnlocked(app.id);
    case RemainingTextRole: {
        const std::optional<QString> text = m_store.remainingUnlockText(app.id);
        return text ? QVariant(*text) : QVariant();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LockedAppsModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {IdRole, "id"},
            {NameRole, "name"},
            {AppPathRole, "appPath"},
            {IsEnabledRole, "isEnabled"},
            {FakeCrashRole, "fakeCrashEnabled"},
            {IsUnlockedRole, "isUnlocked"},
            {RemainingTextRole, "remainingText"}};
}
