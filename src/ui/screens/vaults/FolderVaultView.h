#pragma once

#include <QWidget>

class VaultStore;

// The folder vault screen: the encrypted folder vaults. Built anew each time its section is selected, over the store
// alone.
class FolderVaultView : public QWidget {
    Q_OBJECT
public:
    explicit FolderVaultView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
