#pragma once

#include <QWidget>

class CardList;
class DropZone;
class EmptyStateView;
class KitButton;
class ProtectedFilesModel;
class QModelIndex;
class SearchField;
class SearchFilterModel;
class VaultStore;

// The file lock screen: seals files and folders in place, chosen in a file dialog or dropped anywhere on the
// screen (a dropped ".qkeep" container is opened instead), and lists the sealed items as cards with their actions.
// Built anew each time its section is selected, over the store alone; it keeps only the search text and the drop
// zone's targeted look, starts one store task per action and learns every outcome from the store (its items, busy
// set and status banner, shown in the banner row).
//
// Children: "relockAllButton", "lockFileButton", "statusBanner", "dropZone" (with "dropZoneText"),
// "searchField", "fileCards", "emptyState"; each card "fileCard-<UUID>" holds "fileIcon", "nameLabel",
// "stateLabel", "locationLabel", "spinner", "revealButton", "unlockButton", "openButton", "relockButton",
// "removeButton".
class FileLockView : public QWidget {
    Q_OBJECT
public:
    explicit FileLockView(VaultStore& store, QWidget* parent = nullptr);

    bool isDropTargeted() const { return m_dropTargeted; }

    // The file dialog: files and folders, several at once; each chosen item is sealed by a task of its own.
    void pickFileOrFolder();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class FileCard;

    void setDropTargeted(bool targeted);
    void showStoreState();
    QWidget* makeCard(const QModelIndex& index);
    void updateCard(QWidget* card, const QModelIndex& index);

    VaultStore& m_store;
    ProtectedFilesModel* m_files;
    SearchFilterModel* m_filter;
    KitButton* m_relockAll;
    DropZone* m_dropZone;
    QWidget* m_searchRow;
    SearchField* m_search;
    CardList* m_cards;
    EmptyStateView* m_empty;
    bool m_dropTargeted = false;
};
