// The tray panel's lock commands against real things, in a private X session with a tray: a locked X client
// (the test window program), a sealed item opened with the real password (PAM through pam_wrapper) and real
// gocryptfs vaults. Skipped (77) where gocryptfs cannot mount.
#include "app/QuietkeepApp.h"
#include "platform/UrlOpener.h"
#include "platform/Workspace.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/GuardTestSupport.h"
#include "support/PanelTestSupport.h"
#include "support/TestFiles.h"
#include "support/VaultTestSupport.h"
#include "vaults/FolderVaultService.h"

#include <QLabel>

#include <algorithm>

using namespace PanelTest;
using VaultTest::await;

namespace {

const QString editor = QStringLiteral("org.quietkeep.test.Editor");

QStringList eventLines(const VaultStore& store) {
    QStringList lines;
    for (const AuditEvent& event : store.events())
        lines.append(AuditEvent::rawValue(event.kind) + u'|' + event.targetName + u'|' + event.detail);
    return lines;
}

// None of `vaults` is attached as the system sees it (other programs' volumes may be).
bool noneAttached(const QList<EncryptedVault>& vaults) {
    const auto attached = await(FolderVaultService::mountedVaultPaths());
    return std::none_of(vaults.cbegin(), vaults.cend(),
                        [&](const EncryptedVault& vault) { return attached.contains(vault.bundlePath); });
}

} // namespace

class PanelLockX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<QuietkeepApp> m_app;

    VaultStore& store() { return m_app->store(); }

private Q_SLOTS:
    void initTestCase() {
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const QString home = TestEnvironment::freshDataHome();
        X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), editor, {"Name=Editor", "Exec=/bin/false"});
        UrlOpener::setHandlerForTesting([](const QUrl&) {});
        m_app = makeApp();
        QVERIFY(waitForTheTray(*m_app));
    }
    void cleanupTestCase() {
        m_app.reset();
        UrlOpener::setHandlerForTesting(nullptr);
    }
    void cleanup() { AuthTestSupport::clearQueuedActions(); }

    // Apps first, then the opened items, then the mounted vaults one after the other in list order, then one event.
    void lockEverythingNow() {
        // A sealed item, opened.
        const QString folder = TestEnvironment::root() + QStringLiteral("/items");
        QDir().mkpath(folder);
        const QString plain = folder + QStringLiteral("/ledger.txt");
        TestFiles::writeOrFail(plain, "figures");
        await(store().protectFileOrFolder(QUrl::fromLocalFile(plain)));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        await(store().unlockProtectedFile(store().protectedFiles().first()));
        QVERIFY(!store().protectedFiles().first().isLocked);

        // Three vaults, newest first: the middle one is not mounted.
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            await(store().createVault(QString::fromLatin1(name), 1, QStringLiteral("secret words")));
        const QList<EncryptedVault> vaults = store().vaults();
        QCOMPARE(vaults.size(), 3);
        QCOMPARE(vaults.at(0).name, QStringLiteral("Gamma"));
        await(store().lockVault(vaults.at(1)));
        QVERIFY2(!store().statusBanner(), qPrintable(store().statusBanner().value_or(QString())));
        QCOMPARE(store().mountedVaults().size(), 2);

        // A locked app, unlocked (until it quits) and on the screen.
        const auto installed = std::find_if(store().installedApps().cbegin(), store().installedApps().cend(),
                                            [](const InstalledAppInfo& app) { return app.id == editor; });
        QVERIFY(installed != store().installedApps().cend());
        store().addLockedApp(*installed);
        store().setLockOnAppSwitch(false);
        store().markAppUnlocked(editor, QStringLiteral("Editor"));
        GuardTest::Client client(editor);
        QVERIFY(client.start());
        QTRY_VERIFY(!Workspace::shared().runningApplications(editor).isEmpty());
        QVERIFY(X11Test::isViewable(client.window()));

        QVERIFY(openPanel(*m_app));
        QVERIFY(store().isAppCurrentlyUnlocked(editor));
        store().clearEvents();
        QVERIFY(click(child(*m_app, QStringLiteral("lockEverythingButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            !store().events().isEmpty() && store().events().first().kind == AuditEvent::Kind::systemAutoLock, 30000);
        QTest::qWait(300); // nothing follows the event
        QCOMPARE(eventLines(store()),
                 (QStringList{"systemAutoLock|All Protected Items|Locked from tray",
                              "vaultLocked|Alpha|Encrypted & unmounted", "vaultLocked|Gamma|Encrypted & unmounted",
                              "fileLocked|ledger.txt|Re-encrypted in-place"}));

        QTRY_VERIFY(X11Test::isIconic(client.window()));
        QVERIFY(!store().isAppCurrentlyUnlocked(editor));
        QVERIFY2(GuardTest::isRunning(client.pid()), "hidden, not quit");
        QVERIFY(QFile::exists(plain + QStringLiteral(".qkeep")) && !QFile::exists(plain));
        QVERIFY(store().protectedFiles().first().isLocked);
        QVERIFY(store().mountedVaults().isEmpty());
        QVERIFY(noneAttached(vaults));
        QVERIFY(panel().isVisible());
    }

    // A vault's row: "Unlock" asks and mounts it, "Lock" ejects it.
    void aVaultsRowMountsAndEjects() {
        const EncryptedVault vault = store().vaults().first();
        QVERIFY(store().mountedVaults().isEmpty());
        QVERIFY(openPanel(*m_app));
        QVERIFY(click(child(*m_app, QStringLiteral("vaultsTab"))));
        QWidget* row = shownRow(*m_app, QStringLiteral("vaultRow-") + uuidText(vault.id));
        QVERIFY(row);
        const auto status = [row] { return row->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); };
        QCOMPARE(status(), QStringLiteral("Encrypted Vault"));

        QVERIFY(click(row->findChild<QWidget*>(QStringLiteral("unlockButton"))));
        QVERIFY(passwordDialogIsUp());
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_VERIFY_WITH_TIMEOUT(store().mountedVaults().contains(vault.id), 20000);
        QTRY_COMPARE(status(), QStringLiteral("Mounted in file manager"));

        QTRY_VERIFY(panel().isActive());
        QWidget* lock = nullptr;
        QTRY_VERIFY((lock = row->findChild<QWidget*>(QStringLiteral("lockButton"))) && lock->isVisible());
        QVERIFY(click(lock));
        QTRY_VERIFY_WITH_TIMEOUT(store().mountedVaults().isEmpty(), 20000);
        QTRY_COMPARE(status(), QStringLiteral("Encrypted Vault"));
        QVERIFY(noneAttached({vault}));
    }

private:
    TrayPanelWindow& panel() { return m_app->trayPanel(); }
};

QK_VAULT_TEST_MAIN(PanelLockX11Test)
#include "tst_panel_lock_x11.moc"
