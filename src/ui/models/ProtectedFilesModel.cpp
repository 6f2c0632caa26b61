#include "ui/models/ProtectedFilesModel.h"

#include "store/VaultStore.h"

#include <QUrl>

#include <utility>

ProtectedFilesModel::ProtectedFilesModel(VaultStore& store, QObject* parent)
    : RecordRowsModel(parent), m_store(store), m_busy(store.busyFileIDs()) {
    m_rows = store.protectedFiles();
    connect(&store, &VaultStore::protectedFilesChanged, this, [this] { follow(m_store.protectedFiles()); });
    connect(&store, &VaultStore::busyFileIDsChanged, this, [this] {
        const QSet<QUuid> before = std::exchange(m_busy, m_store.busyFileIDs());
        refreshWhereDiffers(
            m_rows, [&before](const ProtectedFileItem& item) { return before.contains(item.id); },
            [this](const ProtectedFileItem& item) { return m_busy.contains(item.id); }, {IsBusyRole});
    });
}

QString ProtectedFilesModel::symbolFor(const ProtectedFileItem& item) {
    if (item.isDirectory)
        return item.isLocked ? QStringLiteral("folder.fill.badge.minus") : QStringLiteral("folder.fill");
    return item.isLocked ? QStringLiteral("lock.doc.fill") : QStringLiteral("doc.fill");
}

QString ProtectedFilesModel::folderOf(const ProtectedFileItem& item) {
    return QUrl::fromLocalFile(item.originalPath)
        .adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)
        .toLocalFile();
}

QVariant ProtectedFilesModel::dataOf(const ProtectedFileItem& item, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item.originalName;
    case IdRole:
        return item.id;
    case OriginalPathRole:
        return item.originalPath;
    case LockedPathRole:
        return item.lockedPath;
    case IsDirectoryRole:
        return item.isDirectory;
    case IsLockedRole:
        return item.isLocked;
    case IsBusyRole:
        return m_busy.contains(item.id);
    case FolderPathRole:
        return folderOf(item);
    case SymbolRole:
        return symbolFor(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProtectedFilesModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},   {IdRole, "id"},
            {NameRole, "originalName"},     {OriginalPathRole, "originalPath"},
            {LockedPathRole, "lockedPath"}, {IsDirectoryRole, "isDirectory"},
            {IsLockedRole, "isLocked"},     {IsBusyRole, "isBusy"},
            {FolderPathRole, "folderPath"}, {SymbolRole, "symbol"}};
}
