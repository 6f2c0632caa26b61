// Secrets do not outlive their use in this process's memory: once an item has been sealed and restored and the
// recovery backup exported (saved once, cancelled once), neither its passphrase (as text), nor the keystore's
// plaintext, nor the backup's text is anywhere in the process's writable memory, freed blocks included.
#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "secrets/OmbrelKeychain.h"
#include "store/VaultStore.h"
#include "support/SealingTestSupport.h"
#include "support/TestMain.h"
#include "ui/screens/settings/SettingsView.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QThreadPool>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A mapping of its own, left out of the search: the needles live here, and so does the search's buffer.
class PrivateMapping {
public:
    explicit PrivateMapping(size_t size)
        : m_size(size), m_data(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~PrivateMapping() {
        ::explicit_bzero(m_data, m_size);
        ::munmap(m_data, m_size);
    }
    char* data() const { return static_cast<char*>(m_data); }
    size_t size() const { return m_size; }
    quintptr start() const { return quintptr(m_data); }

private:
    size_t m_size;
    void* m_data;
};

// How often `needle` occurs in the writable memory of this process outside `excluded`.
int occurrencesInMemory(const char* needle, size_t size, const QList<const PrivateMapping*>& excluded,
                        const PrivateMapping& buffer) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return -1;
    int found = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields.at(1).startsWith("rw") || line.contains("[vvar") || line.contains("[vsys"))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        const quintptr start = range.value(0).toULongLong(nullptr, 16);
        const quintptr end = range.value(1).toULongLong(nullptr, 16);
        bool skip = false;
        for (const PrivateMapping* mapping : excluded)
            skip = skip || (start <= mapping->start() && mapping->start() < end);
        if (skip)
            continue;
        // Read in pieces that overlap by the needle's length, so that no occurrence falls between two.
        for (quintptr at = start; at < end;) {
            const size_t want = size_t(qMin<quintptr>(end - at, buffer.size()));
            const ssize_t got = ::pread(memory, buffer.data(), want, off_t(at));
            if (got <= 0)
                break;
            for (const char* hit = buffer.data();
                 (hit = static_cast<const char*>(memmem(hit, size_t(got) - size_t(hit - buffer.data()), needle, size)));
                 ++hit)
                ++found;
            if (size_t(got) < want || at + size_t(got) >= end)
                break;
            at += size_t(got) - size;
        }
    }
    ::close(memory);
    return found;
}

} // namespace

class SecretMemoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::freshDataHome(); }

    void sealingAndRestoringLeaveNoSecretBehind() {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks unwiped in its quarantine, and its shadow memory alone is terabytes
        // of writable mappings: the search is for the normal build.
        QSKIP("not under AddressSanitizer");
#endif
        PrivateMapping needles(1 << 16);
        PrivateMapping buffer(1 << 20);
        // A passphrase in the form the program makes them, known to this test only through its own mapping.
        unsigned char random[32];
        QCOMPARE(RAND_bytes(random, sizeof random), 1);
        char* passphrase = needles.data();
        QCOMPARE(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(passphrase), random, sizeof random), 44);
        ::explicit_bzero(random, sizeof random);
        char16_t* wide = reinterpret_cast<char16_t*>(needles.data() + 64);
        for (int i = 0; i < 44; ++i)
            wide[i] = char16_t(passphrase[i]);
        const QUuid id = QUuid::createUuid();
        char* plaintext = needles.data() + 256;
        const QByteArray account = QStringLiteral("file.%1").arg(uuidText(id)).toLatin1();
        const int plaintextSize = std::snprintf(plaintext, 512, R"({"%s":"%.44s"})", account.constData(), passphrase);
        char* exported = needles.data() + 1024;
        const int exportedSize = std::snprintf(exported, 512, R"("%s": "%.44s")", account.constData(), passphrase);

        {
            // The search finds a copy where there is one.
            QString copy = QString::fromLatin1(passphrase, 44);
            QCOMPARE(occurrencesInMemory(reinterpret_cast<const char*>(wide), 88, {&needles, &buffer}, buffer), 1);
            ::explicit_bzero(copy.data(), size_t(copy.size()) * sizeof(QChar));
        }
        {
            QString secret = QString::fromLatin1(passphrase, 44);
            OmbrelKeychain::saveSecret(secret, QString::fromLatin1(account));
            ::explicit_bzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
        }
        const QString folder = TestEnvironment::root() + QStringLiteral("/items");
        QVERIFY(SealingTest::writeFile(folder + QStringLiteral("/notes.txt"), "notes"));
        ProtectedFileItem item;
        item.id = id;
        const ProtectedFileItem sealed =
            awaitTask(FileLockerService::lockInPlace(QUrl::fromLocalFile(folder + QStringLiteral("/notes.txt")), item));
        awaitTask(FileLockerService::unlockInPlace(sealed));
        QCOMPARE(SealingTest::readFile(folder + QStringLiteral("/notes.txt")), QByteArray("notes"));
        // The worker pool's tasks let go of what they held (their copy of the passphrase among it) once they end.
        QThreadPool::globalInstance()->waitForDone(10000);

        // The backup through the settings screen: saved, then exported again and the save dialog cancelled.
        const QString backup = folder + QStringLiteral("/backup.qkkey");
        {
            VaultStore store;
            store.setProtectQuietkeepControls(false);
            SettingsView view(store);
            view.show();
            for (const bool save : {true, false}) {
                view.findChild<QAbstractButton*>(QStringLiteral("exportButton"))->click();
                QFileDialog* dialog = nullptr;
                QTRY_VERIFY((dialog = view.findChild<QFileDialog*>(QStringLiteral("exportDialog"))));
                if (save) {
                    dialog->selectFile(backup);
                    static_cast<QDialog*>(dialog)->accept();
                } else {
                    static_cast<QDialog*>(dialog)->reject();
                }
                QTRY_VERIFY(!view.findChild<QFileDialog*>(QStringLiteral("exportDialog")));
            }
        }
        {
            // Read back into the search's own mapping, so the check leaves no copy of its own.
            const int fd = ::open(QFile::encodeName(backup).constData(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = fd >= 0 ? ::read(fd, buffer.data(), buffer.size()) : -1;
            if (fd >= 0)
                ::close(fd);
            QVERIFY(got > 0 && memmem(buffer.data(), size_t(got), exported, size_t(exportedSize)));
            ::explicit_bzero(buffer.data(), buffer.size());
        }

        QCOMPARE(occurrencesInMemory(reinterpret_cast<const char*>(wide), 88, {&needles, &buffer}, buffer), 0);
        QCOMPARE(occurrencesInMemory(plaintext, size_t(plaintextSize), {&needles, &buffer}, buffer), 0);
        QCOMPARE(occurrencesInMemory(exported, size_t(exportedSize), {&needles, &buffer}, buffer), 0);
        QCOMPARE(occurrencesInMemory(passphrase, 44, {&needles, &buffer}, buffer), 0);
    }
};

QK_TEST_MAIN(SecretMemoryTest)
#include "tst_secret_memory.moc"
