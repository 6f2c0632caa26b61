// Sealing and unsealing in place with real files, folders, the secret store and the real archivers.
#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "sealing/SealedContainer.h"
#include "sealing/SealingFiles.h"
#include "secrets/OmbrelKeychain.h"
#include "support/SealingTestSupport.h"
#include "support/TestMain.h"

#include "store/VaultStore.h"
#include "support/FileSizeLimit.h"

#include <QProcess>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SealingTest;
using SealingFiles::UniqueFd;

namespace {

QString accountOf(const QUuid& id) {
    return QStringLiteral("file.") + uuidText(id);
}

mode_t modeOf(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A tar archive (ustar) of empty files with the given member names, written by hand so the names can be ones
// that the archiver refuses.
QByteArray tarOfEmptyFiles(const QStringList& names) {
    QByteArray archive;
    for (const QString& name : names) {
        QByteArray header(512, '\0');
        const QByteArray encoded = name.toUtf8();
        std::memcpy(header.data(), encoded.constData(), size_t(qMin<qsizetype>(encoded.size(), 100)));
        std::memcpy(header.data() + 100, "0000644", 8);
        std::memcpy(header.data() + 108, "0000000", 8);
        std::memcpy(header.data() + 116, "0000000", 8);
        std::memcpy(header.data() + 124, "00000000000", 12);
        std::memcpy(header.data() + 136, "00000000000", 12);
        header[156] = '0';
        std::memcpy(header.data() + 257, "ustar", 6);
        std::memcpy(header.data() + 263, "00", 2);
        std::memset(header.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (char c : header)
            sum += uchar(c);
        std::snprintf(header.data() + 148, 8, "%06o", sum);
        archive += header;
    }
    return archive + QByteArray(1024, '\0');
}

// Runs `action` on a thread of its own the moment `name` in `folder` sees the inotify `event` (IN_OPEN,
// IN_CLOSE_NOWRITE): what another program does while an operation is in the middle of its work.
class OnFileEvent {
public:
    OnFileEvent(const QString& folder, const QString& name, uint32_t event, std::function<void()> action)
        : m_name(QFile::encodeName(name)), m_action(std::move(action)) {
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), event);
        m_thread = std::thread([this] { watch(); });
    }
    ~OnFileEvent() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_inotify);
        ::close(m_stop);
    }
    bool fired() const { return m_fired; }

private:
    void watch() {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (!m_fired && ::poll(fds, 2, 30000) > 0 && !(fds[1].revents & POLLIN)) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            for (ssize_t at = 0; got > 0 && at < got && !m_fired;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name) {
                    m_action();
                    m_fired = true;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    QByteArray m_name;
    std::function<void()> m_action;
    int m_inotify = -1;
    int m_stop = -1;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};

// Bytes that take the cipher a while, so that another program's change lands in the middle of the work.
QByteArray largeContent(char fill) {
    return QByteArray(48 << 20, fill);
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class FileLockerTest : public QObject {
    Q_OBJECT

    QString m_root;    // this case's folder of items
    QString m_scratch; // the temporary folder of this test program
    QString path(const QString& name) const { return QDir(m_root).filePath(name); }

    ProtectedFileItem seal(const QString& name, std::optional<ProtectedFileItem> existing = std::nullopt) {
        return awaitTask(FileLockerService::lockInPlace(QUrl::fromLocalFile(path(name)), std::move(existing)));
    }
    QUrl unseal(const ProtectedFileItem& item) { return awaitTask(FileLockerService::unlockInPlace(item)); }

    // A record for a container made here from `plaintext`, with its passphrase in the secret store.
    ProtectedFileItem containerOf(const QByteArray& plaintext, std::uint8_t kind, const QString& name) {
        ProtectedFileItem item;
        item.id = QUuid::createUuid();
        item.originalName = name;
        item.originalPath = path(name);
        item.lockedPath = path(name + QStringLiteral(".qkeep"));
        item.isDirectory = kind == 2 || kind == 3;
        const QString passphrase = SealedContainer::makePassphrase();
        OmbrelKeychain::saveSecret(passphrase, accountOf(item.id));
        writeFile(path(QStringLiteral("plaintext")), plaintext);
        UniqueFd in(::open(QFile::encodeName(path(QStringLiteral("plaintext"))).constData(), O_RDONLY));
        UniqueFd out(::open(QFile::encodeName(item.lockedPath).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        SealedContainer::seal(in.get(), out.get(), kind, item.id, passphrase);
        QFile::remove(path(QStringLiteral("plaintext")));
        return item;
    }

    QByteArray plaintextOf(const ProtectedFileItem& item) {
        UniqueFd in(::open(QFile::encodeName(item.lockedPath).constData(), O_RDONLY));
        const QString out = QDir(m_scratch).filePath(QStringLiteral("inspect"));
        UniqueFd fd(::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        SealedContainer::open(in.get(), fd.get(), *OmbrelKeychain::readSecret(accountOf(item.id)));
        const QByteArray bytes = readFile(out);
        QFile::remove(out);
        return bytes;
    }

    void makeFolder(const QString& name) {
        QDir().mkpath(path(name + QStringLiteral("/sub/deeper")));
        QDir().mkpath(path(name + QStringLiteral("/empty")));
        writeFile(path(name + QStringLiteral("/a.txt")), "alpha\n");
        writeFile(path(name + QStringLiteral("/.hidden")), "hidden");
        writeFile(path(name + QStringLiteral("/sub/deeper/b.bin")), QByteArray(300000, '\x7f'));
        QFile::link(QStringLiteral("sub/deeper/b.bin"), path(name + QStringLiteral("/link")));
    }

    // Nothing the operations use for a while may be left: no scratch archive, no hidden file or folder.
    void expectNoLeftovers() {
        QCOMPARE(QDir(m_scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QStringList hidden =
            QDir(m_root).entryList({QStringLiteral(".qkeep-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(hidden, QStringList());
    }

private Q_SLOTS:
    void initTestCase() {
        m_scratch = QDir(TestEnvironment::root()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(m_scratch);
        qputenv("TMPDIR", QFile::encodeName(m_scratch));
        QCOMPARE(QDir::tempPath(), m_scratch);
    }

    void init() {
        TestEnvironment::freshDataHome();
        m_root = QDir(TestEnvironment::root()).filePath(QStringLiteral("items-") + uuidText(QUuid::createUuid()));
        QVERIFY(QDir().mkpath(m_root));
    }

    void cleanup() { expectNoLeftovers(); }

    void sealsAndRestoresAnEmptyFile() {
        writeFile(path("empty.txt"), QByteArray());
        const Timestamp before = Timestamp::now();
        const ProtectedFileItem item = seal("empty.txt");
        QCOMPARE(item.originalName, QStringLiteral("empty.txt"));
        QCOMPARE(item.originalPath, path("empty.txt"));
        QCOMPARE(item.lockedPath, path("empty.txt.qkeep"));
        QVERIFY(!item.isDirectory);
        QVERIFY(item.isLocked);
        QVERIFY(item.createdAt >= before && item.createdAt <= Timestamp::now());
        QVERIFY(!QFileInfo::exists(path("empty.txt")));
        QCOMPARE(QFileInfo(item.lockedPath).size(), 81);
        QCOMPARE(OmbrelKeychain::readSecret(accountOf(item.id)).value_or(QString()).size(), 44);

        QCOMPARE(unseal(item), QUrl::fromLocalFile(path("empty.txt")));
        QVERIFY(QFileInfo(path("empty.txt")).isFile());
        QCOMPARE(QFileInfo(path("empty.txt")).size(), 0);
        QVERIFY(!QFileInfo::exists(item.lockedPath));
        QVERIFY(OmbrelKeychain::readSecret(accountOf(item.id))); // kept for sealing again
    }

    void sealsAndRestoresAFileOfSeveralChunks() {
        QByteArray data(3 * (1 << 20) + 123, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char((i * 7919) >> 3);
        writeFile(path("report.pdf"), data);
        ::chmod(QFile::encodeName(path("report.pdf")).constData(), 0644);
        const mode_t mask = ::umask(022);
        const ProtectedFileItem item = seal("report.pdf");
        QCOMPARE(QFileInfo(item.lockedPath).size(), 53 + 12 + data.size() + 16);
        QCOMPARE(modeOf(item.lockedPath), mode_t(0600));
        QCOMPARE(plaintextOf(item), data);
        unseal(item);
        ::umask(mask);
        QCOMPARE(readFile(path("report.pdf")), data);
        // A new file, for the user alone whatever the sealed file's mode or the umask.
        QCOMPARE(modeOf(path("report.pdf")), mode_t(0600));
    }

    void sealsAFolderAsATarArchive() {
        makeFolder("Photos");
        ::chmod(QFile::encodeName(path("Photos")).constData(), 0755);
        const auto tree = treeOf(path("Photos"));
        const ProtectedFileItem item = seal("Photos");
        QVERIFY(item.isDirectory);
        QVERIFY(!QFileInfo::exists(path("Photos")));
        QCOMPARE(readFile(item.lockedPath).mid(4, 1), QByteArray("\x03"));
        QCOMPARE(modeOf(item.lockedPath), mode_t(0600));

        // The plaintext is an uncompressed tar archive whose top entry is the folder.
        const QString archive = path("listing.tar");
        writeFile(archive, plaintextOf(item));
        QCOMPARE(readFile(archive).mid(257, 5), QByteArray("ustar"));
        QProcess list;
        list.start(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-tf"), archive});
        QVERIFY(list.waitForFinished());
        const QStringList entries = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!entries.isEmpty());
        for (const QString& entry : entries)
            QVERIFY2(entry.startsWith(QStringLiteral("Photos/")), qPrintable(entry));
        QFile::remove(archive);

        QCOMPARE(unseal(item), QUrl::fromLocalFile(path("Photos")));
        QCOMPARE(treeOf(path("Photos")), tree);
        QCOMPARE(modeOf(path("Photos")), mode_t(0700)); // its top closes everything inside to others
        QVERIFY(!QFileInfo::exists(item.lockedPath));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Photos")});
    }

    void sealingAgainKeepsIdDateAndPassphrase() {
        writeFile(path("notes.txt"), "first");
        const ProtectedFileItem first = seal("notes.txt");
        const QString passphrase = *OmbrelKeychain::readSecret(accountOf(first.id));
        const QByteArray firstContainer = readFile(first.lockedPath);
        unseal(first);
        writeFile(path("notes.txt"), "first");
        const ProtectedFileItem second = seal("notes.txt", first);
        QCOMPARE(second.id, first.id);
        QCOMPARE(second.createdAt, first.createdAt);
        QCOMPARE(*OmbrelKeychain::readSecret(accountOf(first.id)), passphrase);
        const QByteArray secondContainer = readFile(second.lockedPath);
        QCOMPARE(secondContainer.left(21), firstContainer.left(21));
        QVERIFY(secondContainer != firstContainer);
        unseal(second);
        QCOMPARE(readFile(path("notes.txt")), QByteArray("first"));
    }

    void refusesItemsThatAreNotPlainFilesOrFolders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure");
        QTest::newRow("lower case") << "a.qkeep"
                                    << "Item is already locked.";
        QTest::newRow("capitals") << "b.QKEEP"
                                  << "Item is already locked.";
        QTest::newRow("first capital") << "c.Qkeep"
                                       << "Item is already locked.";
        QTest::newRow("missing") << "nothing-here"
                                 << "Item not found at %1";
        QTest::newRow("link") << "link"
                              << "Only files and folders can be locked, not links or special files: %1";
        QTest::newRow("dangling link") << "dangling"
                                       << "Only files and folders can be locked, not links or special files: %1";
        QTest::newRow("pipe") << "fifo"
                              << "Only files and folders can be locked, not links or special files: %1";
    }
    void refusesItemsThatAreNotPlainFilesOrFolders() {
        QFETCH(QString, name);
        QFETCH(QString, failure);
        for (const char* file : {"a.qkeep", "b.QKEEP", "target"})
            writeFile(path(file), "x");
        QDir().mkpath(path("c.Qkeep"));
        QFile::link(path("target"), path("link"));
        QFile::link(path("gone"), path("dangling"));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        const QStringList before = QDir(m_root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path(name)))),
                 failure.contains("%1") ? failure.arg(path(name)) : failure);
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
        QCOMPARE(readFile(path("target")), QByteArray("x"));
    }

    void sealingAContainerIsRefused() {
        writeFile(path("doc.txt"), "doc");
        const ProtectedFileItem item = seal("doc.txt");
        QCOMPARE(failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(item.lockedPath))),
                 QStringLiteral("Item is already locked."));
        unseal(item);
    }

    void nothingIsReplaced() {
        // Sealing: the container's place is taken.
        writeFile(path("taken.txt"), "plain");
        writeFile(path("taken.txt.qkeep"), "someone else's");
        QCOMPARE(failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("taken.txt")))),
                 QStringLiteral("Nothing was changed, because an item is already at ") + path("taken.txt.qkeep"));
        QCOMPARE(readFile(path("taken.txt")), QByteArray("plain"));
        QCOMPARE(readFile(path("taken.txt.qkeep")), QByteArray("someone else's"));

        // Unsealing a file and a folder: the destination is taken.
        writeFile(path("file.txt"), "mine");
        const ProtectedFileItem file = seal("file.txt");
        makeFolder("Folder");
        const ProtectedFileItem folder = seal("Folder");
        const QByteArray fileContainer = readFile(file.lockedPath);
        const QByteArray folderContainer = readFile(folder.lockedPath);
        writeFile(path("file.txt"), "new");
        QDir().mkpath(path("Folder"));
        writeFile(path("Folder/other.txt"), "other");
        for (const ProtectedFileItem& item : {file, folder})
            QCOMPARE(failureOf(FileLockerService::unlockInPlace(item)),
                     QStringLiteral("Nothing was changed, because an item is already at ") + item.originalPath);
        QCOMPARE(readFile(path("file.txt")), QByteArray("new"));
        QCOMPARE(treeOf(path("Folder")).keys(), QStringList{QStringLiteral("other.txt")});
        QCOMPARE(readFile(file.lockedPath), fileContainer);
        QCOMPARE(readFile(folder.lockedPath), folderContainer);
    }

    void missingKeyLeavesTheContainer() {
        writeFile(path("secret.txt"), "s");
        const ProtectedFileItem item = seal("secret.txt");
        OmbrelKeychain::deleteSecret(accountOf(item.id));
        QCOMPARE(failureOf(FileLockerService::unlockInPlace(item)),
                 QStringLiteral("Encryption key missing from keyring."));
        QVERIFY(QFileInfo::exists(item.lockedPath));
        QVERIFY(!QFileInfo::exists(item.originalPath));
    }

    void unsealingAMissingContainer() {
        ProtectedFileItem item;
        item.id = QUuid::createUuid();
        item.originalPath = path("gone.txt");
        item.lockedPath = path("gone.txt.qkeep");
        QCOMPARE(failureOf(FileLockerService::unlockInPlace(item)),
                 QStringLiteral("Item not found at ") + item.lockedPath);
    }

    void damagedContainersChangeNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        QTest::newRow("file, flipped byte") << 1 << "flip";
        QTest::newRow("file, truncated") << 1 << "truncate";
        QTest::newRow("folder, flipped byte") << 3 << "flip";
        QTest::newRow("folder, truncated") << 3 << "truncate";
        QTest::newRow("header only") << 1 << "header";
        QTest::newRow("no container") << 1 << "garbage";
    }
    void damagedContainersChangeNothing() {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        ProtectedFileItem item = containerOf(QByteArray(100000, 'p'), std::uint8_t(kind), QStringLiteral("item"));
        QByteArray bytes = readFile(item.lockedPath);
        if (damage == "flip")
            bytes[5000] = char(bytes[5000] ^ 0x20);
        else if (damage == "truncate")
            bytes.chop(7);
        else if (damage == "header")
            bytes.truncate(53);
        else
            bytes = "PK\x03\x04 this is no container";
        writeFile(item.lockedPath, bytes);
        const QString failure = failureOf(FileLockerService::unlockInPlace(item));
        if (damage == "flip" || damage == "truncate")
            QCOMPARE(failure, describe(AesGcmError::authenticationFailed));
        else
            QCOMPARE(failure, QStringLiteral("Not a valid .qkeep encrypted file."));
        QCOMPARE(readFile(item.lockedPath), bytes);
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("item.qkeep")});
    }

    void otherKindsRestoreAsFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("4") << 4;
        QTest::newRow("200") << 200;
    }
    void otherKindsRestoreAsFiles() {
        QFETCH(int, kind);
        const ProtectedFileItem item = containerOf("bytes", std::uint8_t(kind), QStringLiteral("odd.bin"));
        unseal(item);
        QCOMPARE(readFile(path("odd.bin")), QByteArray("bytes"));
    }

    void legacyZipFolderRestoresThroughBsdtar() {
        const QString source = path("zip-source");
        QDir().mkpath(source + QStringLiteral("/Album/sub"));
        QDir().mkpath(source + QStringLiteral("/__MACOSX/Album"));
        writeFile(source + QStringLiteral("/Album/sub/photo.jpg"), QByteArray(5000, 'j'));
        writeFile(source + QStringLiteral("/Album/readme"), "read me");
        writeFile(source + QStringLiteral("/__MACOSX/Album/._readme"), "resource fork");
        const QString zip = path("album.zip");
        QVERIFY(run(QStringLiteral("/usr/bin/bsdtar"),
                    {QStringLiteral("-c"), QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-f"), zip,
                     QStringLiteral("-C"), source, QStringLiteral("Album"), QStringLiteral("__MACOSX")}));
        const QByteArray zipBytes = readFile(zip);
        QFile::remove(zip);
        const auto tree = treeOf(source + QStringLiteral("/Album"));
        QVERIFY(QDir(source).removeRecursively());

        const ProtectedFileItem item = containerOf(zipBytes, 2, QStringLiteral("Album"));
        QCOMPARE(unseal(item), QUrl::fromLocalFile(path("Album")));
        QCOMPARE(treeOf(path("Album")), tree);
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Album")});
    }

    void archiveOfSeveralEntriesBecomesTheFolder() {
        const ProtectedFileItem item =
            containerOf(tarOfEmptyFiles({QStringLiteral("one"), QStringLiteral("two")}), 3, QStringLiteral("Loose"));
        unseal(item);
        QCOMPARE(treeOf(path("Loose")).keys(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(modeOf(path("Loose")), mode_t(0700));
    }

    void renamedFolderContainerRestoresUnderItsNewName() {
        makeFolder("Photos");
        const auto tree = treeOf(path("Photos"));
        ProtectedFileItem item = seal("Photos");
        QVERIFY(QFile::rename(item.lockedPath, path("Trip.qkeep")));
        item.lockedPath = path("Trip.qkeep");
        item.originalPath = path("Trip");
        item.originalName = QStringLiteral("Trip");
        QCOMPARE(unseal(item), QUrl::fromLocalFile(path("Trip")));
        QCOMPARE(treeOf(path("Trip")), tree);
        QVERIFY(!QFileInfo::exists(path("Photos")));
    }

    void failingArchiverReportsAllItsErrorOutput() {
        // Every member is refused with one line on standard error: far more than a pipe holds.
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("a/../member-%1").arg(i);
        const ProtectedFileItem item = containerOf(tarOfEmptyFiles(names), 3, QStringLiteral("Refused"));
        const QString failure = failureOf(FileLockerService::unlockInPlace(item));
        QVERIFY2(failure.startsWith(QStringLiteral("Folder archive failed: /usr/bin/tar: ")),
                 qPrintable(failure.left(200)));
        QVERIFY(failure.size() > 100000);
        QVERIFY(failure.contains(QStringLiteral("a/../member-0: Member name contains '..'\n")));
        QVERIFY(failure.contains(QStringLiteral("a/../member-2999: Member name contains '..'\n")));
        QVERIFY(QFileInfo::exists(item.lockedPath));
        QVERIFY(!QFileInfo::exists(item.originalPath));
    }

    void notAnArchive_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("tar") << 3;
        QTest::newRow("zip") << 2;
    }
    void notAnArchive() {
        QFETCH(int, kind);
        const ProtectedFileItem item = containerOf(QByteArray(4096, 'z'), std::uint8_t(kind), QStringLiteral("Bad"));
        const QString failure = failureOf(FileLockerService::unlockInPlace(item));
        QVERIFY2(failure.startsWith(QStringLiteral("Folder archive failed: ")) && failure.size() > 24,
                 qPrintable(failure));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Bad.qkeep")});
    }

    // An editor saves the file (a new file renamed over it) while it is being sealed: the new version stays where
    // it was, beside the container of the old one, and the failure says so.
    void aSaveDuringSealingIsKept() {
        writeFile(path("draft.txt"), largeContent('a'));
        ProtectedFileItem item;
        item.id = QUuid::createUuid();
        QString failure;
        {
            OnFileEvent editor(m_root, QStringLiteral("draft.txt"), IN_OPEN, [this] {
                writeFile(path("draft.txt.saving"), "the new version");
                ::rename(QFile::encodeName(path("draft.txt.saving")).constData(),
                         QFile::encodeName(path("draft.txt")).constData());
            });
            failure = failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("draft.txt")), item));
            QVERIFY(editor.fired());
        }
        QCOMPARE(failure, QStringLiteral("“%1” changed while it was being locked, so it was kept beside the new "
                                         "container “%2”. Nothing was lost.")
                              .arg(path("draft.txt"), path("draft.txt.qkeep")));
        QCOMPARE(readFile(path("draft.txt")), QByteArray("the new version"));
        item.lockedPath = path("draft.txt.qkeep");
        QCOMPARE(plaintextOf(item), largeContent('a'));
    }

    // A file in a folder is written to while the archiver reads it (its "file changed as we read it" fails the
    // sealing) or after it read it, before the folder is removed (the folder stays beside the container).
    void aWriteDuringArchivingIsKept_data() {
        QTest::addColumn<uint>("event");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("containerKept");
        QTest::newRow("while it is read") << uint(IN_ACCESS) << "file changed as we read it" << false;
        QTest::newRow("once it was read") << uint(IN_CLOSE_NOWRITE) << "changed while it was being locked" << true;
    }
    void aWriteDuringArchivingIsKept() {
        QFETCH(uint, event);
        QFETCH(QString, failure);
        QFETCH(bool, containerKept);
        writeFile(path("Album/big.bin"), largeContent('b'));
        writeFile(path("Album/small.txt"), "small");
        QString failed;
        {
            OnFileEvent writer(path("Album"), QStringLiteral("big.bin"), event, [this] {
                QFile file(path("Album/big.bin"));
                if (file.open(QIODevice::Append))
                    file.write("appended");
            });
            failed = failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("Album"))));
            QVERIFY(writer.fired());
        }
        QVERIFY2(failed.contains(failure), qPrintable(failed));
        QVERIFY(readFile(path("Album/big.bin")).endsWith("appended"));
        QCOMPARE(readFile(path("Album/small.txt")), QByteArray("small"));
        QCOMPARE(QFileInfo(path("Album.qkeep")).isFile(), containerKept);
    }

    // A folder above the item is swapped for a link to another folder while the item is sealed: nothing in the
    // other folder is touched, and the item stays beside its container where both were.
    void anAncestorSwappedForALinkMisleadsNothing() {
        writeFile(path("outer/inner/item.bin"), largeContent('c'));
        writeFile(path("decoy/inner/item.bin"), "someone else's");
        QString failure;
        {
            OnFileEvent swapper(path("outer/inner"), QStringLiteral("item.bin"), IN_OPEN, [this] {
                QFile::rename(path("outer"), path("outer-moved"));
                QFile::link(path("decoy"), path("outer"));
            });
            failure = failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("outer/inner/item.bin"))));
            QVERIFY(swapper.fired());
        }
        QVERIFY2(failure.contains(QStringLiteral("changed while it was being locked")), qPrintable(failure));
        QCOMPARE(readFile(path("decoy/inner/item.bin")), QByteArray("someone else's"));
        QCOMPARE(QDir(path("decoy/inner")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("item.bin")});
        QCOMPARE(readFile(path("outer-moved/inner/item.bin")).size(), largeContent('c').size());
        QVERIFY(QFileInfo(path("outer-moved/inner/item.bin.qkeep")).isFile());
    }

    // Folder names that read like archiver options are sealed and restored as names.
    void foldersNamedLikeOptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sibling"); // what the option would have reached
        QTest::newRow("--add-file=") << "--add-file=notes.txt"
                                     << "notes.txt";
        QTest::newRow("-C") << "-Cshared"
                            << "shared/file.txt";
        QTest::newRow("--remove-files") << "--remove-files"
                                        << "other.txt";
    }
    void foldersNamedLikeOptions() {
        QFETCH(QString, name);
        QFETCH(QString, sibling);
        makeFolder(name);
        writeFile(path(sibling), "sibling");
        const auto tree = treeOf(path(name));
        const ProtectedFileItem item = seal(name);
        QVERIFY(!QFileInfo::exists(path(name)));
        QCOMPARE(readFile(path(sibling)), QByteArray("sibling"));
        unseal(item);
        QCOMPARE(treeOf(path(name)), tree);
        QCOMPARE(readFile(path(sibling)), QByteArray("sibling"));
    }

    // Every local user can read a program's command line: the archiver gets the folder's name another way.
    void theFolderNameStaysOffTheArchiversCommandLine() {
        const QString name = QStringLiteral("Plans for ") + uuidText(QUuid::createUuid());
        writeFile(path(name + QStringLiteral("/big.bin")), largeContent('n'));
        QStringList commandLines; // of every archiver running when it opens the file
        {
            OnFileEvent reader(path(name), QStringLiteral("big.bin"), IN_OPEN, [&commandLines] {
                const QDir tasks(QStringLiteral("/proc/self/task"));
                for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    const QByteArray children = readFile(tasks.filePath(task + QStringLiteral("/children")));
                    for (const QByteArray& pid : children.simplified().split(' ')) {
                        const QString process = QStringLiteral("/proc/") + QString::fromLatin1(pid);
                        if (!pid.isEmpty() && readFile(process + QStringLiteral("/comm")) == "tar\n")
                            commandLines << QString::fromUtf8(
                                readFile(process + QStringLiteral("/cmdline")).replace('\0', ' '));
                    }
                }
            });
            seal(name);
            QVERIFY(reader.fired());
        }
        QCOMPARE(commandLines.size(), 1);
        QVERIFY2(!commandLines.first().contains(QLatin1String("Plans for")), qPrintable(commandLines.first()));
        QVERIFY(QFileInfo(path(name + QStringLiteral(".qkeep"))).isFile());
        QVERIFY(!QFileInfo::exists(path(name)));
    }

    // The plaintext never goes into a folder that someone else could reach into: one another user owns, or one
    // others may write without the sticky bit that keeps them off what is ours.
    void destinationFoldersOthersCanChange_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another user's") << "chown nobody" << true;
        QTest::newRow("anyone may write") << "chmod 0777" << true;
        QTest::newRow("a group with others may write") << "chgrp nogroup, chmod 0775" << true;
        QTest::newRow("anyone may write, sticky") << "chmod 1777" << false;
        QTest::newRow("own private group may write") << "chmod 0775" << false;
        QTest::newRow("others may read") << "chmod 0755" << false;
    }
    void destinationFoldersOthersCanChange() {
        QFETCH(QString, setUp);
        QFETCH(bool, refused);
        if ((setUp.contains("chown") || setUp.contains("chgrp")) && ::geteuid() != 0)
            QSKIP("handing a folder to another user needs the superuser");
        const group* own = ::getgrgid(::getegid());
        const passwd* user = ::getpwuid(::geteuid());
        if (setUp == QLatin1String("chmod 0775") && (!own || !user || qstrcmp(own->gr_name, user->pw_name) != 0))
            QSKIP("the user's group is not a group of its own");
        writeFile(path("shared/file.txt"), "plain");
        QDir().mkpath(path("shared/Folder"));
        writeFile(path("shared/Folder/inside.txt"), "inside");
        const ProtectedFileItem file = seal("shared/file.txt");
        const ProtectedFileItem folder = seal("shared/Folder");
        const QByteArray folderPath = QFile::encodeName(path("shared"));
        if (setUp.contains("chown nobody"))
            QCOMPARE(::chown(folderPath.constData(), 65534, 65534), 0);
        if (setUp.contains("chgrp nogroup"))
            QCOMPARE(::chown(folderPath.constData(), ::geteuid(), 65534), 0);
        const qsizetype mode = setUp.indexOf("chmod ");
        if (mode >= 0)
            QCOMPARE(::chmod(folderPath.constData(), mode_t(setUp.mid(mode + 6, 4).toUInt(nullptr, 8))), 0);
        for (const ProtectedFileItem& item : {file, folder}) {
            const QString failure = failureOf(FileLockerService::unlockInPlace(item));
            if (refused) {
                QCOMPARE(failure,
                         QStringLiteral("Nothing was unlocked, because another user owns or can change the folder ") +
                             path("shared"));
                QVERIFY(QFileInfo(item.lockedPath).isFile());
                QVERIFY(!QFileInfo::exists(item.originalPath));
            } else {
                QCOMPARE(failure, QStringLiteral("no failure"));
            }
        }
        if (refused)
            QCOMPARE(QDir(path("shared")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{QStringLiteral("file.txt.qkeep"), QStringLiteral("Folder.qkeep")}));
        else
            QCOMPARE(readFile(path("shared/Folder/inside.txt")), QByteArray("inside"));
        QCOMPARE(::chown(folderPath.constData(), ::geteuid(), ::getegid()), 0); // back to ours, for the clean-up
        ::chmod(folderPath.constData(), 0700);
    }

    // A folder above the destination is swapped for a link to someone else's folder while the container is
    // decrypted: the plaintext goes nowhere, and the container stays.
    void aSwappedDestinationGetsNothing() {
        writeFile(path("outer/inner/item.bin"), largeContent('d'));
        const ProtectedFileItem item = seal("outer/inner/item.bin");
        QDir().mkpath(path("theirs/inner"));
        QString failure;
        {
            OnFileEvent swapper(path("outer/inner"), QStringLiteral("item.bin.qkeep"), IN_OPEN, [this] {
                QFile::rename(path("outer"), path("outer-moved"));
                QFile::link(path("theirs"), path("outer"));
            });
            failure = failureOf(FileLockerService::unlockInPlace(item));
            QVERIFY(swapper.fired());
        }
        QCOMPARE(failure,
                 QStringLiteral("Nothing was unlocked, because this folder was moved or replaced meanwhile: ") +
                     path("outer/inner"));
        QCOMPARE(QDir(path("theirs/inner")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QDir(path("outer-moved/inner")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("item.bin.qkeep")});
    }

    // A folder's decrypted archive stays beside the destination: the temporary folder (here one that cannot hold
    // anything) is never used.
    void folderRestoresNeedNoTemporaryFolder() {
        makeFolder("Photos");
        const auto tree = treeOf(path("Photos"));
        const ProtectedFileItem item = seal("Photos");
        const QString unusable = QDir(m_scratch).filePath(QStringLiteral("not-a-folder"));
        writeFile(unusable, "a file");
        qputenv("TMPDIR", QFile::encodeName(unusable));
        const QString failure = failureOf(FileLockerService::unlockInPlace(item));
        qputenv("TMPDIR", QFile::encodeName(m_scratch));
        QFile::remove(unusable);
        QCOMPARE(failure, QStringLiteral("no failure"));
        QCOMPARE(treeOf(path("Photos")), tree);
    }

    // At the next start, what a restore cut off by a crash left beside its container goes, and the container of a
    // sealed item becomes private; a left-over folder whose container is gone stays, since it may be all there is.
    void aCutOffRestoreIsTidiedAtTheNextStart() {
        makeFolder("Photos");
        const ProtectedFileItem sealed = seal("Photos");
        ::chmod(QFile::encodeName(sealed.lockedPath).constData(), 0644);
        const QString leftover = path(".qkeep-restore-") + uuidText(sealed.id) + QStringLiteral("-1");
        writeFile(leftover + QStringLiteral("/Photos/a.txt"), "half unpacked");
        const QUuid goneId = QUuid::createUuid();
        const QString orphan = path(".qkeep-restore-") + uuidText(goneId) + QStringLiteral("-1");
        writeFile(orphan + QStringLiteral("/Gone/b.txt"), "only copy");
        ProtectedFileItem gone = sealed;
        gone.id = goneId;
        gone.originalPath = path("Gone");
        gone.lockedPath = path("Gone.qkeep");
        {
            VaultStore store;
            store.setProtectedFiles({sealed, gone});
            store.setGracePeriodMinutes(0); // saves the state
        }
        VaultStore store;
        QTRY_VERIFY(!QFileInfo::exists(leftover));
        QTRY_COMPARE(modeOf(sealed.lockedPath), mode_t(0600));
        QCOMPARE(readFile(orphan + QStringLiteral("/Gone/b.txt")), QByteArray("only copy"));
        QVERIFY(QDir(orphan).removeRecursively());
        unseal(sealed);
    }

    // A write that fails names what could not be written.
    void failedWritesNameTheirFile() {
        writeFile(path("big.bin"), QByteArray(200000, 'x'));
        makeFolder("Folder");
        const ProtectedFileItem folder = seal("Folder");
        FileSizeLimit limit(100000);
        QCOMPARE(failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("big.bin")))),
                 QStringLiteral("Could not write the container “%1”: File too large").arg(path("big.bin.qkeep")));
        QCOMPARE(readFile(path("big.bin")).size(), 200000);
        QCOMPARE(failureOf(FileLockerService::unlockInPlace(folder)),
                 QStringLiteral("Could not write the decrypted archive of “%1”: File too large").arg(path("Folder")));
        QVERIFY(QFileInfo(folder.lockedPath).isFile());
    }

    void unreadableFolderIsNotSealed() {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        makeFolder("Locked");
        ::chmod(QFile::encodeName(path("Locked/a.txt")).constData(), 0);
        const QString failure = failureOf(FileLockerService::lockInPlace(QUrl::fromLocalFile(path("Locked"))));
        QVERIFY2(failure.startsWith(QStringLiteral("Folder archive failed: ")), qPrintable(failure));
        QVERIFY(QFileInfo(path("Locked/sub")).isDir());
        QVERIFY(!QFileInfo::exists(path("Locked.qkeep")));
        ::chmod(QFile::encodeName(path("Locked/a.txt")).constData(), 0600);
    }
};

QK_TEST_MAIN(FileLockerTest)
#include "tst_filelocker.moc"
