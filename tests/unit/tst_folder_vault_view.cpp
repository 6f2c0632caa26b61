// The folder vault screen and its create sheet offscreen, found by object name: the mount-table refresh on every
// showing, the empty state, the three card states, "On disk" measured off the GUI thread and kept until the lists
// change, "Open", the delete confirmation, and the sheet's button rules, failures and fresh start. The real vault
// road (gocryptfs, the password dialog, clicks) is tests/integration/vaultsettings/tst_vault_screen_x11.
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/screens/vaults/CreateVaultSheet.h"
#include "ui/screens/vaults/FolderVaultView.h"
#include "ui/screens/vaults/VaultCard.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SegmentedControl.h"
#include "ui/style/Spinner.h"
#include "ui/style/SymbolView.h"
#include "vaults/FolderVaultService.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

EncryptedVault vaultNamed(const QString& name, qint64 sizeGB) {
    const QString bundle = QDir(FolderVaultService::vaultsDirectory()).filePath(name + QStringLiteral(".sparsebundle"));
    QDir().mkpath(bundle);
    return {QUuid::createUuid(), name, bundle, sizeGB, Timestamp::now()};
}

// A file of `bytes` (sparse) below the bundle.
void fill(const EncryptedVault& vault, const QString& name, qint64 bytes) {
    QFile file(vault.bundlePath + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(bytes));
}

QString text(const QWidget* parent, const char* name) {
    const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

QString accessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class FolderVaultViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<FolderVaultView> m_view;

    // The screen shown over a store holding `vaults`, once its refresh of the mount table (no volume is mounted
    // here) has run; the test then sets the in-memory state it needs.
    FolderVaultView& show(const QList<EncryptedVault>& vaults) {
        m_store = std::make_unique<VaultStore>();
        m_store->setVaults(vaults);
        m_store->setMountedVaults({{QUuid::createUuid(), QStringLiteral("/sentinel")}});
        m_view = std::make_unique<FolderVaultView>(*m_store);
        m_view->resize(660, 540);
        m_view->show();
        if (!QTest::qWaitFor([this] { return m_store->mountedVaults().isEmpty(); }, 10000))
            qWarning("the mount table was not refreshed");
        return *m_view;
    }

    VaultCard* card(const EncryptedVault& vault) {
        return m_view->findChild<VaultCard*>(QStringLiteral("vaultCard-") + uuidText(vault.id));
    }

    template <typename T = QWidget> T* child(const QWidget* parent, const char* name) {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

    CreateVaultSheet* sheet() { return m_view->findChild<CreateVaultSheet*>(QStringLiteral("createVaultSheet")); }

private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }
    void cleanup() {
        m_view.reset();
        m_store.reset();
        UrlOpener::setHandlerForTesting(nullptr);
    }

    void refreshesTheMountTableEachTimeItIsShown() {
        FolderVaultView& view = show({vaultNamed(QStringLiteral("Tax Files"), 5)});
        QVERIFY(m_store->mountedVaults().isEmpty());
        view.hide();
        m_store->setMountedVaults({{m_store->vaults().first().id, QStringLiteral("/ejected/elsewhere")}});
        view.show();
        QTRY_VERIFY(m_store->mountedVaults().isEmpty());
    }

    void emptyStateNamesTheUnlockMethodAndOpensAFreshSheet_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("empty state") << "emptyStateButton";
        QTest::newRow("header") << "newVaultButton";
    }
    void emptyStateNamesTheUnlockMethodAndOpensAFreshSheet() {
        QFETCH(QString, button);
        FolderVaultView& view = show({});
        QCOMPARE(text(&view, "emptyStateTitle"), QStringLiteral("No Encrypted Folder Vaults"));
        QCOMPARE(text(&view, "emptyStateText"),
                 QStringLiteral("Create AES-256 encrypted Linux folder vaults. Unlock in "
                                "the file manager with Login Password and lock with 1 "
                                "click."));
        QVERIFY(!child(&view, "vaultList")->isVisible());

        for (int presentation = 0; presentation < 2; ++presentation) {
            child<KitButton>(&view, button.toLatin1())->click();
            CreateVaultSheet* created = sheet();
            QVERIFY(created && created->isVisible());
            QCOMPARE(created->windowModality(), Qt::WindowModal);
            QCOMPARE(created->parentWidget(), &view);
            auto* name = child<QLineEdit>(created, "nameField");
            auto* passphrase = child<QLineEdit>(created, "passphraseField");
            auto* capacity = child<SegmentedControl>(created, "capacityControl");
            QCOMPARE(name->text(), QString());
            QCOMPARE(passphrase->text(), QString());
            QCOMPARE(passphrase->echoMode(), QLineEdit::Password);
            QCOMPARE(capacity->title(capacity->currentIndex()), QStringLiteral("10 GB"));
            QVERIFY(!child(created, "errorLabel")->isVisible());
            // What this presentation holds is gone with it.
            name->setText(QStringLiteral("Draft"));
            passphrase->setText(QStringLiteral("typed"));
            capacity->setCurrentIndex(0);
            QTest::keyClick(created, Qt::Key_Escape);
            QTRY_VERIFY(!sheet());
        }
        QVERIFY(m_store->vaults().isEmpty());
    }

    void cardsShowTheVaultState_data() {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("shown"); // the action area
        const QString locked = QStringLiteral("Encrypted (AES-256)");
        const QString open = QStringLiteral("Unlocked in file manager");
        QTest::newRow("locked") << false << false << "lock.doc.fill" << locked << QStringList{"unlockButton"};
        QTest::newRow("mounted") << true << false << "folder.fill" << open << QStringList{"openButton", "lockButton"};
        QTest::newRow("unlocking") << false << true << "lock.doc.fill" << locked << QStringList{"spinner"};
        QTest::newRow("locking") << true << true << "folder.fill" << open << QStringList{"spinner"};
    }
    void cardsShowTheVaultState() {
        QFETCH(bool, mounted);
        QFETCH(bool, busy);
        QFETCH(QString, symbol);
        QFETCH(QString, state);
        QFETCH(QStringList, shown);
        const EncryptedVault vault = vaultNamed(QStringLiteral("Tax Files"), 25);
        show({vault});
        if (mounted)
            m_store->setMountedVaults({{vault.id, QStringLiteral("/run/Volumes/Tax Files")}});
        if (busy)
            m_store->setBusyVaultIDs({vault.id});
        VaultCard* shownCard = card(vault);
        QVERIFY(shownCard);
        QCOMPARE(child<SymbolView>(shownCard, "vaultIcon")->symbol(), symbol);
        QCOMPARE(text(shownCard, "nameLabel"), QStringLiteral("Tax Files"));
        QCOMPARE(text(shownCard, "stateLabel"), state);
        QCOMPARE(text(shownCard, "capacityLabel"), QStringLiteral("• Max 25 GB"));
        for (const char* name : {"spinner", "unlockButton", "openButton", "lockButton"})
            QCOMPARE(child(shownCard, name)->isVisible(), shown.contains(QLatin1String(name)));
        // Deleting is never held back, not even while busy.
        auto* remove = child<KitButton>(shownCard, "removeButton");
        QVERIFY(remove->isVisible() && remove->isEnabled());
        QCOMPARE(accessibleName(remove), QStringLiteral("Delete encrypted vault permanently"));
        QCOMPARE(child<KitButton>(m_view.get(), "lockAllButton")->isEnabled(), mounted);
    }

    void usageIsMeasuredOffTheGuiThreadAndKeptUntilTheListsChange() {
        const EncryptedVault vault = vaultNamed(QStringLiteral("Photos"), 10);
        fill(vault, QStringLiteral("band-0"), 1'500'000);
        EncryptedVault missing = vaultNamed(QStringLiteral("Gone"), 2);
        QDir(missing.bundlePath).removeRecursively();
        m_store = std::make_unique<VaultStore>();
        m_store->setVaults({vault, missing});
        m_view = std::make_unique<FolderVaultView>(*m_store);
        // Built without a walk: the text waits for the worker.
        QCOMPARE(text(card(vault), "usageLabel"), QStringLiteral("• On disk: …"));
        m_view->show();
        QTRY_COMPARE(text(card(vault), "usageLabel"), QStringLiteral("• On disk: 1.5 MB"));
        QTRY_COMPARE(text(card(missing), "usageLabel"), QStringLiteral("• On disk: —"));

        // Kept while the lists stay as they are ...
        fill(vault, QStringLiteral("band-1"), 1'000'000);
        m_view->update();
        QCoreApplication::processEvents();
        QCOMPARE(text(card(vault), "usageLabel"), QStringLiteral("• On disk: 1.5 MB"));
        // ... and measured again when one changes.
        m_store->setBusyVaultIDs({vault.id});
        QTRY_COMPARE(text(card(vault), "usageLabel"), QStringLiteral("• On disk: 2.5 MB"));
    }

    void openShowsTheMountedVolume() {
        const EncryptedVault vault = vaultNamed(QStringLiteral("Tax Files"), 5);
        show({vault});
        QList<QUrl> opened;
        UrlOpener::setHandlerForTesting([&opened](const QUrl& url) { opened.append(url); });
        const QString mountPoint = QStringLiteral("/run/Volumes/Tax Files");
        m_store->setMountedVaults({{vault.id, mountPoint}});
        child<KitButton>(card(vault), "openButton")->click();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(mountPoint)});
        QVERIFY(m_store->events().isEmpty());
    }

    void deletionAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("cancel") << "cancelButton" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("return") << "return" << false;
        QTest::newRow("delete") << "deleteButton" << true;
    }
    void deletionAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        const EncryptedVault kept = vaultNamed(QStringLiteral("Kept"), 5);
        const EncryptedVault vault = vaultNamed(QStringLiteral("<b>Tax</b> & Co"), 5);
        show({vault, kept});
        child<KitButton>(card(vault), "removeButton")->click();
        auto* alert = m_view->findChild<QMessageBox*>(QStringLiteral("deleteVaultAlert"));
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QCOMPARE(alert->text(), QStringLiteral("Delete Encrypted Vault?"));
        // The name as typed: neither markup nor a mnemonic.
        const auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QCOMPARE(informative->text(),
                 QStringLiteral("All files stored inside \"<b>Tax</b> & Co\" will be permanently erased."));
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        auto* remove = child<QPushButton>(alert, "deleteButton");
        auto* cancel = child<QPushButton>(alert, "cancelButton");
        QCOMPARE(accessibleName(remove), QStringLiteral("Delete \"<b>Tax</b> & Co\" Permanently"));
        QCOMPARE(remove->palette().color(QPalette::ButtonText), OmbrelBrand::danger());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(alert->escapeButton(), cancel);
        QCOMPARE(alert->defaultButton(), cancel);

        if (answer == QLatin1String("escape"))
            QTest::keyClick(alert, Qt::Key_Escape);
        else if (answer == QLatin1String("return"))
            QTest::keyClick(alert, Qt::Key_Return);
        else
            child<QPushButton>(alert, answer.toLatin1())->click();
        QTRY_VERIFY(!m_view->findChild<QMessageBox*>());
        QTRY_COMPARE(m_store->vaults().size(), deleted ? 1 : 2);
        QCOMPARE(QFileInfo::exists(vault.bundlePath), !deleted);
        QCOMPARE(card(vault) == nullptr, deleted);
        QCOMPARE(m_store->vaults().last().id, kept.id);
    }

    // A name that trims to nothing keeps "Create & Open" off, and Return then does nothing.
    void createNeedsANonBlankName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("newlines and tabs") << "\n\t \n" << false;
        QTest::newRow("a letter in spaces") << "  a  " << true;
    }
    void createNeedsANonBlankName() {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        FolderVaultView& view = show({});
        child<KitButton>(&view, "newVaultButton")->click();
        auto* field = child<QLineEdit>(sheet(), "nameField");
        field->setText(name);
        auto* create = child<KitButton>(sheet(), "createButton");
        QCOMPARE(create->isEnabled(), enabled);
        QVERIFY(create->isDefault());
        QVERIFY(!child<KitButton>(sheet(), "cancelButton")->autoDefault());
        if (enabled)
            return;
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(sheet() && sheet()->isVisible());
        QCOMPARE(create->title(), QStringLiteral("Create & Open"));
        QVERIFY(!child(sheet(), "errorLabel")->isVisible());
    }

    // The store's failure in the error line; the inputs stay, and only the next press clears the line.
    void aFailureIsShownWithTheInputsKept() {
        FolderVaultView& view = show({});
        QDir().mkpath(QDir(FolderVaultService::vaultsDirectory()).filePath(QStringLiteral("Tax-May.sparsebundle")));
        child<KitButton>(&view, "newVaultButton")->click();
        CreateVaultSheet* created = sheet();
        child<QLineEdit>(created, "nameField")->setText(QStringLiteral(" Tax/May "));
        child<SegmentedControl>(created, "capacityControl")->setCurrentIndex(3);
        child<QLineEdit>(created, "passphraseField")->setText(QStringLiteral("kept words"));
        QTest::keyClick(child<QLineEdit>(created, "passphraseField"), Qt::Key_Return);

        QTRY_COMPARE(text(created, "errorLabel"), QStringLiteral("A vault with that name already exists."));
        QVERIFY(child(created, "errorLabel")->isVisible());
        auto* create = child<KitButton>(created, "createButton");
        QCOMPARE(create->title(), QStringLiteral("Create & Open"));
        QVERIFY(create->isEnabled());
        QCOMPARE(child<QLineEdit>(created, "nameField")->text(), QStringLiteral(" Tax/May "));
        QCOMPARE(child<SegmentedControl>(created, "capacityControl")->currentIndex(), 3);
        QCOMPARE(child<QLineEdit>(created, "passphraseField")->text(), QStringLiteral("kept words"));
        child<QLineEdit>(created, "nameField")->setText(QStringLiteral("Tax/June"));
        QVERIFY(child(created, "errorLabel")->isVisible());
        QVERIFY(m_store->vaults().isEmpty());
    }

    // While the tool works the button reads "Creating..." and is off, the fields stay usable; the tool's own error
    // comes back into the sheet after the wait.
    void creatingWaitsForTheToolAndShowsItsError() {
        const QString root = TestEnvironment::root();
        const QString gate = root + QStringLiteral("/tool-may-finish");
        const QString tool = root + QStringLiteral("/waiting-diskimage");
        TestFiles::writeOrFail(tool,
                               QStringLiteral("#!/bin/sh\ncat >/dev/null\nwhile [ ! -e '%1' ]; do sleep 0.02; done\n"
                                              "echo 'create failed: no space left' >&2\nexit 1\n")
                                   .arg(gate)
                                   .toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        FolderVaultView& view = show({});
        qputenv("QK_DISKIMAGE_TOOL", QFile::encodeName(tool)); // after the refresh, which runs the real one
        child<KitButton>(&view, "newVaultButton")->click();
        CreateVaultSheet* created = sheet();
        child<QLineEdit>(created, "nameField")->setText(QStringLiteral("Ledger"));
        auto* create = child<KitButton>(created, "createButton");
        create->click();

        QCOMPARE(create->title(), QStringLiteral("Creating..."));
        QVERIFY(!create->isEnabled());
        QVERIFY(created->isCreating());
        QVERIFY(!child(created, "errorLabel")->isVisible());
        for (const char* field : {"nameField", "capacityControl", "passphraseField"})
            QVERIFY(child(created, field)->isEnabled());
        QTest::keyClick(child<QLineEdit>(created, "nameField"), Qt::Key_Return); // off: no second creation

        TestFiles::writeOrFail(gate, {});
        QTRY_COMPARE_WITH_TIMEOUT(text(created, "errorLabel"), QStringLiteral("create failed: no space left"), 10000);
        QCOMPARE(create->title(), QStringLiteral("Create & Open"));
        QVERIFY(create->isEnabled());
        qunsetenv("QK_DISKIMAGE_TOOL");
    }

    void sheetControlsAreNamedForAssistiveTechnology() {
        FolderVaultView& view = show({});
        child<KitButton>(&view, "newVaultButton")->click();
        const std::pair<const char*, const char*> names[] = {
            {"nameField", "Vault Name"},
            {"capacityControl", "Capacity"},
            {"passphraseField", "Recovery Passphrase (Optional — auto-generated & saved in keyring if blank)"},
            {"cancelButton", "Cancel"},
            {"createButton", "Create & Open"},
        };
        for (const auto& [name, expected] : names)
            QCOMPARE(accessibleName(child(sheet(), name)), QString::fromUtf8(expected));
    }
};

QK_TEST_MAIN(FolderVaultViewTest)
#include "tst_folder_vault_view.moc"
