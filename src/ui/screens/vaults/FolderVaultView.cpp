#include "ui/screens/vaults/FolderVaultView.h"

#include "store/VaultStore.h"
#include "ui/style/ScreenHeader.h"

#include <QVBoxLayout>

FolderVaultView::FolderVaultView(VaultStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("folderVaultView"));
    auto* header = new ScreenHeader(QStringLiteral("Folder Vaults"), QString());
    header->frame(this)->addStretch(1);
}
