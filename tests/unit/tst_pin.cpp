// The PIN: salted hash in the secret store, verification, and the salt and hash that always change together.
#include "records/Timestamp.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "support/FileSizeLimit.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

const QString saltAccount = QStringLiteral("quietkeep.pin.salt");
const QString hashAccount = QStringLiteral("quietkeep.pin.hash");

QString stored(const QString& account) {
    return OmbrelKeychain::readSecret(account).value_or(QStringLiteral("<none>"));
}

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class PinTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }
    void cleanup() { Clock::setSourceForTesting(nullptr); }

    // From the fifth wrong PIN in a row on, the next one is checked only after a delay: 1 s, doubling up to 30 s. A
    // PIN entered before (the right one too) is not checked, and the first right PIN ends the count.
    void wrongPINsInARowWaitLonger() {
        using Outcome = PINManager::Attempt::Outcome;
        Timestamp now = Timestamp::now();
        Clock::setSourceForTesting([&now] { return now; });
        const QString right = QStringLiteral("2468");
        PINManager::setPIN(right);
        QCOMPARE(PINManager::tryPIN(right).outcome, Outcome::accepted); // whatever came before, the count is 0
        for (const int seconds : {0, 0, 0, 0, 1, 2, 4, 8, 16, 30, 30}) {
            const PINManager::Attempt wrong = PINManager::tryPIN(QStringLiteral("1357"));
            QCOMPARE(wrong.outcome, Outcome::rejected);
            QCOMPARE(wrong.wait.count(), seconds * 1000);
            if (seconds == 0)
                continue;
            now = now.addingSeconds(seconds - 0.25);
            const PINManager::Attempt early = PINManager::tryPIN(right);
            QCOMPARE(early.outcome, Outcome::tooSoon);
            QCOMPARE(early.wait.count(), 250);
            QCOMPARE(PINManager::waitBeforeNextAttempt().count(), 250);
            now = now.addingSeconds(0.25);
        }
        QCOMPARE(PINManager::tryPIN(right).outcome, Outcome::accepted);
        QCOMPARE(PINManager::tryPIN(QStringLiteral("1357")).wait.count(), 0);
    }

    void nothingVerifiesWithoutPin_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("empty") << QString();
        QTest::newRow("digits") << QStringLiteral("1234");
    }
    void nothingVerifiesWithoutPin() {
        QFETCH(QString, entry);
        QVERIFY(!PINManager::hasPIN());
        QVERIFY(!PINManager::verifyPIN(entry));
        PINManager::clearPIN();
        QVERIFY(!QFileInfo::exists(OmbrelKeychain::keystorePath()));
    }

    void setPinStoresSaltedHashAndVerifies() {
        const QString pin = QStringLiteral("4711 ü");
        PINManager::setPIN(pin);
        QVERIFY(PINManager::hasPIN());
        QVERIFY(PINManager::verifyPIN(pin));
        QVERIFY(!PINManager::verifyPIN(QStringLiteral("4711")));
        QVERIFY(!PINManager::verifyPIN(QString()));

        const QString salt = stored(saltAccount);
        const QString hash = stored(hashAccount);
        QCOMPARE(salt.size(), 24);
        QCOMPARE(QByteArray::fromBase64(salt.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 16);
        QCOMPARE(hash, sha256Hex(salt + QStringLiteral("::") + pin));
        QVERIFY(hash != sha256Hex(pin));

        PINManager::setPIN(pin);
        QVERIFY(stored(saltAccount) != salt);
        QVERIFY(stored(hashAccount) != hash);
        QVERIFY(PINManager::verifyPIN(pin));
    }

    void hashWithoutSaltCountsAsPinButNeverVerifies() {
        OmbrelKeychain::saveSecret(sha256Hex(QStringLiteral("::1234")), hashAccount);
        QVERIFY(PINManager::hasPIN());
        QVERIFY(!PINManager::verifyPIN(QStringLiteral("1234")));
        QVERIFY(!PINManager::verifyPIN(QString()));
    }

    void clearPinRemovesBothEntries() {
        PINManager::setPIN(QStringLiteral("1234"));
        OmbrelKeychain::saveSecret(QStringLiteral("f"), QStringLiteral("file.A"));
        PINManager::clearPIN();
        QVERIFY(!PINManager::hasPIN());
        QCOMPARE(stored(saltAccount), QStringLiteral("<none>"));
        QCOMPARE(stored(hashAccount), QStringLiteral("<none>"));
        QCOMPARE(stored(QStringLiteral("file.A")), QStringLiteral("f"));
    }

    // A failed write leaves the earlier PIN as it was.
    void failedSetKeepsEarlierPinWhole() {
        PINManager::setPIN(QStringLiteral("1234"));
        bool failed = false;
        {
            FileSizeLimit limit(8);
            try {
                PINManager::setPIN(QStringLiteral("9999"));
            } catch (const Failure&) {
                failed = true;
            }
        }
        QVERIFY(failed);
        QVERIFY(PINManager::verifyPIN(QStringLiteral("1234")));
        QVERIFY(!PINManager::verifyPIN(QStringLiteral("9999")));
    }

    void unopenableStoreHasNoPinAndRefusesANewOne() {
        PINManager::setPIN(QStringLiteral("1234"));
        QFile file(OmbrelKeychain::keystorePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[13] = char(bytes[13] ^ 0x80);
        file.seek(0);
        file.write(bytes);
        file.close();

        QVERIFY(!PINManager::hasPIN());
        QVERIFY(!PINManager::verifyPIN(QStringLiteral("1234")));
        QVERIFY_THROWS_EXCEPTION(Failure, PINManager::setPIN(QStringLiteral("5678")));
        PINManager::clearPIN();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

QK_TEST_MAIN(PinTest)
#include "tst_pin.moc"
