// FolderVaultService through the real disk-image tool and real gocryptfs volumes.
#include "records/Text.h"
#include "secrets/OmbrelKeychain.h"
#include "support/VaultTestSupport.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using VaultTest::readFile;
using VaultTest::secretAccount;
using VaultTest::writeFile;

namespace {

QString failureText(const std::function<void()>& work) {
    try {
        work();
    } catch (const FolderVaultFailure& failure) {
        return QStringLiteral("commandFailed: ") + failure.description();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class FolderVaultVolumesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }
    void cleanup() { VaultTest::unmountVolumesBelow(TestEnvironment::root()); }

    void generatedSecretOpensTheVolume() {
        const EncryptedVault vault = awaitTask(FolderVaultService::createVault(QStringLiteral(" Generated "), 2, {}));
        QCOMPARE(OmbrelKeychain::readSecret(secretAccount(vault))->size(), 44);
        QVERIFY(QFileInfo::exists(vault.bundlePath + QStringLiteral("/data/gocryptfs.conf")));

        const QString mountPoint = awaitTask(FolderVaultService::mountVault(vault));
        QVERIFY2(mountPoint.endsWith(QStringLiteral("/Quietkeep/Volumes/Generated")), qPrintable(mountPoint));
        QVERIFY(writeFile(mountPoint + QStringLiteral("/inside.txt"), "x"));
        QCOMPARE(awaitTask(FolderVaultService::mountedVaultPaths()).value(vault.bundlePath), mountPoint);

        awaitTask(FolderVaultService::unmountVault(mountPoint, false));
        QVERIFY(!awaitTask(FolderVaultService::mountedVaultPaths()).contains(vault.bundlePath));
        FolderVaultService::deleteVaultFiles(vault);
        QVERIFY(!QFileInfo::exists(vault.bundlePath));
        QVERIFY(!OmbrelKeychain::readSecret(secretAccount(vault)));
    }

    void wrongSecretAndBusyVolume() {
        const EncryptedVault vault = awaitTask(FolderVaultService::createVault(QStringLiteral("Busy"), 1, " pw "));
        OmbrelKeychain::saveSecret(QStringLiteral("pw"), secretAccount(vault));
        QCOMPARE(failureText([&] { awaitTask(FolderVaultService::mountVault(vault)); }),
                 QStringLiteral("commandFailed: attach failed: incorrect passphrase"));

        OmbrelKeychain::saveSecret(QStringLiteral(" pw "), secretAccount(vault));
        const QString mountPoint = awaitTask(FolderVaultService::mountVault(vault));
        QFile held(mountPoint + QStringLiteral("/held.txt"));
        QVERIFY(held.open(QIODevice::WriteOnly));
        QCOMPARE(failureText([&] { awaitTask(FolderVaultService::unmountVault(mountPoint, false)); }),
                 QStringLiteral("commandFailed: detach failed: \"%1\" is in use").arg(mountPoint));
        awaitTask(FolderVaultService::unmountVault(mountPoint, true));
        QVERIFY(!awaitTask(FolderVaultService::mountedVaultPaths()).contains(vault.bundlePath));
        held.close();
    }
};

QK_VAULT_TEST_MAIN(FolderVaultVolumesTest)
#include "tst_folder_vault_volumes.moc"
