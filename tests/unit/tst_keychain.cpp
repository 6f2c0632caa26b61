// The secret store on real files: file form, key binding, unopenable files, recovery export and import, the lock.
#include "base/AesGcmBox.h"
#include "base/AppPaths.h"
#include "platform/MachineIdentity.h"
#include "records/Timestamp.h"
#include "secrets/OmbrelKeychain.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <nlohmann/json.hpp>

namespace {

QByteArray keyFor(const QByteArray& identity) {
    return QCryptographicHash::hash("com.ombrelian.quietkeep.store::" + identity, QCryptographicHash::Sha256);
}

QByteArray thisMachineKey() {
    return keyFor(MachineIdentity::machineId().value_or(QString()).toUtf8());
}

// The table in the keystore file, opened with the key the file must be bound to, as sorted compact JSON.
QString openKeystore(const QByteArray& key) {
    const std::optional<QByteArray> plaintext =
        AesGcmBox::open(TestFiles::readFile(OmbrelKeychain::keystorePath()), key);
    if (!plaintext)
        return QStringLiteral("<does not open>");
    return QString::fromStdString(nlohmann::json::parse(plaintext->toStdString()).dump());
}

QString table(const nlohmann::json& json) {
    return QString::fromStdString(json.dump());
}

QStringList filesInDataFolder() {
    return QDir(AppPaths::dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString failureOf(const std::function<void()>& action, bool* coded = nullptr) {
    try {
        action();
    } catch (const CodedFailure<OmbrelKeychain::KeychainError>& failure) {
        if (coded)
            *coded = true;
        return failure.description();
    } catch (const Failure& failure) {
        if (coded)
            *coded = false;
        return failure.description();
    } catch (const std::exception& other) {
        if (coded)
            *coded = false;
        return QStringLiteral("not an error of ours: ") + QString::fromUtf8(other.what());
    }
    return {};
}

} // namespace

class KeychainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        MachineIdentity::resetForTesting();
        Clock::setSourceForTesting(nullptr);
    }
    void cleanup() {
        MachineIdentity::resetForTesting();
        Clock::setSourceForTesting(nullptr);
    }

    void emptyStoreReadsNothingAndCreatesNothing() {
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), std::nullopt);
        OmbrelKeychain::deleteSecret(QStringLiteral("file.A"));
        QVERIFY(!QFileInfo::exists(AppPaths::dataFolder()));
    }

    void firstSaveWritesSealedTableWithOwnerOnlyAccess() {
        OmbrelKeychain::saveSecret(QStringLiteral("pass wörd"), QStringLiteral("file.A"));
        const QString path = OmbrelKeychain::keystorePath();
        QCOMPARE(path, AppPaths::dataFolder() + QStringLiteral("/.keystore.enc"));
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(openKeystore(thisMachineKey()), table({{"file.A", "pass wörd"}}));
        QCOMPARE(TestFiles::readFile(path).size(),
                 12 + qsizetype(std::string(R"({"file.A":"pass wörd"})").size()) + 16);
        QCOMPARE(filesInDataFolder(), QStringList{QStringLiteral(".keystore.enc")}); // no temporary file left
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), QStringLiteral("pass wörd"));
    }

    void savesReplaceAndEveryWriteHasNewNonce() {
        OmbrelKeychain::saveSecret(QStringLiteral("one"), QStringLiteral("vault.V"));
        const QByteArray first = TestFiles::readFile(OmbrelKeychain::keystorePath());
        OmbrelKeychain::saveSecret(QStringLiteral("one"), QStringLiteral("vault.V"));
        const QByteArray second = TestFiles::readFile(OmbrelKeychain::keystorePath());
        QVERIFY(first != second);
        QVERIFY(first.left(12) != second.left(12));
        OmbrelKeychain::saveSecret(QStringLiteral("two"), QStringLiteral("vault.V"));
        OmbrelKeychain::saveSecret(QStringLiteral("other"), QStringLiteral("file.F"));
        QCOMPARE(openKeystore(thisMachineKey()), table({{"vault.V", "two"}, {"file.F", "other"}}));
        OmbrelKeychain::deleteSecret(QStringLiteral("vault.V"));
        QCOMPARE(openKeystore(thisMachineKey()), table({{"file.F", "other"}}));
    }

    void deleteOfAbsentAccountWritesNothing() {
        OmbrelKeychain::saveSecret(QStringLiteral("s"), QStringLiteral("file.A"));
        const QByteArray before = TestFiles::readFile(OmbrelKeychain::keystorePath());
        OmbrelKeychain::deleteSecret(QStringLiteral("file.B"));
        QCOMPARE(TestFiles::readFile(OmbrelKeychain::keystorePath()), before);
    }

    void keyIsBoundToMachineIdentity() {
        MachineIdentity::setMachineIdForTesting(std::nullopt);
        OmbrelKeychain::saveSecret(QStringLiteral("s"), QStringLiteral("file.A"));
        QCOMPARE(openKeystore(keyFor("quietkeep-no-machine-id")), table({{"file.A", "s"}}));
        MachineIdentity::setMachineIdForTesting(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), std::nullopt);
        MachineIdentity::setMachineIdForTesting(std::nullopt);
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), QStringLiteral("s"));
    }

    void machineIdIsReadTrimmed() {
        const std::optional<QString> id = MachineIdentity::machineId();
        if (!QFileInfo::exists(QStringLiteral("/etc/machine-id")) &&
            !QFileInfo::exists(QStringLiteral("/var/lib/dbus/machine-id")))
            QSKIP("this machine has no machine id");
        QVERIFY(id.has_value());
        QCOMPARE(*id, id->trimmed());
        QVERIFY(!id->isEmpty());
    }

    // A keystore that does not open is never replaced by a table lacking its entries.
    void unopenableKeystoreStaysByteForByte_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("one byte changed") << "flipped";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("too short for a box") << "short";
        QTest::newRow("another computer") << "foreign";
        QTest::newRow("sealed, but not a table of strings") << "notTable";
        QTest::newRow("empty file") << "empty";
    }
    void unopenableKeystoreStaysByteForByte() {
        QFETCH(QString, kind);
        const QString path = OmbrelKeychain::keystorePath();
        OmbrelKeychain::saveSecret(QStringLiteral("secret"), QStringLiteral("file.A"));
        QByteArray bytes = TestFiles::readFile(path);
        if (kind == QLatin1String("flipped"))
            bytes[20] = char(bytes[20] ^ 0x01);
        else if (kind == QLatin1String("truncated"))
            bytes.chop(1);
        else if (kind == QLatin1String("short"))
            bytes = bytes.left(27);
        else if (kind == QLatin1String("notTable"))
            bytes = AesGcmBox::seal(R"({"file.A":1})", thisMachineKey());
        else if (kind == QLatin1String("empty"))
            bytes.clear();
        else {
            MachineIdentity::setMachineIdForTesting(QStringLiteral("ffffffffffffffffffffffffffffffff"));
            QFile::remove(path);
            OmbrelKeychain::saveSecret(QStringLiteral("secret"), QStringLiteral("file.A"));
            bytes = TestFiles::readFile(path);
            MachineIdentity::resetForTesting();
        }
        TestFiles::writeOrFail(path, bytes);

        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), std::nullopt);
        QVERIFY(
            !failureOf([] { OmbrelKeychain::saveSecret(QStringLiteral("new"), QStringLiteral("file.B")); }).isEmpty());
        OmbrelKeychain::deleteSecret(QStringLiteral("file.A"));
        const auto exported = nlohmann::json::parse(OmbrelKeychain::exportRecoveryKeys().toStdString());
        QCOMPARE(table(exported["keys"]), QStringLiteral("{}"));
        QVERIFY(!failureOf([] { OmbrelKeychain::importRecoveryKeys(R"({"keys":[]})"); }).isEmpty());
        QVERIFY(!failureOf([] { OmbrelKeychain::importRecoveryKeys("{"); }).isEmpty());
        QCOMPARE(TestFiles::readFile(path), bytes);
        QCOMPARE(filesInDataFolder(), QStringList{QStringLiteral(".keystore.enc")});
    }

    // The import brings passphrases to a computer whose keystore does not open: the old file is kept aside.
    void importKeepsUnopenableKeystoreAside() {
        const QString path = OmbrelKeychain::keystorePath();
        const QByteArray foreign = QByteArray(60, 'x');
        TestFiles::writeOrFail(path, foreign);
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(R"({"keys":{"file.A":"a","quietkeep.pin.hash":"h"}})"), 1);
        QCOMPARE(openKeystore(thisMachineKey()), table({{"file.A", "a"}}));
        const QStringList kept =
            QDir(AppPaths::dataFolder())
                .entryList({QStringLiteral(".keystore.enc.unopenable-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestFiles::readFile(AppPaths::dataFolder() + QLatin1Char('/') + kept.first()), foreign);

        // A second foreign file later gets a name of its own; nothing is overwritten.
        TestFiles::writeOrFail(path, QByteArray(70, 'y'));
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(R"({"keys":{}})"), 0);
        QCOMPARE(QDir(AppPaths::dataFolder())
                     .entryList({QStringLiteral(".keystore.enc.unopenable-*")}, QDir::Files | QDir::Hidden)
                     .size(),
                 2);
    }

    void failedWritesLeaveEverythingAsItWas() {
        const QString path = OmbrelKeychain::keystorePath();
        OmbrelKeychain::saveSecret(QStringLiteral("a"), QStringLiteral("file.A"));
        const QByteArray good = TestFiles::readFile(path);
        QString saveError;
        QString importError;
        {
            FileSizeLimit limit(8);
            saveError = failureOf([] { OmbrelKeychain::saveSecret(QStringLiteral("b"), QStringLiteral("file.B")); });
            importError = failureOf([] { OmbrelKeychain::importRecoveryKeys(R"({"keys":{"file.C":"c"}})"); });
        }
        QVERIFY(!saveError.isEmpty());
        QVERIFY(!importError.isEmpty());
        QCOMPARE(TestFiles::readFile(path), good);

        const QByteArray foreign(60, 'z');
        TestFiles::writeOrFail(path, foreign);
        {
            FileSizeLimit limit(8);
            importError = failureOf([] { OmbrelKeychain::importRecoveryKeys(R"({"keys":{"file.C":"c"}})"); });
        }
        QVERIFY(!importError.isEmpty());
        QCOMPARE(TestFiles::readFile(path), foreign);
        QCOMPARE(filesInDataFolder(), QStringList{QStringLiteral(".keystore.enc")});
    }

    void exportHasExactFormWithoutPinEntries() {
        Clock::setSourceForTesting(
            [] { return Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 750), Qt::UTC)); });
        OmbrelKeychain::saveSecret(QStringLiteral("salt"), QStringLiteral("quietkeep.pin.salt"));
        OmbrelKeychain::saveSecret(QStringLiteral("hash"), QStringLiteral("quietkeep.pin.hash"));
        QCOMPARE(OmbrelKeychain::exportRecoveryKeys(), QByteArray("{\n"
                                                                  "  \"app\": \"Quietkeep\",\n"
                                                                  "  \"exportedAt\": \"2024-03-05T07:08:09Z\",\n"
                                                                  "  \"keys\": {},\n"
                                                                  "  \"studio\": \"Ombrelian\",\n"
                                                                  "  \"version\": 1\n"
                                                                  "}"));
        OmbrelKeychain::saveSecret(QStringLiteral("v/1"), QStringLiteral("vault.B"));
        OmbrelKeychain::saveSecret(QStringLiteral("f\"1"), QStringLiteral("file.A"));
        QCOMPARE(OmbrelKeychain::exportRecoveryKeys(), QByteArray("{\n"
                                                                  "  \"app\": \"Quietkeep\",\n"
                                                                  "  \"exportedAt\": \"2024-03-05T07:08:09Z\",\n"
                                                                  "  \"keys\": {\n"
                                                                  "    \"file.A\": \"f\\\"1\",\n"
                                                                  "    \"vault.B\": \"v/1\"\n"
                                                                  "  },\n"
                                                                  "  \"studio\": \"Ombrelian\",\n"
                                                                  "  \"version\": 1\n"
                                                                  "}"));
    }

    void importMergesPassphrasesAndSkipsPin() {
        OmbrelKeychain::saveSecret(QStringLiteral("old"), QStringLiteral("file.A"));
        OmbrelKeychain::saveSecret(QStringLiteral("mine"), QStringLiteral("quietkeep.pin.hash"));
        const QByteArray backup = R"({"app":"X","keys":{"quietkeep.pin.hash":"theirs","file.A":"new",)"
                                  R"("vault.B":"v"},"version":"anything"})";
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(backup), 2);
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(backup), 2);
        QCOMPARE(openKeystore(thisMachineKey()),
                 table({{"file.A", "new"}, {"vault.B", "v"}, {"quietkeep.pin.hash", "mine"}}));

        const QByteArray before = TestFiles::readFile(OmbrelKeychain::keystorePath());
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(R"({"keys":{}})"), 0);
        QVERIFY(TestFiles::readFile(OmbrelKeychain::keystorePath()) != before); // rewritten, same content
        QCOMPARE(openKeystore(thisMachineKey()),
                 table({{"file.A", "new"}, {"vault.B", "v"}, {"quietkeep.pin.hash", "mine"}}));
    }

    void exportThenImportRestoresOnAnotherComputer() {
        OmbrelKeychain::saveSecret(QStringLiteral("f"), QStringLiteral("file.A"));
        OmbrelKeychain::saveSecret(QStringLiteral("p"), QStringLiteral("quietkeep.pin.salt"));
        const QByteArray backup = OmbrelKeychain::exportRecoveryKeys();
        TestEnvironment::freshDataHome();
        MachineIdentity::setMachineIdForTesting(QStringLiteral("another"));
        QCOMPARE(OmbrelKeychain::importRecoveryKeys(backup), 1);
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), QStringLiteral("f"));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("quietkeep.pin.salt")), std::nullopt);
    }

    // Every file that is not a recovery-key file, whether its JSON has the wrong shape or is no JSON the parser
    // takes, fails with the one error of code 422, and the keystore stays as it was.
    void malformedImportsFail_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("no keys") << QByteArray(R"({"app":"Quietkeep"})");
        QTest::newRow("keys a number") << QByteArray(R"({"keys":3})");
        QTest::newRow("keys an array") << QByteArray(R"({"keys":["a"]})");
        QTest::newRow("a key not a string") << QByteArray(R"({"keys":{"file.A":"a","file.B":2}})");
        QTest::newRow("string") << QByteArray(R"("keys")");
        QTest::newRow("not JSON") << QByteArray("not json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << QByteArray(R"({"keys":{"file.A":"a")");
        QTest::newRow("version beyond a double") << QByteArray(R"({"version":1e400,"keys":{"file.A":"b"}})");
        QTest::newRow("key beyond a double") << QByteArray(R"({"keys":{"file.A":-1e999}})");
        QTest::newRow("not UTF-8") << QByteArray("{\"keys\":{\"file.A\":\"\xff\"}}");
    }
    void malformedImportsFail() {
        QFETCH(QByteArray, bytes);
        OmbrelKeychain::saveSecret(QStringLiteral("a"), QStringLiteral("file.A"));
        const QByteArray before = TestFiles::readFile(OmbrelKeychain::keystorePath());
        bool coded = false;
        const QString error = failureOf([&] { OmbrelKeychain::importRecoveryKeys(bytes); }, &coded);
        QCOMPARE(error, QStringLiteral("Invalid Quietkeep recovery key file."));
        QVERIFY(coded);
        try {
            OmbrelKeychain::importRecoveryKeys(bytes);
        } catch (const CodedFailure<OmbrelKeychain::KeychainError>& failure) {
            QCOMPARE(int(failure.code()), 422);
        }
        QCOMPARE(TestFiles::readFile(OmbrelKeychain::keystorePath()), before);
    }

    // Load, change and write cycles from several threads never drop each other's entries.
    void concurrentSavesKeepEveryEntry() {
        constexpr int threads = 4;
        constexpr int perThread = 8;
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    OmbrelKeychain::saveSecret(QString::number(i), QStringLiteral("file.%1-%2").arg(t).arg(i));
            }));
            workers.back()->start();
        }
        for (auto& worker : workers)
            QVERIFY(worker->wait(30000));
        QCOMPARE(nlohmann::json::parse(openKeystore(thisMachineKey()).toStdString()).size(),
                 size_t(threads * perThread));
    }
};

QK_TEST_MAIN(KeychainTest)
#include "tst_keychain.moc"
