#pragma once

#include "records/InstalledAppInfo.h"
#include "ui/models/RecordListModel.h"

class VaultStore;

inline QString recordKey(const InstalledAppInfo& app) {
    return app.id;
}

// The installed applications that are not locked yet, in the store's order (sorted by name): the app picker's
// list. An app leaves it as soon as the store locks it, and the list follows each rescan.
class PickableAppsModel : public RecordRowsModel<InstalledAppInfo> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QString, the desktop-entry id
        NameRole,                  // QString (also Qt::DisplayRole)
        PathRole,                  // QString, the desktop entry's path
    };

    explicit PickableAppsModel(VaultStore& store, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant dataOf(const InstalledAppInfo& app, int role) const override;

private:
    QList<InstalledAppInfo> pickable() const;

    VaultStore& m_store;
};
