// The folder vault screen for real: a person's clicks and keys under Xvfb and openbox, vaults created, mounted,
// written, locked and deleted through gocryptfs, the unlock behind the password dialog checked by PAM
// (pam_wrapper), and the create sheet closed while its vault is still being made.
#include "support/ScreenDriver.h"

#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "secrets/OmbrelKeychain.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/VaultTestSupport.h"
#include "support/X11TestSupport.h"
#include "ui/screens/vaults/CreateVaultSheet.h"
#include "ui/screens/vaults/FolderVaultView.h"
#include "ui/screens/vaults/VaultCard.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace ScreenDriver;
using VaultTest::await;

namespace {

constexpr int vaultWaitMs = 60000; // gocryptfs derives its key with scrypt

QString labelText(const QWidget* parent, const char* name) {
    const auto* label = parent ? parent->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
}

bool mountedBySystem(const EncryptedVault& vault) {
    return await(FolderVaultService::mountedVaultPaths()).contains(vault.bundlePath);
}

} // namespace

class VaultScreenX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<QWidget> m_window;
    FolderVaultView* m_view = nullptr;
    QList<QUrl> m_opened;

    void showScreen() {
        m_store = std::make_unique<VaultStore>();
        m_view = new FolderVaultView(*m_store);
        m_window = showInWindow(m_view);
        QVERIFY(m_window);
    }

    template <typename T = QWidget> T* child(const QWidget* parent, const char* name) {
        return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    VaultCard* card(const EncryptedVault& vault) {
        return m_view->findChild<VaultCard*>(QStringLiteral("vaultCard-") + uuidText(vault.id));
    }

    // Opens the sheet with "New Vault" and types the name (and the passphrase when given).
    CreateVaultSheet* fillSheet(const QString& name, const QString& passphrase = {}) {
        if (!click(child(m_view, "newVaultButton")))
            return nullptr;
        CreateVaultSheet* sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = shown<CreateVaultSheet>(m_view, "createVaultSheet")); }, 5000) ||
            !waitForWindow(sheet))
            return nullptr;
        if (!click(child(sheet, "nameField")) || !type(name))
            return nullptr;
        if (!passphrase.isEmpty() && (!click(child(sheet, "passphraseField")) || !type(passphrase)))
            return nullptr;
        return sheet;
    }

    // The card's usage text once measured.
    QString usage(const EncryptedVault& vault) {
        QString text;
        const bool measured = QTest::qWaitFor(
            [&] {
                text = labelText(card(vault), "usageLabel");
                return !text.isEmpty() && !text.endsWith(QStringLiteral("…"));
            },
            10000);
        return measured ? text : QStringLiteral("<not measured>");
    }

private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        if (!X11Test::displayAvailable())
            QSKIP("needs tests/harness/x11-session.sh");
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened.append(url); });
    }
    void init() {
        TestEnvironment::freshDataHome();
        m_opened.clear();
        showScreen();
    }
    void cleanup() {
        qunsetenv("QK_DISKIMAGE_TOOL");
        AuthTestSupport::clearQueuedActions();
        m_window.reset();
        m_store.reset();
        VaultTest::unmountVolumesBelow(TestEnvironment::root());
    }

    void createWriteLockUnlockAndDelete() {
        CreateVaultSheet* sheet = fillSheet(QStringLiteral("  Ledger  "));
        QVERIFY(sheet);
        QVERIFY(click(child(sheet, "segment0"))); // 2 GB
        QVERIFY(click(child(sheet, "createButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->mountedVaults().isEmpty(), vaultWaitMs);
        QTRY_VERIFY(!shown(m_view, "createVaultSheet"));
        const EncryptedVault vault = m_store->vaults().first();
        QCOMPARE(vault.name, QStringLiteral("Ledger"));
        QCOMPARE(vault.maxSizeGB, 2);
        const QString mountPoint = m_store->mountedVaults().value(vault.id);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(mountPoint)});
        QTRY_COMPARE(labelText(card(vault), "stateLabel"), QStringLiteral("Unlocked in file manager"));

        // Writing into the volume shows in "On disk" once the vault is locked (the lists change).
        const QString before = usage(vault);
        QVERIFY(VaultTest::writeFile(mountPoint + QStringLiteral("/ledger.bin"), QByteArray(3'000'000, 'x')));
        QVERIFY(click(child(card(vault), "lockButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->mountedVaults().isEmpty(), vaultWaitMs);
        QVERIFY(!mountedBySystem(vault));
        QTRY_COMPARE(labelText(card(vault), "stateLabel"), QStringLiteral("Encrypted (AES-256)"));
        QTRY_VERIFY(usage(vault) != before);
        QVERIFY2(usage(vault).endsWith(QStringLiteral(" MB")), qPrintable(usage(vault)));

        // Unlocking asks for the login password in the program's own dialog, checked by PAM.
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(click(child(card(vault), "unlockButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->mountedVaults().contains(vault.id), vaultWaitMs);
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock folder vault \"Ledger\""));
        QCOMPARE(VaultTest::readFile(m_store->mountedVaults().value(vault.id) + QStringLiteral("/ledger.bin")).size(),
                 3'000'000);
        QTRY_VERIFY(child(card(vault), "openButton")->isVisible());
        m_opened.clear();
        QVERIFY(click(child(card(vault), "openButton")));
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_store->mountedVaults().value(vault.id))});

        // Trash, then "Cancel": nothing goes; trash, then the destructive button: the mounted vault is locked and
        // deleted with its bundle.
        QVERIFY(click(child(card(vault), "removeButton")));
        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = shown<QMessageBox>(m_view, "deleteVaultAlert")));
        QVERIFY(waitForWindow(alert));
        QVERIFY(click(child(alert, "cancelButton")));
        QTRY_VERIFY(!shown(m_view, "deleteVaultAlert"));
        QCOMPARE(m_store->vaults().size(), 1);
        QVERIFY(click(child(card(vault), "removeButton")));
        QTRY_VERIFY((alert = shown<QMessageBox>(m_view, "deleteVaultAlert")));
        QVERIFY(waitForWindow(alert));
        QVERIFY(click(child(alert, "deleteButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->vaults().isEmpty(), vaultWaitMs);
        QVERIFY(!QFileInfo::exists(vault.bundlePath));
        QVERIFY(!mountedBySystem(vault));
        QTRY_VERIFY(child(m_view, "emptyStateTitle")->isVisible());
    }

    // The typed passphrase is the vault's; closing the sheet while "Creating..." leaves the creation to finish.
    // The real tool starts only once the sheet is gone: a gate in front of it holds the creation until then.
    void ownPassphraseAndASheetClosedWhileCreating() {
        const QString gate = TestEnvironment::root() + QStringLiteral("/sheet-closed");
        const QString tool = TestEnvironment::root() + QStringLiteral("/gated-diskimage");
        VaultTest::writeFile(tool,
                             QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\nexec '%2' \"$@\"\n")
                                 .arg(gate, VaultTest::toolPath())
                                 .toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("QK_DISKIMAGE_TOOL", QFile::encodeName(tool));
        CreateVaultSheet* sheet = fillSheet(QStringLiteral("Journal"), QStringLiteral("my own words"));
        QVERIFY(sheet);
        QPointer<CreateVaultSheet> alive(sheet);
        QVERIFY(click(child(sheet, "createButton")));
        QTRY_COMPARE(child<QPushButton>(sheet, "createButton")->text(), QStringLiteral("Creating..."));
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!alive);
        QVERIFY(VaultTest::writeFile(gate, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->mountedVaults().isEmpty(), vaultWaitMs);
        const EncryptedVault journal = m_store->vaults().first();
        QCOMPARE(journal.name, QStringLiteral("Journal"));
        QCOMPARE(OmbrelKeychain::readSecret(VaultTest::secretAccount(journal)), QStringLiteral("my own words"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_store->mountedVaults().value(journal.id))});

        // "Lock All" locks the mounted vaults one after another, in list order (newest first).
        await(m_store->createVault(QStringLiteral("Receipts"), 1, QString()));
        const EncryptedVault receipts = m_store->vaults().first();
        QCOMPARE(m_store->mountedVaults().size(), 2);
        QTRY_VERIFY(child(m_view, "lockAllButton")->isEnabled());
        QVERIFY(click(child(m_view, "lockAllButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_store->mountedVaults().isEmpty(), vaultWaitMs);
        QVERIFY(!mountedBySystem(journal) && !mountedBySystem(receipts));
        QCOMPARE(m_store->events().at(0).targetName, QStringLiteral("Journal"));
        QCOMPARE(m_store->events().at(1).targetName, QStringLiteral("Receipts"));
        QTRY_VERIFY(!child(m_view, "lockAllButton")->isEnabled());
    }
};

QK_VAULT_TEST_MAIN(VaultScreenX11Test)
#include "tst_vault_screen_x11.moc"
