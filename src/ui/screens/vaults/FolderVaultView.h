#pragma once

#include "records/EncryptedVault.h"

#include <QPointer>
#include <QWidget>

class CardList;
class CreateVaultSheet;
class EmptyStateView;
class KitButton;
class QMessageBox;
class VaultCard;
class VaultDiskUsage;
class VaultStore;
class VaultsModel;

// The folder vault screen: the encrypted folder vaults as cards with their state, capacity and space on disk, and
// per vault unlock, open, lock and delete (after a confirmation); "Lock All" and "New Vault" (the create sheet) in
// its header; the store's banner. Each time it is shown it has the store read the system's mount table again. Built
// anew each time its section is selected, over the store alone.
//
// Children: "lockAllButton", "newVaultButton", the kit's banner and empty state, "vaultList" with one
// "vaultCard-<UUID>" per vault; while up, the sheet "createVaultSheet" and the alert "deleteVaultAlert" (its
// buttons "deleteButton" and "cancelButton").
class FolderVaultView : public QWidget {
    Q_OBJECT
public:
    explicit FolderVaultView(VaultStore& store, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeCard(int row);
    void updateCard(VaultCard* card, int row);
    void updateCards();
    void updateContent();
    void showCreateSheet();
    void confirmDeletion(const EncryptedVault& vault);
    void lockAll();

    VaultStore& m_store;
    VaultsModel* m_model;
    VaultDiskUsage* m_usage;
    KitButton* m_lockAll;
    EmptyStateView* m_empty;
    CardList* m_list;
    QPointer<CreateVaultSheet> m_createSheet;
    QPointer<QMessageBox> m_deleteAlert;
};
