#pragma once

#include "records/LockedApp.h"
#include "ui/models/RecordListModel.h"

#include <QHash>

#include <optional>

class VaultStore;

inline QString recordKey(const LockedApp& app) {
    return app.id;
}

// The store's locked apps in store order (sorted by name), with their unlock state. The unlock state follows the
// store's unlock windows and clock tick; only rows whose state or remaining-time text changed are reported.
class LockedAppsModel : public RecordRowsModel<LockedApp> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QString, the desktop-entry id
        NameRole,                  // QString (also Qt::DisplayRole)
        AppPathRole,               // QString, the desktop entry's path
        IsEnabledRole,             // bool, protection on
        FakeCrashRole,             // bool, decoy alert on
        IsUnlockedRole,            // bool, VaultStore::isAppCurrentlyUnlocked
        RemainingTextRole,         // QString, VaultStore::remainingUnlockText; a null QVariant when locked
    };

    explicit LockedAppsModel(VaultStore& store, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant dataOf(const LockedApp& app, int role) const override;

private:
    struct UnlockState {
        bool unlocked = false;
        std::optional<QString> remaining;
        bool operator==(const UnlockState&) const = default;
    };
    UnlockState unlockState(const LockedApp& app) const;
    void refreshUnlockStates();

    VaultStore& m_store;
    QHash<QString, UnlockState> m_states;
};
