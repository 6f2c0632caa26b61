// AES-256-GCM ciphered chunk by chunk on several threads: the same bytes and tag as the library's one-pass cipher,
// for every way of cutting the message, and the checks that keep the pieces in order.
#include "sealing/ParallelGcm.h"
#include "sealing/SealedContainer.h"
#include "support/TestMain.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <thread>
#include <vector>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

// The library's one-pass cipher: ciphertext followed by the tag.
QByteArray onePass(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray out(plaintext.size() + 16, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    int produced = 0;
    int last = 0;
    const bool ok =
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
        EVP_EncryptUpdate(context, bytes, &produced, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          int(plaintext.size())) == 1 &&
        EVP_EncryptFinal_ex(context, bytes + produced, &last) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, bytes + plaintext.size()) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? out : QByteArray();
}

// Ciphers `data` in place in chunks of `chunkSize`, each chunk on one of `threads` threads at the same time, the
// last chunk first, and adds the hashes in order.
void cipherInChunks(ParallelGcm& cipher, QByteArray& data, qsizetype chunkSize, int threads) {
    const qsizetype count = data.isEmpty() ? 0 : (data.size() + chunkSize - 1) / chunkSize;
    std::vector<ParallelGcm::ChunkHash> hashes;
    hashes.resize(size_t(count));
    char* bytes = data.data(); // detached here, not on the threads
    std::vector<std::thread> running;
    for (int thread = 0; thread < threads; ++thread) {
        running.emplace_back([&, thread] {
            for (qsizetype i = count - 1 - thread; i >= 0; i -= threads) {
                const qint64 offset = i * chunkSize;
                cipher.cipher(bytes + offset, qMin(chunkSize, data.size() - offset), offset, thread, hashes[size_t(i)]);
            }
        });
    }
    for (std::thread& thread : running)
        thread.join();
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 offset = i * chunkSize;
        cipher.add(hashes[size_t(i)], qMin(chunkSize, data.size() - offset), offset);
    }
}

template <typename Work> bool cipherFails(Work work) {
    try {
        work();
    } catch (const AesGcmFailure& failure) {
        return failure.code() == AesGcmError::cipherFailed;
    }
    return false;
}

} // namespace

class ParallelGcmTest : public QObject {
    Q_OBJECT

    const QByteArray m_key = randomBytes(32, 1);
    const QByteArray m_nonce = randomBytes(12, 2);

private Q_SLOTS:
    void matchesTheOnePassCipher_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("chunkSize");
        QTest::addColumn<int>("threads");
        QTest::newRow("empty") << qsizetype(0) << qsizetype(16) << 1;
        QTest::newRow("less than a block") << qsizetype(5) << qsizetype(16) << 1;
        QTest::newRow("one block") << qsizetype(16) << qsizetype(16) << 2;
        QTest::newRow("a block and a byte") << qsizetype(17) << qsizetype(16) << 2;
        QTest::newRow("block-sized chunks") << qsizetype(1000) << qsizetype(16) << 4;
        QTest::newRow("three-block chunks") << qsizetype(1000) << qsizetype(48) << 3;
        QTest::newRow("a whole number of chunks") << qsizetype(8 * 4096) << qsizetype(4096) << 4;
        QTest::newRow("megabyte chunks and a bit") << qsizetype(3 * (1 << 20) + 5) << qsizetype(1 << 20) << 4;
    }
    void matchesTheOnePassCipher() {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, chunkSize);
        QFETCH(int, threads);
        const QByteArray plaintext = randomBytes(size, 3);
        const QByteArray expected = onePass(m_key, m_nonce, plaintext);
        QCOMPARE(expected.size(), size + 16);

        QByteArray data = plaintext;
        ParallelGcm sealer(ParallelGcm::Direction::encrypt, m_key, m_nonce, threads);
        cipherInChunks(sealer, data, chunkSize, threads);
        QCOMPARE(data.toHex(), expected.left(size).toHex());
        const QByteArray tag = sealer.tag();
        QCOMPARE(tag.toHex(), expected.right(16).toHex());

        ParallelGcm opener(ParallelGcm::Direction::decrypt, m_key, m_nonce, threads);
        cipherInChunks(opener, data, chunkSize, threads);
        QCOMPARE(data, plaintext);
        QVERIFY(opener.verify(tag));
        QByteArray changed = tag;
        changed[15] = char(changed.at(15) ^ 1);
        QVERIFY(!opener.verify(changed));
        QVERIFY(!opener.verify(tag.left(15)));
    }

    void changedCiphertextIsNotAuthenticated() {
        const QByteArray plaintext = randomBytes(5000, 4);
        const QByteArray sealed = onePass(m_key, m_nonce, plaintext);
        for (const qsizetype at : {qsizetype(0), qsizetype(2047), qsizetype(4999)}) {
            QByteArray data = sealed.left(plaintext.size());
            data[at] = char(data.at(at) ^ 0x80);
            ParallelGcm opener(ParallelGcm::Direction::decrypt, m_key, m_nonce, 2);
            cipherInChunks(opener, data, 1024, 2);
            QVERIFY2(!opener.verify(sealed.right(16)), qPrintable(QString::number(at)));
        }
    }

    void refusesWhatBreaksTheOrder() {
        ParallelGcm cipher(ParallelGcm::Direction::encrypt, m_key, m_nonce, 2);
        QByteArray data(64, 'x');
        ParallelGcm::ChunkHash hash{};
        // Chunks start on a block, on a thread the cipher has contexts for.
        QVERIFY(cipherFails([&] { cipher.cipher(data.data(), 16, 8, 0, hash); }));
        QVERIFY(cipherFails([&] { cipher.cipher(data.data(), 16, 0, 2, hash); }));
        // Nothing beyond the longest message GCM allows.
        const qint64 longest = (qint64(1) << 36) - 32;
        cipher.cipher(data.data(), 16, longest - 16, 1, hash);
        QVERIFY(cipherFails([&] { cipher.cipher(data.data(), 32, longest - 16, 1, hash); }));
        // Hashes come in order, and nothing follows a chunk that ends inside a block.
        cipher.cipher(data.data(), 16, 0, 0, hash);
        QVERIFY(cipherFails([&] { cipher.add(hash, 16, 16); }));
        cipher.add(hash, 16, 0);
        cipher.cipher(data.data() + 16, 5, 16, 0, hash);
        cipher.add(hash, 5, 16);
        cipher.cipher(data.data() + 32, 16, 32, 0, hash);
        QVERIFY(cipherFails([&] { cipher.add(hash, 16, 21); }));
        QVERIFY(cipherFails(
            [] { ParallelGcm(ParallelGcm::Direction::encrypt, QByteArray(16, 'k'), QByteArray(12, 'n'), 1); }));
    }
};

QK_TEST_MAIN(ParallelGcmTest)
#include "tst_parallel_gcm.moc"
