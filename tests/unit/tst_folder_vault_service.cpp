// FolderVaultService without volumes: the tool's output read through libplist, names, disk usage, and the tool
// runner against small stand-in tools (argument lists, standard input, large output, failures, time bound).
#include "records/Text.h"
#include "secrets/OmbrelKeychain.h"
#include "support/VaultTestSupport.h"
#include "vaults/FolderVaultService.h"
#include "vaults/PropertyList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace std::chrono_literals;
using VaultTest::readFile;
using VaultTest::writeFile;

namespace {

QByteArray plistXml(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

QByteArray entity(const QByteArray& mountPoint) {
    return "<dict><key>content-hint</key><string>gocryptfs</string>" +
           (mountPoint.isNull() ? QByteArray() : "<key>mount-point</key><string>" + mountPoint + "</string>") +
           "</dict>";
}

QByteArray image(const QByteArray& path, const QByteArray& entities) {
    return "<dict><key>image-path</key><string>" + path + "</string><key>system-entities</key><array>" + entities +
           "</array></dict>";
}

QByteArray binaryOf(const QByteArray& xml) {
    const PropertyList::Node root = PropertyList::parse(xml);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    QByteArray binary(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return binary;
}

EncryptedVault vaultRecord(const QString& name, const QString& bundle) {
    return EncryptedVault{QUuid::createUuid(), name, bundle, 1, Timestamp::now()};
}

QString failureText(const std::function<void()>& work, bool* coded = nullptr) {
    try {
        work();
    } catch (const FolderVaultFailure& failure) {
        if (coded)
            *coded = true;
        return failure.description();
    } catch (const Failure& failure) {
        if (coded)
            *coded = false;
        return failure.description();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class FolderVaultServiceTest : public QObject {
    Q_OBJECT
    QString m_folder;

    // Installs a stand-in disk-image tool: a shell script that records its arguments and standard input.
    QString installTool(const QByteArray& body) {
        const QString path = m_folder + QStringLiteral("/tool.sh");
        const QByteArray script = "#!/bin/sh\nrecord=\"" + QFile::encodeName(m_folder) +
                                  "\"\nprintf '%s\\n' \"$@\" > \"$record/args\"\n" + body + "\n";
        if (!writeFile(path, script) ||
            !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QString();
        qputenv("QK_DISKIMAGE_TOOL", QFile::encodeName(path));
        return path;
    }
    QStringList recordedArguments() const {
        return QString::fromUtf8(readFile(m_folder + QStringLiteral("/args"))).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init() {
        m_folder = TestEnvironment::freshDataHome() + QStringLiteral("/tool");
        QVERIFY(QDir().mkpath(m_folder));
    }
    void cleanup() { qunsetenv("QK_DISKIMAGE_TOOL"); }

    void mountPointFromAttachOutput_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("mountPoint"); // null: none
        const QByteArray two = plistXml("<dict><key>system-entities</key><array>" + entity(QByteArray()) +
                                        entity("/run/V/first") + entity("/run/V/second") + "</array></dict>");
        QTest::newRow("first entity with one") << two << "/run/V/first";
        QTest::newRow("binary form") << binaryOf(two) << "/run/V/first";
        QTest::newRow("no mount point") << plistXml("<dict><key>system-entities</key><array>" + entity(QByteArray()) +
                                                    "</array></dict>")
                                        << QString();
        QTest::newRow("mount point not text")
            << plistXml("<dict><key>system-entities</key><array><dict><key>mount-point</key><integer>3</integer>"
                        "</dict></array></dict>")
            << QString();
        QTest::newRow("entities not all dictionaries")
            << plistXml("<dict><key>system-entities</key><array><string>x</string>" + entity("/run/V/a") +
                        "</array></dict>")
            << QString();
        QTest::newRow("top level a list") << plistXml("<array>" + entity("/run/V/a") + "</array>") << QString();
        QTest::newRow("not a property list") << QByteArray("/run/V/a\n") << QString();
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void mountPointFromAttachOutput() {
        QFETCH(QByteArray, output);
        QFETCH(QString, mountPoint);
        const std::optional<QString> parsed = FolderVaultService::detail::parseMountPoint(output);
        QCOMPARE(parsed.has_value(), !mountPoint.isNull());
        if (parsed)
            QCOMPARE(*parsed, mountPoint);
    }

    void mountTableFromInfoOutput_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("table"); // path=mount point, sorted
        QTest::newRow("one of two mounted")
            << plistXml("<dict><key>images</key><array>" + image("/v/A.sparsebundle", entity("/m/A")) +
                        image("/v/B.sparsebundle", entity(QByteArray())) + "</array></dict>")
            << QStringList{"/v/A.sparsebundle=/m/A"};
        QTest::newRow("later image replaces")
            << plistXml("<dict><key>images</key><array>" + image("/v/A.sparsebundle", entity("/m/A")) +
                        image("/v/A.sparsebundle", entity(QByteArray()) + entity("/m/A 1")) + "</array></dict>")
            << QStringList{"/v/A.sparsebundle=/m/A 1"};
        QTest::newRow("image without path skipped")
            << plistXml("<dict><key>images</key><array><dict><key>system-entities</key><array>" + entity("/m/X") +
                        "</array></dict>" + image("/v/C.sparsebundle", entity("/m/C")) + "</array></dict>")
            << QStringList{"/v/C.sparsebundle=/m/C"};
        QTest::newRow("images not a list")
            << plistXml("<dict><key>images</key><string>x</string></dict>") << QStringList{};
        QTest::newRow("an image not a dictionary") << plistXml("<dict><key>images</key><array><string>x</string>" +
                                                               image("/v/A", entity("/m/A")) + "</array></dict>")
                                                   << QStringList{};
        QTest::newRow("garbage") << QByteArray("<plist><dict><key>images") << QStringList{};
    }
    void mountTableFromInfoOutput() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, table);
        const QHash<QString, QString> parsed = FolderVaultService::detail::parseMountTable(output);
        QStringList entries;
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            entries.append(it.key() + u'=' + it.value());
        entries.sort();
        QCOMPARE(entries, table);
    }

    void byteCounts_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("one KB") << qint64(1000) << "1 KB";
        QTest::newRow("KB rounded") << qint64(1500) << "2 KB";
        QTest::newRow("carries into MB") << qint64(999'600) << "1 MB";
        QTest::newRow("MB one digit") << qint64(1'250'000) << "1.3 MB";
        QTest::newRow("MB whole") << qint64(7'000'000) << "7 MB";
        QTest::newRow("GB two digits") << qint64(1'234'567'890) << "1.23 GB";
        QTest::newRow("TB") << qint64(5'000'000'000'000) << "5 TB";
    }
    void byteCounts() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FolderVaultService::detail::byteCountText(bytes), text);
    }

    void diskUsageSkipsHiddenEntries() {
        QCOMPARE(FolderVaultService::diskUsageString(m_folder + QStringLiteral("/missing")), QStringLiteral("—"));
        const QString bundle = m_folder + QStringLiteral("/B.sparsebundle");
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/data/sub")));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/.hidden-folder")));
        QVERIFY(writeFile(bundle + QStringLiteral("/data/a"), QByteArray(1200, 'a')));
        QVERIFY(writeFile(bundle + QStringLiteral("/data/sub/b"), QByteArray(300, 'b')));
        QVERIFY(writeFile(bundle + QStringLiteral("/.hidden"), QByteArray(50'000, 'h')));
        QVERIFY(writeFile(bundle + QStringLiteral("/.hidden-folder/c"), QByteArray(90'000, 'c')));
        QCOMPARE(FolderVaultService::diskUsageString(bundle), QStringLiteral("2 KB"));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/empty")));
        QCOMPARE(FolderVaultService::diskUsageString(m_folder + QStringLiteral("/empty")), QStringLiteral("Zero KB"));
    }

    void namesAndPaths() {
        QCOMPARE(FolderVaultService::bundleFileName(QStringLiteral("Tax/May")), QStringLiteral("Tax-May.sparsebundle"));
        QCOMPARE(FolderVaultService::vaultsDirectory(), TestEnvironment::root() + QDir::separator() +
                                                            QFileInfo(m_folder).dir().dirName() +
                                                            QStringLiteral("/Ombrelian/Quietkeep/Vaults"));
        QVERIFY(FolderVaultService::fallbackMountPoint(QStringLiteral("Tax/May"))
                    .endsWith(QStringLiteral("/runtime/Quietkeep/Volumes/Tax/May")));
    }

    // The service's own refusals come before anything is made or run.
    void createRefusesEmptyAndTakenNames() {
        installTool("echo ran > \"$record/ran\"");
        bool coded = false;
        QCOMPARE(failureText([] { awaitTask(FolderVaultService::createVault(" \n\t ", 1, {})); }, &coded),
                 QStringLiteral("Vault name cannot be empty."));
        QVERIFY(coded);
        QVERIFY2(!QFileInfo::exists(FolderVaultService::vaultsDirectory()), "refused before the folder is made");

        QVERIFY(QDir().mkpath(FolderVaultService::vaultsDirectory() + QStringLiteral("/A-B.sparsebundle")));
        QCOMPARE(failureText([] { awaitTask(FolderVaultService::createVault("A/B", 1, {})); }),
                 QStringLiteral("A vault with that name already exists."));
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/ran")));
    }

    void createSendsTheCommandLineAndStoresTheSecret_data() {
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("generated") << QString();
        QTest::newRow("typed, spaces kept") << QStringLiteral("  two words ");
    }
    void createSendsTheCommandLineAndStoresTheSecret() {
        QFETCH(QString, passphrase);
        installTool("cat > \"$record/stdin\"");
        const EncryptedVault vault =
            awaitTask(FolderVaultService::createVault(QStringLiteral("  Tax/May\n"), 10, passphrase));
        const QString bundle = FolderVaultService::vaultsDirectory() + QStringLiteral("/Tax-May.sparsebundle");
        QCOMPARE(vault.name, QStringLiteral("Tax/May"));
        QCOMPARE(vault.bundlePath, bundle);
        QCOMPARE(vault.maxSizeGB, 10);
        QVERIFY(!vault.id.isNull());
        QCOMPARE(recordedArguments(),
                 (QStringList{"create", "-size", "10g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-encryption",
                              "AES-256", "-stdinpass", "-volname", "Tax/May", bundle}));
        const std::optional<QString> secret = OmbrelKeychain::readSecret(VaultTest::secretAccount(vault));
        QVERIFY(secret);
        if (passphrase.isEmpty()) {
            QCOMPARE(secret->size(), 44);
            QCOMPARE(QByteArray::fromBase64(secret->toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 32);
        } else {
            QCOMPARE(*secret, passphrase);
        }
        QCOMPARE(readFile(m_folder + QStringLiteral("/stdin")), secret->toUtf8() + '\n');
    }

    // A bundle whose secret could not be stored could never be opened: it is removed again.
    void secretThatCannotBeStoredTakesTheNewBundleAway() {
        installTool("for last; do :; done; mkdir \"$last\"");
        QVERIFY(QDir().mkpath(OmbrelKeychain::keystorePath())); // a folder where the keystore file belongs
        bool coded = true;
        const QString text = failureText([] { awaitTask(FolderVaultService::createVault("Unsaved", 1, {})); }, &coded);
        QVERIFY2(!coded && !text.isEmpty(), qPrintable(text));
        QVERIFY(QFileInfo::exists(FolderVaultService::vaultsDirectory()));
        QVERIFY(!QFileInfo::exists(FolderVaultService::vaultsDirectory() + QStringLiteral("/Unsaved.sparsebundle")));
    }

    void mountSendsTheSecretAndReadsTheMountPoint_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("expected"); // relative to nothing; "fallback" for the runtime folder's
        QTest::newRow("named") << plistXml("<dict><key>system-entities</key><array>" + entity("/m/Tax-May") +
                                           "</array></dict>")
                               << "/m/Tax-May";
        QTest::newRow("none named") << plistXml("<dict><key>system-entities</key><array></array></dict>") << "fallback";
    }
    void mountSendsTheSecretAndReadsTheMountPoint() {
        QFETCH(QByteArray, output);
        QFETCH(QString, expected);
        QVERIFY(writeFile(m_folder + QStringLiteral("/output"), output));
        installTool("cat > \"$record/stdin\"; cat \"$record/output\"");
        const EncryptedVault vault = vaultRecord(QStringLiteral("Tax/May"), QStringLiteral("/v/Tax-May.sparsebundle"));
        OmbrelKeychain::saveSecret(QStringLiteral(" s p "), VaultTest::secretAccount(vault));
        const QString mountPoint = awaitTask(FolderVaultService::mountVault(vault));
        QCOMPARE(mountPoint,
                 expected == "fallback" ? FolderVaultService::fallbackMountPoint(QStringLiteral("Tax/May")) : expected);
        QCOMPARE(recordedArguments(), (QStringList{"attach", "-stdinpass", "-plist", vault.bundlePath}));
        QCOMPARE(readFile(m_folder + QStringLiteral("/stdin")), QByteArray(" s p \n"));
    }

    void mountWithoutSecretFails() {
        installTool("echo ran > \"$record/ran\"");
        QCOMPARE(failureText([] { awaitTask(FolderVaultService::mountVault(vaultRecord("V", "/v/V.sparsebundle"))); }),
                 QStringLiteral("Vault passphrase missing from keyring."));
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/ran")));
    }

    // Without a passphrase the tool gets no pipe: it reads what this program reads.
    void unmountArgumentsAndNoStandardInput() {
        installTool("readlink /proc/self/fd/0 > \"$record/stdin\"");
        awaitTask(FolderVaultService::unmountVault(QStringLiteral("/m/V"), true));
        QCOMPARE(recordedArguments(), (QStringList{"detach", "/m/V", "-force"}));
        QCOMPARE(readFile(m_folder + QStringLiteral("/stdin")).trimmed(),
                 QFile::symLinkTarget(QStringLiteral("/proc/self/fd/0")).toUtf8());
        awaitTask(FolderVaultService::unmountVault(QStringLiteral("/m/V"), false));
        QCOMPARE(recordedArguments(), (QStringList{"detach", "/m/V"}));
    }

    void toolFailuresBecomeCommandFailed_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("trimmed message") << QByteArray("printf '  detach failed: busy \\n\\n' >&2; exit 1")
                                         << "detach failed: busy";
        QTest::newRow("no message") << QByteArray("exit 3") << "";
        QTest::newRow("not UTF-8") << QByteArray("printf 'bad \\377\\n' >&2; exit 1") << "quietkeep-diskimage failed";
        QTest::newRow("killed") << QByteArray("echo dying >&2; kill -9 $$") << "dying";
    }
    void toolFailuresBecomeCommandFailed() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        installTool(body);
        bool coded = false;
        QCOMPARE(
            failureText([] { awaitTask(FolderVaultService::unmountVault(QStringLiteral("/m/V"), false)); }, &coded),
            message);
        QVERIFY(coded);
        QCOMPARE(awaitTask(FolderVaultService::mountedVaultPaths()), (QHash<QString, QString>()));
    }

    void missingToolIsTheLaunchersError() {
        qputenv("QK_DISKIMAGE_TOOL", QFile::encodeName(m_folder + QStringLiteral("/absent")));
        bool coded = true;
        const QString text =
            failureText([] { awaitTask(FolderVaultService::unmountVault(QStringLiteral("/m/V"), false)); }, &coded);
        QVERIFY(!coded);
        QVERIFY(!text.isEmpty());
        QCOMPARE(awaitTask(FolderVaultService::mountedVaultPaths()), (QHash<QString, QString>()));
    }

    // More than a pipe holds on both outputs before the tool exits.
    void outputLargerThanAPipe() {
        QByteArray images;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray n = QByteArray::number(i);
            images += image("/v/Vault " + n + ".sparsebundle", entity("/m/Vault " + n));
        }
        QVERIFY(writeFile(m_folder + QStringLiteral("/output"),
                          plistXml("<dict><key>images</key><array>" + images + "</array></dict>")));
        QVERIFY(QFileInfo(m_folder + QStringLiteral("/output")).size() > 512 * 1024);
        installTool("head -c 300000 /dev/zero | tr '\\0' w >&2; cat \"$record/output\"");
        const QHash<QString, QString> table = awaitTask(FolderVaultService::mountedVaultPaths());
        QCOMPARE(table.size(), 4000);
        QCOMPARE(table.value(QStringLiteral("/v/Vault 3999.sparsebundle")), QStringLiteral("/m/Vault 3999"));
    }

    void hangingToolIsEndedAtItsTimeBound() {
        installTool("exec sleep 60");
        QElapsedTimer clock;
        clock.start();
        bool coded = false;
        const QString text = failureText(
            [] {
                awaitTask(FolderVaultService::detail::runDiskImageTool({QStringLiteral("info")}, std::nullopt, 300ms));
            },
            &coded);
        QVERIFY(coded);
        QVERIFY2(text.contains(QLatin1String("did not finish")), qPrintable(text));
        QVERIFY(clock.elapsed() < 20'000);
    }

    void deleteRemovesSecretThenBundle() {
        const QString bundle = m_folder + QStringLiteral("/Gone.sparsebundle");
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/data/.deep")));
        QVERIFY(writeFile(bundle + QStringLiteral("/data/.deep/f"), "x"));
        const EncryptedVault vault = vaultRecord(QStringLiteral("Gone"), bundle);
        const QString account = VaultTest::secretAccount(vault);
        OmbrelKeychain::saveSecret(QStringLiteral("s"), account);
        FolderVaultService::deleteVaultFiles(vault);
        QVERIFY(!QFileInfo::exists(bundle));
        QVERIFY(!OmbrelKeychain::readSecret(account));
        FolderVaultService::deleteVaultFiles(vault); // already gone: fine
    }
};

QK_TEST_MAIN(FolderVaultServiceTest)
#include "tst_folder_vault_service.moc"
