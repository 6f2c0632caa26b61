// The store's folder-vault operations against real gocryptfs volumes, authenticating for real through the
// password dialog and PAM (pam_wrapper + pam_matrix; there is no fingerprint reader on the dead system bus).
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/VaultTestSupport.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using VaultTest::readFile;
using VaultTest::secretAccount;
using VaultTest::writeFile;

namespace {

QStringList eventLines(const VaultStore& store) {
    QStringList lines;
    for (const AuditEvent& event : store.events())
        lines.append(AuditEvent::rawValue(event.kind) + u'|' + event.targetName + u'|' + event.detail);
    return lines;
}

bool attachedBySystem(const QString& bundle) {
    return awaitTask(FolderVaultService::mountedVaultPaths()).contains(bundle);
}

} // namespace

class VaultStoreVaultsTest : public QObject {
    Q_OBJECT
    QList<QUrl> m_opened;
    QString m_guardedHome;

    // A new store over a fresh data folder holding one vault, created (and so mounted) then locked again.
    EncryptedVault lockedVault(VaultStore& store, const QString& name) {
        awaitTask(store.createVault(name, 1, QStringLiteral("secret words")));
        const EncryptedVault vault = store.vaults().first();
        awaitTask(store.lockVault(vault));
        m_opened.clear();
        return vault;
    }

private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened.append(url); });
    }
    void init() {
        TestEnvironment::freshDataHome();
        m_opened.clear();
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        PINManager::clearPIN();
        VaultTest::unmountVolumesBelow(TestEnvironment::root());
    }

    void createLockUnlockAndReadBack() {
        VaultStore store;
        store.setStatusBanner(QStringLiteral("earlier"));
        awaitTask(store.createVault(QStringLiteral("  Tax/May\n"), 3, {}));
        QCOMPARE(store.vaults().size(), 1);
        const EncryptedVault vault = store.vaults().first();
        QCOMPARE(vault.name, QStringLiteral("Tax/May"));
        QCOMPARE(vault.maxSizeGB, 3);
        const QString mountPoint = store.mountedVaults().value(vault.id);
        QVERIFY2(mountPoint.endsWith(QStringLiteral("/Quietkeep/Volumes/Tax-May")), qPrintable(mountPoint));
        QVERIFY(store.vaultUnlockedAt().contains(vault.id));
        QCOMPARE(eventLines(store), QStringList{"vaultMounted|Tax/May|Created & mounted AES-256 vault"});
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(mountPoint)});
        QCOMPARE(store.statusBanner(), std::optional<QString>(QStringLiteral("earlier")));
        QVERIFY(readFile(VaultStore::stateFilePath()).contains(uuidText(vault.id).toUtf8()));
        QVERIFY(writeFile(mountPoint + QStringLiteral("/ledger.txt"), "figures"));

        awaitTask(store.lockVault(vault));
        QVERIFY(store.mountedVaults().isEmpty());
        QVERIFY(store.vaultUnlockedAt().isEmpty());
        QCOMPARE(store.events().first().detail, QStringLiteral("Encrypted & unmounted"));
        QCOMPARE(store.statusBanner(), std::nullopt);
        QVERIFY(!attachedBySystem(vault.bundlePath));

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        store.setStatusBanner(QStringLiteral("earlier"));
        awaitTask(store.unlockAndMountVault(vault));
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock folder vault \"Tax/May\""));
        const QString again = store.mountedVaults().value(vault.id);
        QCOMPARE(again, mountPoint);
        QCOMPARE(eventLines(store).first(), QStringLiteral("vaultMounted|Tax/May|Unlocked at ") + mountPoint);
        QCOMPARE(m_opened.last(), QUrl::fromLocalFile(mountPoint));
        QCOMPARE(store.statusBanner(), std::nullopt);
        QVERIFY(store.busyVaultIDs().isEmpty());
        QCOMPARE(readFile(again + QStringLiteral("/ledger.txt")), QByteArray("figures"));
        awaitTask(store.lockVault(vault));
    }

    // Fallback allowed when the setting is on or no PIN is set; otherwise only a fingerprint would do.
    void unlockFailuresGoToTheBanner_data() {
        QTest::addColumn<bool>("fallbackSetting");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<QString>("secret"); // "<none>": deleted; else what the secret store holds
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("banner");
        QTest::newRow("cancelled") << true << false << "secret words" << true << "Authentication cancelled.";
        QTest::newRow("no PIN: password even with the setting off")
            << false << false << "secret words" << true << "Authentication cancelled.";
        QTest::newRow("PIN and setting off: fingerprint only")
            << false << true << "secret words" << false << "No fingerprint reader is available.";
        QTest::newRow("secret gone") << true << false << "<none>" << false << "Vault passphrase missing from keyring.";
        QTest::newRow("wrong secret") << true << true << "secret word" << false
                                      << "attach failed: incorrect passphrase";
    }
    void unlockFailuresGoToTheBanner() {
        QFETCH(bool, fallbackSetting);
        QFETCH(bool, pinSet);
        QFETCH(QString, secret);
        QFETCH(bool, cancel);
        QFETCH(QString, banner);
        // One locked vault serves every row (each row stays locked); a new store reads it from the state file.
        if (m_guardedHome.isEmpty()) {
            VaultStore first;
            lockedVault(first, QStringLiteral("Guarded"));
            m_guardedHome = qEnvironmentVariable("XDG_DATA_HOME");
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_guardedHome));
        VaultStore store;
        QCOMPARE(store.vaults().size(), 1);
        const EncryptedVault vault = store.vaults().first();
        store.setAllowMacPasswordFallback(fallbackSetting);
        if (pinSet)
            PINManager::setPIN(QStringLiteral("2468"));
        if (secret == QLatin1String("<none>"))
            OmbrelKeychain::deleteSecret(secretAccount(vault));
        else
            OmbrelKeychain::saveSecret(secret, secretAccount(vault));
        if (cancel)
            AuthTestSupport::cancelNextAuthDialog();
        else
            AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());

        awaitTask(store.unlockAndMountVault(vault));
        QCOMPARE(store.statusBanner(), std::optional<QString>(banner));
        QVERIFY(store.mountedVaults().isEmpty());
        QVERIFY(store.busyVaultIDs().isEmpty());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!attachedBySystem(vault.bundlePath));
        QCOMPARE(store.events().first().kind, AuditEvent::Kind::vaultLocked); // nothing logged since
    }

    void secondUnlockWhileBusyReturnsAtOnce() {
        VaultStore store;
        const EncryptedVault vault = lockedVault(store, QStringLiteral("Twice"));
        QCoro::Task<> first = store.unlockAndMountVault(vault); // waits in the password dialog
        QTRY_VERIFY(AuthTestSupport::visibleAuthWindow());
        QCOMPARE(store.busyVaultIDs(), QSet<QUuid>{vault.id});
        QCoro::Task<> second = store.unlockAndMountVault(vault);
        QVERIFY(second.isReady());
        awaitTask(store.lockVault(vault)); // busy too: returns at once

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(std::move(first));
        QVERIFY(store.busyVaultIDs().isEmpty());
        QVERIFY(store.mountedVaults().contains(vault.id));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(eventLines(store).filter(QStringLiteral("|Unlocked at ")).size(), 1);
        awaitTask(store.lockVault(vault));
    }

    // A vault is not deleted while it is being mounted (by an unlock or by its creation): the mount would stay
    // with no record and no way to eject it.
    void deletingWhileMountingIsRefused() {
        VaultStore store;
        const EncryptedVault vault = lockedVault(store, QStringLiteral("Unlocking"));
        QCoro::Task<> unlocking = store.unlockAndMountVault(vault); // waits in the password dialog
        QTRY_VERIFY(AuthTestSupport::visibleAuthWindow());
        awaitTask(store.deleteVault(vault));
        const QString refused =
            QStringLiteral("Could not delete %1: it is being unlocked or locked. Try again when that has finished.");
        QCOMPARE(store.statusBanner(), std::optional<QString>(refused.arg(vault.name)));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(std::move(unlocking));
        QCOMPARE(store.vaults(), QList<EncryptedVault>{vault});
        QVERIFY(store.mountedVaults().contains(vault.id));
        QVERIFY(attachedBySystem(vault.bundlePath));

        // The creation's mount: the deletion comes the moment the new vault turns busy.
        bool deletionTried = false;
        const QMetaObject::Connection onBusy = connect(&store, &VaultStore::busyVaultIDsChanged, this, [&] {
            if (deletionTried || store.busyVaultIDs().size() != 1 || store.vaults().size() != 2)
                return;
            deletionTried = true;
            awaitTask(store.deleteVault(store.vaults().first()));
        });
        awaitTask(store.createVault(QStringLiteral("Created"), 1, {}));
        disconnect(onBusy);
        QVERIFY(deletionTried);
        QCOMPARE(store.statusBanner(), std::optional<QString>(refused.arg(QStringLiteral("Created"))));
        QCOMPARE(store.vaults().size(), 2);
        const EncryptedVault created = store.vaults().first();
        QVERIFY(store.mountedVaults().contains(created.id));
        QVERIFY(store.busyVaultIDs().isEmpty());

        // Once idle, the deletion goes ahead, ejecting first.
        awaitTask(store.deleteVault(created));
        awaitTask(store.deleteVault(vault));
        QVERIFY(store.vaults().isEmpty());
        QVERIFY(!attachedBySystem(vault.bundlePath) && !attachedBySystem(created.bundlePath));
    }

    void lockWithAnOpenFileForcesTheEject() {
        VaultStore store;
        awaitTask(store.createVault(QStringLiteral("Held"), 1, {}));
        const EncryptedVault vault = store.vaults().first();
        QFile held(store.mountedVaults().value(vault.id) + QStringLiteral("/open.txt"));
        QVERIFY(held.open(QIODevice::WriteOnly));
        store.setStatusBanner(QStringLiteral("earlier"));

        awaitTask(store.lockVault(vault));
        QCOMPARE(store.events().first().detail, QStringLiteral("Force-locked & unmounted"));
        QCOMPARE(store.statusBanner(), std::optional<QString>(QStringLiteral("earlier")));
        QVERIFY(store.mountedVaults().isEmpty());
        QVERIFY(store.vaultUnlockedAt().isEmpty());
        QVERIFY(!attachedBySystem(vault.bundlePath));
        held.close();

        const qsizetype events = store.events().size();
        awaitTask(store.lockVault(vault)); // not mounted: nothing happens
        QCOMPARE(store.events().size(), events);
    }

    // Mounted by the tool itself, as a user could: found by the refresh, with no mount time; matched also where
    // the stored path is written differently.
    void refreshFindsVolumesMountedElsewhere() {
        VaultStore store;
        const EncryptedVault vault = lockedVault(store, QStringLiteral("Outside"));
        const VaultTest::ToolRun attached =
            VaultTest::runTool({"attach", "-stdinpass", "-plist", vault.bundlePath}, QByteArray("secret words\n"));
        QCOMPARE(attached.exitCode, 0);
        const QString mountPoint = FolderVaultService::detail::parseMountPoint(attached.standardOutput).value();

        const QString name = QFileInfo(vault.bundlePath).fileName();
        for (const QString& written : {vault.bundlePath, vault.bundlePath + u'/',
                                       vault.bundlePath + QStringLiteral("/../") + name + QStringLiteral("/./")}) {
            EncryptedVault stored = vault;
            stored.bundlePath = written;
            store.setVaults({stored});
            store.setMountedVaults({});
            awaitTask(store.refreshMountedVaults());
            QCOMPARE(store.mountedVaults(), (QHash<QUuid, QString>{{vault.id, mountPoint}}));
            QVERIFY(store.vaultUnlockedAt().isEmpty());
        }
        QCOMPARE(VaultTest::runTool({"detach", mountPoint}).exitCode, 0);
        awaitTask(store.refreshMountedVaults());
        QVERIFY(store.mountedVaults().isEmpty());
    }

    // A link in the data folder's path: the tool names the bundle by its resolved path, the record keeps the path
    // through the link; the vault stays mounted for every refresh and a later start, and can be locked.
    void aLinkedDataFolderKeepsItsVaultsMounted() {
        const QString real = TestEnvironment::root() + QStringLiteral("/real-") + uuidText(QUuid::createUuid());
        const QString link = TestEnvironment::root() + QStringLiteral("/linked-") + uuidText(QUuid::createUuid());
        QVERIFY(QDir().mkpath(real));
        QVERIFY(QFile::link(real, link));
        qputenv("XDG_DATA_HOME", QFile::encodeName(link));
        QHash<QUuid, QString> expected;
        {
            VaultStore first;
            awaitTask(first.createVault(QStringLiteral("Linked"), 1, {}));
            QVERIFY(first.vaults().first().bundlePath.startsWith(link));
            expected = first.mountedVaults();
            QCOMPARE(expected.size(), 1);
            awaitTask(first.refreshMountedVaults());
            QCOMPARE(first.mountedVaults(), expected);
        }
        VaultStore second;
        QTRY_COMPARE(second.mountedVaults(), expected);
        const EncryptedVault vault = second.vaults().first();
        awaitTask(second.lockVault(vault));
        QVERIFY(second.mountedVaults().isEmpty());
        QVERIFY(!attachedBySystem(QFileInfo(vault.bundlePath).canonicalFilePath()));
    }

    void initialiserRefreshesTheMountTable() {
        QHash<QUuid, QString> expected;
        {
            VaultStore first;
            awaitTask(first.createVault(QStringLiteral("Left mounted"), 1, {}));
            expected = first.mountedVaults();
        }
        QCOMPARE(expected.size(), 1);
        VaultStore second;
        QTRY_COMPARE(second.mountedVaults(), expected);
        QVERIFY(second.vaultUnlockedAt().isEmpty());
    }

    void firstMountFailingLeavesALockedVault() {
        // A file where the volumes' folder belongs: creating works, attaching cannot.
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QString blocker = runtime + QStringLiteral("/Quietkeep");
        QVERIFY(!QFileInfo::exists(blocker) || QDir(blocker).removeRecursively());
        QVERIFY(writeFile(blocker, "in the way"));
        VaultStore store;
        QString thrown;
        try {
            awaitTask(store.createVault(QStringLiteral("Unlucky"), 1, {}));
        } catch (const Failure& failure) {
            thrown = failure.description();
        }
        QFile::remove(blocker);
        QVERIFY2(thrown.startsWith(QLatin1String("attach failed: ")), qPrintable(thrown));
        QCOMPARE(store.vaults().size(), 1);
        QCOMPARE(store.vaults().first().name, QStringLiteral("Unlucky"));
        QVERIFY(store.mountedVaults().isEmpty());
        QVERIFY(store.events().isEmpty());
        QVERIFY(OmbrelKeychain::readSecret(secretAccount(store.vaults().first())));
    }

    void createFailuresAreThrownAndRecordNothing() {
        VaultStore store;
        awaitTask(store.createVault(QStringLiteral("A/B"), 1, {}));
        const QList<EncryptedVault> before = store.vaults();
        QString thrown;
        try {
            awaitTask(store.createVault(QStringLiteral("A-B"), 1, {}));
        } catch (const Failure& failure) {
            thrown = failure.description();
        }
        QCOMPARE(thrown, QStringLiteral("A vault with that name already exists."));
        QCOMPARE(store.vaults(), before);
        awaitTask(store.lockVault(before.first()));
    }

    void deleteEjectsFirst() {
        VaultStore store;
        awaitTask(store.createVault(QStringLiteral("Doomed"), 1, {}));
        const EncryptedVault vault = store.vaults().first();
        store.setStatusBanner(QStringLiteral("earlier"));
        awaitTask(store.deleteVault(vault));
        QVERIFY(store.vaults().isEmpty());
        QVERIFY(store.mountedVaults().isEmpty());
        QVERIFY(!QFileInfo::exists(vault.bundlePath));
        QVERIFY(!OmbrelKeychain::readSecret(secretAccount(vault)));
        QCOMPARE(store.events().first().detail, QStringLiteral("Encrypted & unmounted"));
        QCOMPARE(store.statusBanner(), std::nullopt); // cleared by the plain eject; the deletion itself leaves it
        QVERIFY(!readFile(VaultStore::stateFilePath()).contains(uuidText(vault.id).toUtf8()));
    }

    // Sealing never takes a live mount, nor a folder that a volume is mounted in: its removal would empty the
    // volume and leave the only copy elsewhere. Everything stays as it was and the vault stays mounted.
    void sealingNeverTakesAMountedVolume_data() {
        QTest::addColumn<QString>("item");   // "@mount": the vault's mount point; "@holder": a folder of the user's
                                             // with a volume mounted at "@holder/usb"
        QTest::addColumn<QString>("banner"); // "%1": the item; "%2": the volume in the folder
        QTest::newRow("the vault's mount point") << "@mount"
                                                 << "A mounted volume cannot be sealed; eject it first: %1";
        QTest::newRow("a file in the vault")
            << "@mount/ledger.txt"
            << "Items in Quietkeep's runtime folder, where vaults are mounted, cannot be sealed: %1";
        QTest::newRow("another volume") << "@holder/usb"
                                        << "A mounted volume cannot be sealed; eject it first: %1";
        QTest::newRow("a folder holding a volume")
            << "@holder"
            << "A folder that holds a mounted volume cannot be sealed; eject the volume first: %2";
    }
    void sealingNeverTakesAMountedVolume() {
        QFETCH(QString, item);
        QFETCH(QString, banner);
        VaultStore store;
        awaitTask(store.createVault(QStringLiteral("Mounted"), 1, {}));
        const EncryptedVault vault = store.vaults().first();
        const QString mountPoint = store.mountedVaults().value(vault.id);
        QVERIFY(writeFile(mountPoint + QStringLiteral("/ledger.txt"), "figures"));
        const QString holder = TestEnvironment::root() + QStringLiteral("/holder-") + uuidText(QUuid::createUuid());
        const QString volume = holder + QStringLiteral("/usb");
        QVERIFY(QDir().mkpath(volume));
        QVERIFY(writeFile(holder + QStringLiteral("/notes.txt"), "notes"));
        QCOMPARE(VaultTest::runTool({"create", "-size", "1g", "-stdinpass", "-volname", "Stick",
                                     holder + QStringLiteral("-stick.sparsebundle")},
                                    QByteArray("x\n"))
                     .exitCode,
                 0);
        QCOMPARE(VaultTest::runProgram("/usr/bin/gocryptfs",
                                       {"-q", "--", holder + QStringLiteral("-stick.sparsebundle/data"), volume},
                                       "x\n"),
                 0);
        QVERIFY(writeFile(volume + QStringLiteral("/keep.txt"), "keep"));
        item.replace(QStringLiteral("@mount"), mountPoint).replace(QStringLiteral("@holder"), holder);

        awaitTask(store.protectFileOrFolder(QUrl::fromLocalFile(item)));
        QCOMPARE(store.statusBanner().value_or(QString()),
                 banner.replace(QStringLiteral("%1"), item).replace(QStringLiteral("%2"), volume));
        QVERIFY(store.protectedFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(item + QStringLiteral(".qkeep")));
        QCOMPARE(readFile(mountPoint + QStringLiteral("/ledger.txt")), QByteArray("figures"));
        QCOMPARE(readFile(holder + QStringLiteral("/notes.txt")), QByteArray("notes"));
        QCOMPARE(readFile(volume + QStringLiteral("/keep.txt")), QByteArray("keep"));
        QVERIFY(attachedBySystem(vault.bundlePath));
        QCOMPARE(VaultTest::runProgram("/usr/bin/fusermount3", {"-u", "-z", "--", volume}), 0);
        awaitTask(store.lockVault(vault));
    }

    // Something mounted inside the bundle stops the removal; what lies in that mount is not touched.
    void deleteThatCannotRemoveKeepsTheRecord() {
        VaultStore store;
        const EncryptedVault vault = lockedVault(store, QStringLiteral("Stuck"));
        const QString scratch = TestEnvironment::root() + QStringLiteral("/scratch-") + uuidText(QUuid::createUuid());
        QCOMPARE(VaultTest::runTool({"create", "-size", "1g", "-stdinpass", "-volname", "Scratch",
                                     scratch + QStringLiteral(".sparsebundle")},
                                    QByteArray("x\n"))
                     .exitCode,
                 0);
        const QString inner = vault.bundlePath + QStringLiteral("/inner");
        QVERIFY(QDir().mkdir(inner));
        QCOMPARE(VaultTest::runProgram("/usr/bin/gocryptfs",
                                       {"-q", "--", scratch + QStringLiteral(".sparsebundle/data"), inner}, "x\n"),
                 0);
        QVERIFY(writeFile(inner + QStringLiteral("/keep.txt"), "keep"));

        awaitTask(store.deleteVault(vault));
        QCOMPARE(store.statusBanner(),
                 std::optional<QString>(QStringLiteral("Could not remove “%1”: Device or resource busy").arg(inner)));
        QCOMPARE(store.vaults(), QList<EncryptedVault>{vault});
        QCOMPARE(readFile(inner + QStringLiteral("/keep.txt")), QByteArray("keep"));
        QCOMPARE(VaultTest::runProgram("/usr/bin/fusermount3", {"-u", "--", inner}), 0);
    }
};

QK_VAULT_TEST_MAIN(VaultStoreVaultsTest)
#include "tst_vault_store_vaults.moc"
