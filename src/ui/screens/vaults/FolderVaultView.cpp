#include "ui/screens/vaults/FolderVaultView.h"

#include "platform/UrlOpener.h"
#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/models/VaultsModel.h"
#include "ui/screens/vaults/CreateVaultSheet.h"
#include "ui/screens/vaults/VaultCard.h"
#include "ui/screens/vaults/VaultDiskUsage.h"
#include "ui/style/AlertLook.h"
#include "ui/style/CardList.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/StatusBannerRow.h"
#include "ui/style/StoreTask.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString emptyStateText() {
    return QStringLiteral("Create AES-256 encrypted Linux folder vaults. Unlock in the file manager with %1 and lock "
                          "with 1 click.")
        .arg(BiometryLabel::instance().text());
}

} // namespace

FolderVaultView::FolderVaultView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(new VaultsModel(store, this)), m_usage(new VaultDiskUsage(store, this)) {
    setObjectName(QStringLiteral("folderVaultView"));
    auto* header = new ScreenHeader(
        QStringLiteral("Folder Vaults"),
        QStringLiteral("Real AES-256 gocryptfs vaults — only uses disk space for files you put inside."));
    m_lockAll = new KitButton(QStringLiteral("Lock All"), QStringLiteral("eject.fill"), ButtonStyles::bordered());
    m_lockAll->setObjectName(QStringLiteral("lockAllButton"));
    header->addAction(m_lockAll);
    auto* newVault = new KitButton(QStringLiteral("New Vault"), QStringLiteral("folder.badge.plus"),
                                   ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent));
    newVault->setObjectName(QStringLiteral("newVaultButton"));
    header->addAction(newVault);
    QVBoxLayout* column = header->frame(this);
    column->addWidget(new StatusBannerRow(store, this));

    m_empty = new EmptyStateView(QStringLiteral("folder.badge.gearshape"), QStringLiteral("No Encrypted Folder Vaults"),
                                 emptyStateText(), this);
    KitButton* create = m_empty->setAction(QStringLiteral("Create Encrypted Folder"));
    column->addWidget(m_empty, 1);
    m_list = new CardList(this);
    m_list->setObjectName(QStringLiteral("vaultList"));
    m_list->setModel(
        m_model, [this](const QModelIndex& index) { return makeCard(index.row()); },
        [this](QWidget* card, const QModelIndex& index) { updateCard(static_cast<VaultCard*>(card), index.row()); });
    column->addWidget(m_list, 1);

    connect(m_lockAll, &QPushButton::clicked, this, &FolderVaultView::lockAll);
    connect(newVault, &QPushButton::clicked, this, &FolderVaultView::showCreateSheet);
    connect(create, &QPushButton::clicked, this, &FolderVaultView::showCreateSheet);
    connect(&store, &VaultStore::mountedVaultsChanged, this,
            [this] { m_lockAll->setEnabled(!m_store.mountedVaults().isEmpty()); });
    m_lockAll->setEnabled(!store.mountedVaults().isEmpty());
    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, [this] { m_empty->setText(emptyStateText()); });
    connect(m_usage, &VaultDiskUsage::measured, this, &FolderVaultView::updateCards);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, &FolderVaultView::updateContent);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FolderVaultView::updateContent);
    updateContent();
}

void FolderVaultView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Mounts and ejects made outside the program show each time the screen comes up.
    if (!event->spontaneous())
        startStoreTask(this, m_store.refreshMountedVaults());
}

void FolderVaultView::updateContent() {
    const bool empty = m_model->rowCount() == 0;
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

QWidget* FolderVaultView::makeCard(int row) {
    auto* card = new VaultCard;
    updateCard(card, row);
    connect(card, &VaultCard::unlockRequested, this,
            [this, card] { startStoreTask(this, m_store.unlockAndMountVault(card->vault())); });
    connect(card, &VaultCard::lockRequested, this,
            [this, card] { startStoreTask(this, m_store.lockVault(card->vault())); });
    connect(card, &VaultCard::openRequested, this,
            [card] { UrlOpener::open(QUrl::fromLocalFile(card->mountPoint())); });
    connect(card, &VaultCard::removeRequested, this, [this, card] { confirmDeletion(card->vault()); });
    return card;
}

void FolderVaultView::updateCard(VaultCard* card, int row) {
    const EncryptedVault& vault = m_model->record(row);
    card->setState({vault, m_store.mountedVaults().value(vault.id), m_store.busyVaultIDs().contains(vault.id),
                    m_usage->text(vault.bundlePath)});
}

void FolderVaultView::updateCards() {
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (auto* card = static_cast<VaultCard*>(m_list->cardAt(row)))
            updateCard(card, row);
}

void FolderVaultView::showCreateSheet() {
    if (m_createSheet)
        return;
    m_createSheet = new CreateVaultSheet(m_store, this);
    m_createSheet->open();
}

void FolderVaultView::confirmDeletion(const EncryptedVault& vault) {
    if (m_deleteAlert)
        return;
    const QString quoted = u'"' + vault.name + u'"';
    auto* alert = new QMessageBox(this);
    m_deleteAlert = alert;
    alert->setObjectName(QStringLiteral("deleteVaultAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(QStringLiteral("Delete Encrypted Vault?"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(QStringLiteral("Delete Encrypted Vault?"));
    alert->setInformativeText(QStringLiteral("All files stored inside %1 will be permanently erased.").arg(quoted));
    // The vault's name as typed: no markup, no mnemonic.
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    KitButton* remove =
        AlertLook::button(QStringLiteral("Delete %1 Permanently").arg(quoted), AlertLook::Role::destructive, alert);
    remove->setObjectName(QStringLiteral("deleteButton"));
    followColor(remove, QPalette::ButtonText, &OmbrelBrand::danger);
    alert->addButton(remove, QMessageBox::DestructiveRole);
    KitButton* cancel = AlertLook::button(QStringLiteral("Cancel"), AlertLook::Role::cancel, alert);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    alert->addButton(cancel, QMessageBox::RejectRole);
    // Return keeps the vault: erasing it takes the button itself.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    AlertLook::apply(alert);
    // The alert's own copy of the vault: the deletion starts after the alert is gone.
    connect(remove, &QPushButton::clicked, this, [this, vault] { startStoreTask(this, m_store.deleteVault(vault)); });
    alert->open();
}

void FolderVaultView::lockAll() {
    // One after another in list order, each only if it is still mounted when its turn comes.
    startStoreTask(this, [&store = m_store](QPointer<FolderVaultView>) -> QCoro::Task<> {
        const QList<EncryptedVault> snapshot = store.vaults();
        for (const EncryptedVault& vault : snapshot) {
            if (!store.mountedVaults().contains(vault.id))
                continue;
            co_await store.lockVault(vault);
        }
    });
}
