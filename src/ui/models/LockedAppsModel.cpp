#include "ui/models/LockedAppsModel.h"

#include "store/VaultStore.h"

LockedAppsModel::LockedAppsModel(VaultStore& store, QObject* parent) : RecordRowsModel(parent), m_store(store) {
    m_rows = store.lockedApps();
    refreshUnlockStates();
    connect(&store, &VaultStore::lockedAppsChanged, this, [this] {
        follow(m_store.lockedApps());
        refreshUnlockStates();
    });
    for (auto signal :
         {&VaultStore::unlockedAppsChanged, &VaultStore::awayRelockDeadlineChanged, &VaultStore::nowTickChanged,
          &VaultStore::lockOnAppSwitchChanged, &VaultStore::gracePeriodMinutesChanged})
        connect(&store, signal, this, &LockedAppsModel::refreshUnlockStates);
}

LockedAppsModel::UnlockState LockedAppsModel::unlockState(const LockedApp& app) const {
    return {m_store.isAppCurrentlyUnlocked(app.id), m_store.remainingUnlockText(app.id)};
}

void LockedAppsModel::refreshUnlockStates() {
    refreshCached(
        m_rows, m_states, [](const LockedApp& app) { return recordKey(app); },
        [this](const LockedApp& app) { return unlockState(app); }, {IsUnlockedRole, RemainingTextRole});
}

QVariant LockedAppsModel::dataOf(const LockedApp& app, int role) const {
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
