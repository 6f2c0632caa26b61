// The folder-vaults screen, its create sheet and its delete confirmation.
#include "Shot.h"

#include "records/Text.h"
#include "store/VaultStore.h"
#include "ui/screens/vaults/CreateVaultSheet.h"
#include "ui/screens/vaults/FolderVaultView.h"
#include "ui/style/KitButton.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// The sample vaults with bundles of real files in the shot's data folder, so their "On disk" reads a size; the
// mount table the screen's refresh clears (no disk-image tool answers here) comes back once it has run.
void prepareVaults(VaultStore& store) {
    FolderVaultService::ensureVaultsDirectory();
    QList<EncryptedVault> vaults = store.vaults();
    qint64 bytes = 12'400'000;
    for (EncryptedVault& vault : vaults) {
        vault.bundlePath = QDir(FolderVaultService::vaultsDirectory()).filePath(vault.name + ".sparsebundle");
        QDir().mkpath(vault.bundlePath + "/bands");
        QFile band(vault.bundlePath + "/bands/0");
        if (band.open(QIODevice::WriteOnly))
            band.resize(bytes);
        bytes = bytes * 23 + 512'000;
    }
    store.setVaults(vaults);
    const QHash<QUuid, QString> mounted = store.mountedVaults();
    QObject::connect(
        &store, &VaultStore::mountedVaultsChanged, &store, [&store, mounted] { store.setMountedVaults(mounted); },
        Qt::SingleShotConnection);
}

CreateVaultSheet* typedSheet(ShotContext& context, const QString& name) {
    auto* sheet = new CreateVaultSheet(context.store);
    sheet->findChild<QLineEdit*>("nameField")->setText(name);
    sheet->findChild<QLineEdit*>("passphraseField")->setText("correct horse");
    return sheet;
}

const Shot filled("folder-vaults", QSize(660, 540), [](ShotContext& context) {
    prepareVaults(context.store);
    context.store.setStatusBanner(QStringLiteral("Could not lock Tax Files: close open files first."));
    return new FolderVaultView(context.store);
});

const Shot empty("folder-vaults-empty", QSize(660, 540), [](ShotContext& context) {
    context.store.setVaults({});
    context.store.setMountedVaults({});
    context.store.setBusyVaultIDs({});
    return new FolderVaultView(context.store);
});

const Shot sheet("create-vault-sheet", QSize(),
                 [](ShotContext& context) { return new CreateVaultSheet(context.store); });

// A real failure: the bundle of that name exists already.
const Shot sheetError("create-vault-sheet-error", QSize(), [](ShotContext& context) {
    FolderVaultService::ensureVaultsDirectory();
    QDir(FolderVaultService::vaultsDirectory()).mkpath("Private Docs.sparsebundle");
    CreateVaultSheet* created = typedSheet(context, "Private Docs");
    created->findChild<KitButton*>("createButton")->click();
    return created;
});

// A creation underway: the disk-image tool here is a script that takes two seconds and fails.
const Shot sheetCreating("create-vault-sheet-creating", QSize(), [](ShotContext& context) {
    const QString tool = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("slow-diskimage");
    QFile script(tool);
    if (script.open(QIODevice::WriteOnly))
        script.write("#!/bin/sh\nsleep 2\nexit 1\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("QK_DISKIMAGE_TOOL", QFile::encodeName(tool));
    CreateVaultSheet* creating = typedSheet(context, "Tax Files 2024");
    creating->findChild<KitButton*>("createButton")->click();
    qputenv("QK_DISKIMAGE_TOOL", "/nonexistent/quietkeep-diskimage");
    return creating;
});

const Shot deleteAlert("delete-vault-alert", QSize(), [](ShotContext& context) {
    auto* view = new FolderVaultView(context.store);
    view->findChild<QWidget*>("vaultCard-" + uuidText(context.store.vaults().first().id))
        ->findChild<KitButton*>("removeButton")
        ->click();
    QMessageBox* alert = view->findChild<QMessageBox*>("deleteVaultAlert");
    alert->setParent(nullptr, Qt::Dialog);
    QObject::connect(alert, &QObject::destroyed, view, &QObject::deleteLater);
    return static_cast<QWidget*>(alert);
});

} // namespace
