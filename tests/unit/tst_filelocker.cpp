// Sealing and unsealing in place with real files, folders, the secret store and the real archivers.
#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "sealing/SealedContainer.h"
#include "sealing/SealingFiles.h"
#include "secrets/OmbrelKeychain.h"
#include "support/SealingTestSupport.h"
#include "support/TestMain.h"

#include <QProcess>

#include <fcntl.h>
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
        ::chmod(QFile::encodeName(path("report.pdf")).constData(), 0600);
        const ProtectedFileItem item = seal("report.pdf");
        QCOMPARE(QFileInfo(item.lockedPath).size(), 53 + 12 + data.size() + 16);
        QCOMPARE(plaintextOf(item), data);
        unseal(item);
        QCOMPARE(readFile(path("report.pdf")), data);
        // A new file: the mode comes from the umask, not from the sealed file.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(modeOf(path("report.pdf")), mode_t(0666 & ~mask));
    }

    void sealsAFolderAsATarArchive() {
        makeFolder("Photos");
        const auto tree = treeOf(path("Photos"));
        const ProtectedFileItem item = seal("Photos");
        QVERIFY(item.isDirectory);
        QVERIFY(!QFileInfo::exists(path("Photos")));
        QCOMPARE(readFile(item.lockedPath).mid(4, 1), QByteArray("\x03"));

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
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(modeOf(path("Loose")), mode_t(0777 & ~mask));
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
