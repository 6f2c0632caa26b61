// The move of secrets from the desktop keyring into the secret store, against a real Secret Service
// (gnome-keyring-daemon on a private session bus, see tests/harness/private-buses.sh --keyring).
#include "secrets/OmbrelKeychain.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString service = QStringLiteral("com.ombrelian.quietkeep");

// secret-tool's exit code and output.
std::pair<int, QByteArray> secretTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/secret-tool"), arguments);
    if (!tool.waitForStarted(5000))
        return {-1, {}};
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {-1, {}};
    }
    return {tool.exitCode(), tool.readAllStandardOutput()};
}

bool storeLegacy(const QString& account, const QByteArray& secret, const QString& itemService = service) {
    return secretTool({QStringLiteral("store"), QStringLiteral("--label=Quietkeep"), QStringLiteral("service"),
                       itemService, QStringLiteral("account"), account},
                      secret)
               .first == 0;
}

// The keyring item's secret, or "<none>".
QByteArray legacy(const QString& account, const QString& itemService = service) {
    const auto [code, output] = secretTool(
        {QStringLiteral("lookup"), QStringLiteral("service"), itemService, QStringLiteral("account"), account});
    return code == 0 ? output : QByteArray("<none>");
}

QByteArray keystoreBytes() {
    QFile file(OmbrelKeychain::keystorePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

} // namespace

class KeychainLegacyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("QK_BUS_DIR"))
            QSKIP("needs tests/harness/private-buses.sh");
    }
    void init() { TestEnvironment::freshDataHome(); }

    void noKeyringOnTheBusReadsNothing() {
        if (keyringExpected())
            QSKIP("a keyring runs on this bus");
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.A")), std::nullopt);
        OmbrelKeychain::deleteSecret(QStringLiteral("file.A"));
        QVERIFY(!QFileInfo::exists(OmbrelKeychain::keystorePath()));
    }

    void keyringOnlySecretMovesOnFirstRead() {
        if (!keyringExpected())
            QSKIP("needs private-buses.sh --keyring");
        QVERIFY(storeLegacy(QStringLiteral("file.M"), "old pass ü"));
        QVERIFY(storeLegacy(QStringLiteral("file.M"), "unrelated", QStringLiteral("org.example.other")));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.M")), QStringLiteral("old pass ü"));
        QCOMPARE(legacy(QStringLiteral("file.M")), QByteArray("<none>"));
        QCOMPARE(legacy(QStringLiteral("file.M"), QStringLiteral("org.example.other")), QByteArray("unrelated"));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.M")), QStringLiteral("old pass ü"));
    }

    void keystoreValueWinsAndLegacyStays() {
        if (!keyringExpected())
            QSKIP("needs private-buses.sh --keyring");
        OmbrelKeychain::saveSecret(QStringLiteral("new"), QStringLiteral("vault.B"));
        QVERIFY(storeLegacy(QStringLiteral("vault.B"), "old"));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("vault.B")), QStringLiteral("new"));
        QCOMPARE(legacy(QStringLiteral("vault.B")), QByteArray("old"));
    }

    void unwritableKeystoreKeepsLegacyItem() {
        if (!keyringExpected())
            QSKIP("needs private-buses.sh --keyring");
        QVERIFY(storeLegacy(QStringLiteral("file.U"), "kept"));
        QDir().mkpath(QFileInfo(OmbrelKeychain::keystorePath()).absolutePath());
        QFile damaged(OmbrelKeychain::keystorePath());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(64, '\x5a'));
        damaged.close();
        const QByteArray before = keystoreBytes();
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.U")), QStringLiteral("kept"));
        QCOMPARE(legacy(QStringLiteral("file.U")), QByteArray("kept"));
        QCOMPARE(keystoreBytes(), before);
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.U")), QStringLiteral("kept")); // tried again
    }

    void deleteRemovesLegacyItemWithoutWriting() {
        if (!keyringExpected())
            QSKIP("needs private-buses.sh --keyring");
        OmbrelKeychain::saveSecret(QStringLiteral("x"), QStringLiteral("file.X"));
        const QByteArray before = keystoreBytes();
        QVERIFY(storeLegacy(QStringLiteral("file.D"), "gone soon"));
        OmbrelKeychain::deleteSecret(QStringLiteral("file.D"));
        QCOMPARE(legacy(QStringLiteral("file.D")), QByteArray("<none>"));
        QCOMPARE(keystoreBytes(), before);
    }

    void secretThatIsNotTextStaysInKeyring() {
        if (!keyringExpected())
            QSKIP("needs private-buses.sh --keyring");
        QVERIFY(storeLegacy(QStringLiteral("file.N"), QByteArray("\xff\xfe\x00z", 4)));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("file.N")), std::nullopt);
        QVERIFY(legacy(QStringLiteral("file.N")) != QByteArray("<none>"));
        QVERIFY(!QFileInfo::exists(OmbrelKeychain::keystorePath()));
    }

private:
    static bool keyringExpected() { return !qEnvironmentVariableIsEmpty("QK_EXPECT_KEYRING"); }
};

QK_TEST_MAIN(KeychainLegacyTest)
#include "tst_keychain_legacy.moc"
