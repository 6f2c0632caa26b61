#pragma once

#include "records/ProtectedFileItem.h"
#include "ui/models/RecordListModel.h"

#include <QSet>
#include <QUuid>

class VaultStore;

inline QUuid recordKey(const ProtectedFileItem& item) {
    return item.id;
}

// The store's sealed items in store order (newest first), with their busy mark.
class ProtectedFilesModel : public RecordRowsModel<ProtectedFileItem> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        NameRole,                  // QString, originalName (also Qt::DisplayRole)
        OriginalPathRole,          // QString
        LockedPathRole,            // QString, the container
        IsDirectoryRole,           // bool
        IsLockedRole,              // bool, sealed
        IsBusyRole,                // bool, an unseal or reseal is running (busyFileIDs)
        FolderPathRole,            // QString, the folder that holds originalPath
        SymbolRole,                // QString, the item's symbol by kind and state
    };

    explicit ProtectedFilesModel(VaultStore& store, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // "folder.fill.badge.minus", "folder.fill", "lock.doc.fill" or "doc.fill".
    static QString symbolFor(const ProtectedFileItem& item);
    // The folder that holds the item's original path.
    static QString folderOf(const ProtectedFileItem& item);

protected:
    QVariant dataOf(const ProtectedFileItem& item, int role) const override;

private:
    VaultStore& m_store;
    QSet<QUuid> m_busy;
};
