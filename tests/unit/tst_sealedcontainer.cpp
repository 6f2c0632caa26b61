// The ".qkeep" container: layout, key derivation, streaming in both directions, validity checks, header probe.
#include "base/AtomicFile.h"
#include "sealing/FileLockerService.h"
#include "sealing/SealedContainer.h"
#include "sealing/SealingFiles.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

using SealingFiles::UniqueFd;

namespace {

const QString passphrase = QStringLiteral("q1w2e3r4t5y6u7i8o9p0a1s2d3f4g5h6j7k8l9z0x1c=");
const QUuid itemId = QUuid::fromString(QStringLiteral("9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6"));
// Made by an independent AES-GCM implementation: salt 00..1f, nonce 64..6f, plaintext "Quietkeep known answer\n".
const QByteArray knownV2 = QByteArray::fromHex(
    "514b5032019f3c1e2a1b2c4d5e8f90a1b2c3d4e5f6000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f64656667"
    "68696a6b6c6d6e6fcd06d165e037f680db28ee57dc1bb5fb8d2e2fb842c9e93aca78e1e0d679c1157321e2d25f48ab");
const QByteArray knownV1 = QByteArray::fromHex(
    "514b503103000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f6465666768696a6b6c6d6e6fcd06d165e037f6"
    "80db28ee57dc1bb5fb8d2e2fb842c9e93aca78e1e0d679c1157321e2d25f48ab");
const QByteArray knownPlaintext = QByteArrayLiteral("Quietkeep known answer\n");

QByteArray randomData(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xff);
    return data;
}

int openFd(const QString& path, int flags) {
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

} // namespace

class SealedContainerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QByteArray seal(const QByteArray& plaintext, std::uint8_t kind = SealedContainer::fileKind) {
        TestFiles::writeOrFail(path("plain"), plaintext);
        UniqueFd in(openFd(path("plain"), O_RDONLY));
        UniqueFd out(openFd(path("sealed"), O_WRONLY | O_CREAT | O_TRUNC));
        SealedContainer::seal(in.get(), out.get(), kind, itemId, passphrase);
        return TestFiles::readFile(path("sealed"));
    }

    // Opens container bytes; the kind, with the plaintext in `plaintext`.
    std::uint8_t open(const QByteArray& container, QByteArray& plaintext, const QString& key = passphrase) {
        TestFiles::writeOrFail(path("box"), container);
        UniqueFd in(openFd(path("box"), O_RDONLY));
        UniqueFd out(openFd(path("opened"), O_WRONLY | O_CREAT | O_TRUNC));
        const std::uint8_t kind = SealedContainer::open(in.get(), out.get(), key);
        plaintext = TestFiles::readFile(path("opened"));
        return kind;
    }

    template <typename Code> void expectOpenFails(const QByteArray& container, Code code) {
        QByteArray ignored;
        try {
            open(container, ignored);
            QFAIL("opened");
        } catch (const CodedFailure<Code>& failure) {
            QCOMPARE(failure.code(), code);
        }
    }

private Q_SLOTS:
    void knownAnswers() {
        // Key derivation: PBKDF2-HMAC-SHA256, 150000 rounds, over the passphrase's UTF-8 text.
        QCOMPARE(
            SealedContainer::deriveKey(QStringLiteral("correct horse battery staple"), QByteArray(32, '\x01')).toHex(),
            QByteArray("7bac31c527ce0fc2ab46ad63f88ffb9b27233ef77ab6ae3e49c4b8bd9ac39fb0"));
        QByteArray plaintext;
        QCOMPARE(open(knownV2, plaintext), std::uint8_t(1));
        QCOMPARE(plaintext, knownPlaintext);
        QCOMPARE(open(knownV1, plaintext), std::uint8_t(3));
        QCOMPARE(plaintext, knownPlaintext);
    }

    void roundTripsAcrossChunkSizes_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("one chunk less one") << qsizetype((1 << 20) - 1);
        QTest::newRow("one chunk") << qsizetype(1 << 20);
        QTest::newRow("three chunks and a bit") << qsizetype(3 * (1 << 20) + 5);
        QTest::newRow("more chunks than the pipeline holds") << qsizetype(20 * (1 << 20) + 7);
    }
    void roundTripsAcrossChunkSizes() {
        QFETCH(qsizetype, size);
        const QByteArray data = randomData(size);
        const QByteArray container = seal(data);
        QCOMPARE(container.size(), 53 + 12 + size + 16); // the empty file: 81 bytes
        QCOMPARE(container.left(5), QByteArray("QKP2\x01"));
        QCOMPARE(QUuid::fromRfc4122(container.mid(5, 16)), itemId);
        QByteArray plaintext;
        QCOMPARE(open(container, plaintext), std::uint8_t(1));
        QCOMPARE(plaintext, data);
    }

    void sealsFromAPipe() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        UniqueFd readEnd(ends[0]);
        const QByteArray data = randomData(200000); // more than a pipe holds: written by a thread
        std::thread writer([fd = ends[1], &data] {
            writeAll(fd, data.constData(), data.size(), QStringLiteral("pipe"));
            ::close(fd);
        });
        UniqueFd out(openFd(path("piped"), O_WRONLY | O_CREAT | O_TRUNC));
        const qint64 total =
            SealedContainer::seal(readEnd.get(), out.get(), SealedContainer::tarFolderKind, itemId, passphrase);
        writer.join();
        QCOMPARE(total, qint64(data.size()));
        QByteArray plaintext;
        QCOMPARE(open(TestFiles::readFile(path("piped")), plaintext), std::uint8_t(3));
        QCOMPARE(plaintext, data);
    }

    void sealingTwiceDiffersButOpensAlike() {
        const QByteArray data = randomData(1000);
        const QByteArray first = seal(data);
        const QByteArray second = seal(data);
        QCOMPARE(first.left(21), second.left(21));
        QVERIFY(first.mid(21, 32) != second.mid(21, 32)); // salt
        QVERIFY(first.mid(53) != second.mid(53));         // box
        QByteArray plaintext;
        open(second, plaintext);
        QCOMPARE(plaintext, data);
    }

    void legacyContainerOpensWithTheSameKey() {
        const QByteArray data = randomData(5000);
        const QByteArray current = seal(data, SealedContainer::zipFolderKind);
        const QByteArray legacy = QByteArray("QKP1") + current.mid(4, 1) + current.mid(21);
        QByteArray plaintext;
        QCOMPARE(open(legacy, plaintext), std::uint8_t(2));
        QCOMPARE(plaintext, data);
    }

    void invalidContainers_data() {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<bool>("tooShortForTheCipher"); // else FileLockerError::invalidContainer
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("5 bytes") << QByteArray("QKP2\x01") << false;
        QTest::newRow("other magic") << (QByteArray("QKP3") + knownV2.mid(4)) << false;
        QTest::newRow("plain text") << QByteArray(200, 'a') << false;
        QTest::newRow("QKP2, 53 bytes") << knownV2.left(53) << false;
        QTest::newRow("QKP2, 54 bytes") << knownV2.left(54) << true;
        QTest::newRow("QKP2, 80 bytes") << knownV2.left(80) << true;
        QTest::newRow("QKP1, 37 bytes") << knownV1.left(37) << false;
        QTest::newRow("QKP1, 38 bytes") << knownV1.left(38) << true;
    }
    void invalidContainers() {
        QFETCH(QByteArray, container);
        QFETCH(bool, tooShortForTheCipher);
        if (tooShortForTheCipher)
            expectOpenFails(container, AesGcmError::incorrectParameterSize);
        else
            expectOpenFails(container, FileLockerError::invalidContainer);
    }

    void changesToTheBoxOrSaltFailAuthentication_data() {
        QTest::addColumn<int>("offset"); // negative: from the end
        QTest::newRow("salt") << 30;
        QTest::newRow("nonce") << 60;
        QTest::newRow("ciphertext") << 70;
        QTest::newRow("tag") << -1;
    }
    void changesToTheBoxOrSaltFailAuthentication() {
        QFETCH(int, offset);
        QByteArray container = knownV2;
        const qsizetype at = offset < 0 ? container.size() + offset : offset;
        container[at] = char(container[at] ^ 0x01);
        expectOpenFails(container, AesGcmError::authenticationFailed);
    }

    void truncatedOrWrongKeyFailsAuthentication() {
        const QByteArray container = seal(randomData(3 * (1 << 20)));
        expectOpenFails(container.left(container.size() - 1), AesGcmError::authenticationFailed);
        expectOpenFails(container.left(2 * (1 << 20)), AesGcmError::authenticationFailed);
        QByteArray ignored;
        QVERIFY_THROWS_EXCEPTION(AesGcmFailure, open(container, ignored, SealedContainer::makePassphrase()));
    }

    void headerIsNotAuthenticated_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<char>("value");
        QTest::newRow("kind 0") << 4 << char(0);
        QTest::newRow("kind 4") << 4 << char(4);
        QTest::newRow("kind 255") << 4 << char(255);
        QTest::newRow("identifier") << 10 << char(0x55);
    }
    void headerIsNotAuthenticated() {
        QFETCH(int, offset);
        QFETCH(char, value);
        QByteArray container = knownV2;
        container[offset] = value;
        QByteArray plaintext;
        const std::uint8_t kind = open(container, plaintext);
        QCOMPARE(plaintext, knownPlaintext);
        if (offset == 4)
            QCOMPARE(kind, std::uint8_t(value));
    }

    void headerInfo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("isDirectory");
        QTest::newRow("file") << knownV2 << true << false;
        QTest::newRow("exactly 21 bytes") << knownV2.left(21) << true << false;
        QTest::newRow("20 bytes") << knownV2.left(20) << false << false;
        QTest::newRow("zip folder") << (QByteArray("QKP2\x02") + knownV2.mid(5, 16)) << true << true;
        QTest::newRow("tar folder") << (QByteArray("QKP2\x03") + knownV2.mid(5, 16)) << true << true;
        QTest::newRow("kind 4") << (QByteArray("QKP2\x04") + knownV2.mid(5, 16)) << true << false;
        QTest::newRow("legacy") << knownV1 << false << false;
        QTest::newRow("other") << QByteArray(100, 'x') << false << false;
    }
    void headerInfo() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        QFETCH(bool, isDirectory);
        TestFiles::writeOrFail(path("probe.qkeep"), bytes);
        const auto info = FileLockerService::readHeaderInfo(QUrl::fromLocalFile(path("probe.qkeep")));
        QCOMPARE(info.has_value(), found);
        if (found) {
            QCOMPARE(info->uuid, itemId);
            QCOMPARE(info->isDirectory, isDirectory);
        }
    }

    void headerInfoOfNothing() {
        QVERIFY(!FileLockerService::readHeaderInfo(QUrl::fromLocalFile(path("missing.qkeep"))));
        QVERIFY(!FileLockerService::readHeaderInfo(QUrl::fromLocalFile(m_dir.path())));
    }

    void passphrases() {
        const QString first = SealedContainer::makePassphrase();
        QCOMPARE(first.size(), 44);
        QCOMPARE(QByteArray::fromBase64(first.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 32);
        QVERIFY(first != SealedContainer::makePassphrase());
    }
};

QK_TEST_MAIN(SealedContainerTest)
#include "tst_sealedcontainer.moc"
