// Sealed items in the store, with real files and archivers, the real secret store and the login password
// answered through real PAM (run under tests/harness/pam-env.sh; no fingerprint reader).
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "sealing/FileLockerService.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/SealingTestSupport.h"
#include "support/TestMain.h"

#include <memory>

using namespace SealingTest;

namespace {

QString accountOf(const QUuid& id) {
    return QStringLiteral("file.") + uuidText(id);
}

const QString cancelled = QStringLiteral("Authentication cancelled.");

} // namespace

class VaultStoreFilesTest : public QObject {
    Q_OBJECT

    QString m_root;
    std::unique_ptr<VaultStore> m_store;
    QList<QUrl> m_opened;
    Timestamp m_now{700000000};

    QString path(const QString& name) const { return QDir(m_root).filePath(name); }
    VaultStore& store() { return *m_store; }

    ProtectedFileItem protect(const QString& name, const QByteArray& content = "content") {
        writeFile(path(name), content);
        awaitTask(store().protectFileOrFolder(QUrl::fromLocalFile(path(name))));
        return store().protectedFiles().value(0);
    }

    void unlockWithPassword(const ProtectedFileItem& item) {
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().unlockProtectedFile(item));
        QCOMPARE(AuthTestSupport::queuedActions(), 0);
    }

    ProtectedFileItem record(int index = 0) { return store().protectedFiles().value(index); }

    QStringList eventDetails() {
        QStringList details;
        for (const AuditEvent& event : store().events())
            details << event.targetName + QStringLiteral(": ") + event.detail;
        return details;
    }

    // Starts a store on a fresh data folder (or on the current one, to read back what was saved).
    void startStore(bool freshData = true) {
        m_store.reset();
        if (freshData)
            TestEnvironment::freshDataHome();
        m_store = std::make_unique<VaultStore>();
    }

private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        const QString scratch = QDir(TestEnvironment::root()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(scratch);
        qputenv("TMPDIR", QFile::encodeName(scratch));
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened << url; });
        Clock::setSourceForTesting([this] { return m_now; });
    }

    void init() {
        m_root = QDir(TestEnvironment::root()).filePath(QStringLiteral("items-") + uuidText(QUuid::createUuid()));
        QVERIFY(QDir().mkpath(m_root));
        m_opened.clear();
        startStore();
    }

    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QVERIFY(store().busyFileIDs().isEmpty());
        m_store.reset();
    }

    void sealUnsealAndResealRecordEverything() {
        store().setStatusBanner(QStringLiteral("an earlier failure"));
        const ProtectedFileItem item = protect("Report.pdf");
        QCOMPARE(store().protectedFiles().size(), 1);
        QVERIFY(item.isLocked);
        QCOMPARE(item.lockedPath, path("Report.pdf.qkeep"));
        QCOMPARE(store().statusBanner(), std::nullopt);
        QCOMPARE(eventDetails(), QStringList{QStringLiteral("Report.pdf: Sealed in-place (AES-256-GCM)")});
        QCOMPARE(store().events().first().kind, AuditEvent::Kind::fileLocked);

        store().setStatusBanner(QStringLiteral("an earlier failure"));
        m_now = Timestamp{700000100};
        unlockWithPassword(item);
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock Report.pdf"));
        QVERIFY(!record().isLocked);
        QCOMPARE(readFile(path("Report.pdf")), QByteArray("content"));
        QCOMPARE(store().fileUnlockedAt().value(item.id), Timestamp{700000100});
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path("Report.pdf"))});
        QCOMPARE(eventDetails().first(), QStringLiteral("Report.pdf: Unlocked in file manager"));
        QCOMPARE(store().events().first().kind, AuditEvent::Kind::fileUnlocked);
        QCOMPARE(store().statusBanner(), std::nullopt);

        // What was saved is what a restart reads.
        startStore(false);
        QCOMPARE(store().protectedFiles().size(), 1);
        QVERIFY(!record().isLocked);
        QVERIFY(store().fileUnlockedAt().isEmpty());

        awaitTask(store().relockProtectedFile(record()));
        QVERIFY(record().isLocked);
        QCOMPARE(record().id, item.id);
        QCOMPARE(record().createdAt, item.createdAt);
        QVERIFY(!QFileInfo::exists(path("Report.pdf")));
        QVERIFY(QFileInfo::exists(item.lockedPath));
        QVERIFY(!store().fileUnlockedAt().contains(item.id));
        QCOMPARE(eventDetails().first(), QStringLiteral("Report.pdf: Re-encrypted in-place"));
    }

    void failuresGoToTheBanner() {
        awaitTask(store().protectFileOrFolder(QUrl::fromLocalFile(path("missing"))));
        QCOMPARE(store().statusBanner(), QStringLiteral("Item not found at ") + path("missing"));
        QVERIFY(store().protectedFiles().isEmpty());
        QVERIFY(store().events().isEmpty());

        const ProtectedFileItem item = protect("a.txt");
        OmbrelKeychain::deleteSecret(accountOf(item.id));
        unlockWithPassword(item);
        QCOMPARE(store().statusBanner(), QStringLiteral("Encryption key missing from keyring."));
        QVERIFY(record().isLocked);
        QVERIFY(m_opened.isEmpty());
    }

    void cancelledAuthenticationKeepsTheItemSealed() {
        const ProtectedFileItem item = protect("a.txt");
        AuthTestSupport::cancelNextAuthDialog();
        awaitTask(store().unlockProtectedFile(item));
        QCOMPARE(store().statusBanner(), cancelled);
        QVERIFY(record().isLocked);
        QVERIFY(QFileInfo::exists(item.lockedPath));
        QVERIFY(!QFileInfo::exists(path("a.txt")));
        QVERIFY(m_opened.isEmpty());
    }

    // Password fallback: allowed by the setting or where no PIN is set; never the PIN itself.
    void withoutFallbackAndWithAPinOnlyAFingerprintCounts() {
        const ProtectedFileItem item = protect("a.txt");
        store().setAllowMacPasswordFallback(false);
        PINManager::setPIN(QStringLiteral("1234"));
        awaitTask(store().unlockProtectedFile(item));
        QCOMPARE(store().statusBanner(), QStringLiteral("No fingerprint reader is available."));
        QVERIFY(record().isLocked);

        PINManager::clearPIN();
        unlockWithPassword(item);
        QVERIFY(!record().isLocked);
    }

    void secondRequestWhileBusyReturnsAtOnce() {
        const ProtectedFileItem item = protect("a.txt");
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QCoro::Task<> first = store().unlockProtectedFile(item);
        QVERIFY(store().busyFileIDs().contains(item.id));
        QCoro::Task<> second = store().unlockProtectedFile(item);
        QVERIFY(second.isReady());
        QCoro::Task<> removal = store().removeProtectedFileRecord(record());
        awaitTask(std::move(first));
        awaitTask(std::move(removal));
        QCOMPARE(store().statusBanner(), std::nullopt);
        QVERIFY(!record().isLocked);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(OmbrelKeychain::readSecret(accountOf(item.id))); // the removal found it busy and did nothing

        // Unsealing an opened item and resealing a sealed one (as the copy handed in says) do nothing.
        awaitTask(store().unlockProtectedFile(record()));
        ProtectedFileItem stale = record();
        stale.isLocked = true;
        awaitTask(store().relockProtectedFile(stale));
        QVERIFY(!record().isLocked);
        QCOMPARE(store().events().size(), 2);
    }

    void relockAllSealsEveryOpenedItemInTurn() {
        const ProtectedFileItem a = protect("a.txt");
        const ProtectedFileItem b = protect("b.txt");
        const ProtectedFileItem c = protect("c.txt");
        unlockWithPassword(a);
        unlockWithPassword(c);
        unlockWithPassword(b);
        // c is being sealed by another operation: relockAllFiles skips it.
        store().setBusyFileIDs({c.id});
        awaitTask(store().relockAllFiles());
        store().setBusyFileIDs({});
        for (const ProtectedFileItem& item : store().protectedFiles())
            QCOMPARE(item.isLocked, item.id != c.id);
        QCOMPARE(store().statusBanner(), std::nullopt);
        QCOMPARE(eventDetails().mid(0, 2), (QStringList{QStringLiteral("a.txt: Re-encrypted in-place"),
                                                        QStringLiteral("b.txt: Re-encrypted in-place")}));
        QVERIFY(QFileInfo::exists(path("c.txt")));
    }

    void removingAnOpenedItemForgetsItsKeyAndRecord() {
        const ProtectedFileItem item = protect("keep.txt");
        unlockWithPassword(item);
        const qsizetype events = store().events().size();
        awaitTask(store().removeProtectedFileRecord(record()));
        QVERIFY(store().protectedFiles().isEmpty());
        QVERIFY(!OmbrelKeychain::readSecret(accountOf(item.id)));
        QCOMPARE(readFile(path("keep.txt")), QByteArray("content"));
        QCOMPARE(store().events().size(), events);
    }

    void removingASealedItemUnsealsItFirst() {
        const ProtectedFileItem item = protect("sealed.txt");
        AuthTestSupport::cancelNextAuthDialog();
        awaitTask(store().removeProtectedFileRecord(item));
        QCOMPARE(store().statusBanner(), cancelled);
        QCOMPARE(store().protectedFiles().size(), 1);
        QVERIFY(QFileInfo::exists(item.lockedPath));
        QVERIFY(OmbrelKeychain::readSecret(accountOf(item.id)));

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().removeProtectedFileRecord(item));
        QVERIFY(store().protectedFiles().isEmpty());
        QVERIFY(!OmbrelKeychain::readSecret(accountOf(item.id)));
        QCOMPARE(readFile(path("sealed.txt")), QByteArray("content"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path("sealed.txt"))});
    }

    void openingAKnownContainerUnsealsIt() {
        const ProtectedFileItem item = protect("Known.txt");
        QVERIFY(QFile::copy(item.lockedPath, path("Copy of Known.txt.qkeep")));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(path("Known.txt.qkeep"))));
        QVERIFY(!record().isLocked);
        QCOMPARE(readFile(path("Known.txt")), QByteArray("content"));

        // Once it is opened, neither its own container's place nor a copy of the container changes anything:
        // the record keeps pointing at the plain item, and the banner says where it is open. No prompt appears
        // (the queued cancel stays unused).
        const ProtectedFileItem opened = record();
        AuthTestSupport::cancelNextAuthDialog();
        for (const char* name : {"Known.txt.qkeep", "Copy of Known.txt.qkeep"}) {
            store().setStatusBanner(std::nullopt);
            awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(path(name))));
            QCOMPARE(record(), opened);
            QCOMPARE(store().statusBanner(),
                     QStringLiteral("Known.txt is already unlocked at %1.").arg(path("Known.txt")));
        }
        QCOMPARE(AuthTestSupport::queuedActions(), 1);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(QFileInfo::exists(path("Copy of Known.txt.qkeep")));
    }

    void renamedContainerFollowsItsNewName_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("restoredName");
        QTest::newRow("renamed") << "Q3.pdf.qkeep"
                                 << "Q3.pdf";
        QTest::newRow("capital extension") << "Q3.pdf.QKEEP"
                                           << "Q3.pdf";
        QTest::newRow("moved into a folder") << "sub/Report.pdf.qkeep"
                                             << "sub/Report.pdf";
    }
    void renamedContainerFollowsItsNewName() {
        QFETCH(QString, newName);
        QFETCH(QString, restoredName);
        const ProtectedFileItem item = protect("Report.pdf");
        QDir().mkpath(path("sub"));
        QVERIFY(QFile::rename(item.lockedPath, path(newName)));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(path(newName))));
        QCOMPARE(store().protectedFiles().size(), 1);
        QCOMPARE(record().id, item.id);
        QCOMPARE(record().originalName, QFileInfo(restoredName).fileName());
        QCOMPARE(record().originalPath, path(restoredName));
        QCOMPARE(record().lockedPath, path(newName));
        QVERIFY(!record().isLocked);
        QCOMPARE(readFile(path(restoredName)), QByteArray("content"));
        QVERIFY(!QFileInfo::exists(path(newName)));
    }

    void renamedFolderContainerRestoresUnderItsNewName() {
        QDir().mkpath(path("Photos/2024"));
        writeFile(path("Photos/2024/a.jpg"), "jpeg");
        awaitTask(store().protectFileOrFolder(QUrl::fromLocalFile(path("Photos"))));
        QVERIFY(record().isDirectory);
        QVERIFY(QFile::rename(path("Photos.qkeep"), path("Trip.qkeep")));
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(path("Trip.qkeep"))));
        QCOMPARE(readFile(path("Trip/2024/a.jpg")), QByteArray("jpeg"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path("Trip"))});
        awaitTask(store().relockProtectedFile(record()));
        QVERIFY(record().isLocked);
        QCOMPARE(record().lockedPath, path("Trip.qkeep"));
    }

    void foreignContainerWithAnImportedKeyIsAdopted() {
        // Sealed on another computer: its own store and secret store; the recovery backup carries the key.
        const ProtectedFileItem elsewhere = protect("Taxes.xlsx", "numbers");
        const QByteArray backup = OmbrelKeychain::exportRecoveryKeys();
        startStore();
        const ProtectedFileItem mine = protect("mine.txt");

        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(elsewhere.lockedPath)));
        QCOMPARE(store().statusBanner(),
                 QStringLiteral("Key for Taxes.xlsx.qkeep not found. Import your .qkkey Recovery Backup in Settings."));
        QCOMPARE(store().protectedFiles().size(), 1);

        QVERIFY(OmbrelKeychain::importRecoveryKeys(backup) >= 1);
        m_now = Timestamp{700000500};
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(elsewhere.lockedPath)));
        QCOMPARE(store().protectedFiles().size(), 2);
        const ProtectedFileItem adopted = record(0);
        QCOMPARE(adopted.id, elsewhere.id);
        QCOMPARE(adopted.originalName, QStringLiteral("Taxes.xlsx"));
        QCOMPARE(adopted.originalPath, path("Taxes.xlsx"));
        QCOMPARE(adopted.lockedPath, elsewhere.lockedPath);
        QCOMPARE(adopted.createdAt, Timestamp{700000500});
        QVERIFY(!adopted.isLocked);
        QCOMPARE(record(1).id, mine.id);
        QCOMPARE(readFile(path("Taxes.xlsx")), QByteArray("numbers"));
        QCOMPARE(store().statusBanner(), std::nullopt);
    }

    // Quietkeep's own data is never sealed, however it is reached: refused before anything is read, the item and
    // the keystore unchanged, no key made, and the items sealed before still open.
    void quietkeepsOwnDataIsNeverSealed_data() {
        QTest::addColumn<QString>("item");   // "@data": the data folder, "@home": XDG_DATA_HOME, "@runtime": the
                                             // runtime folder, "@runtimedir": XDG_RUNTIME_DIR, "@root": the home of
                                             // this run, "@link": this case's link to XDG_DATA_HOME
        QTest::addColumn<QString>("banner"); // "%1": the item's path
        const QString keys = QStringLiteral("Quietkeep keeps its keys in this folder, so it cannot be sealed.");
        QTest::newRow("the keystore") << "@data/.keystore.enc" << keys;
        QTest::newRow("the state file's folder") << "@data" << keys;
        QTest::newRow("a folder above it") << "@home" << keys;
        QTest::newRow("the home folder") << "@root" << keys;
        QTest::newRow("through a link") << "@link/Ombrelian/Quietkeep" << keys;
        QTest::newRow("the runtime folder") << "@runtime" << keys;
        QTest::newRow("the folder above the runtime folder") << "@runtimedir" << keys;
        QTest::newRow("a file in the runtime folder")
            << "@runtime/notes.txt"
            << "Items in Quietkeep's runtime folder, where vaults are mounted, cannot be sealed: %1";
    }
    void quietkeepsOwnDataIsNeverSealed() {
        QFETCH(QString, item);
        QFETCH(QString, banner);
        const ProtectedFileItem first = protect("first.txt", "sealed before");
        const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QVERIFY(QDir().mkpath(runtime + QStringLiteral("/Quietkeep")));
        writeFile(runtime + QStringLiteral("/Quietkeep/notes.txt"), "runtime");
        QVERIFY(QFile::link(qEnvironmentVariable("XDG_DATA_HOME"), path("link")));
        item.replace(QStringLiteral("@data"),
                     qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Ombrelian/Quietkeep"))
            .replace(QStringLiteral("@home"), qEnvironmentVariable("XDG_DATA_HOME"))
            .replace(QStringLiteral("@runtimedir"), runtime)
            .replace(QStringLiteral("@runtime"), runtime + QStringLiteral("/Quietkeep"))
            .replace(QStringLiteral("@root"), TestEnvironment::root())
            .replace(QStringLiteral("@link"), path("link"));
        const QString keystore = OmbrelKeychain::keystorePath();
        const QByteArray keys = readFile(keystore);
        QVERIFY(!keys.isEmpty());
        const auto contentOf = [](const QString& at) {
            return QFileInfo(at).isDir() ? treeOf(at) : QMap<QString, QByteArray>{{at, readFile(at)}};
        };
        const auto tree = contentOf(item);
        const QList<AuditEvent> events = store().events();

        awaitTask(store().protectFileOrFolder(QUrl::fromLocalFile(item)));
        QCOMPARE(store().statusBanner(), banner.arg(item));
        QCOMPARE(contentOf(item), tree);
        QVERIFY(!QFileInfo::exists(item + QStringLiteral(".qkeep")));
        QCOMPARE(readFile(keystore), keys);
        QCOMPARE(store().protectedFiles(), QList<ProtectedFileItem>{first});
        QCOMPARE(store().events().size(), events.size());
        unlockWithPassword(first);
        QCOMPARE(readFile(path("first.txt")), QByteArray("sealed before"));
    }

    void unknownContainers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("legacy") << QByteArray("QKP1\x01" + QByteArray(60, 'x'));
        QTest::newRow("not a container") << QByteArray("hello");
    }
    void unknownContainers() {
        QFETCH(QByteArray, bytes);
        writeFile(path("Old.doc.qkeep"), bytes);
        awaitTask(store().handleOpenQkeepURL(QUrl::fromLocalFile(path("Old.doc.qkeep"))));
        QCOMPARE(store().statusBanner(), QStringLiteral("Unknown .qkeep file: Old.doc.qkeep."));
        QVERIFY(store().protectedFiles().isEmpty());
    }
};

QK_TEST_MAIN(VaultStoreFilesTest)
#include "tst_vaultstore_files.moc"
