// The window-close sweep against real components: items sealed and opened again in place, real gocryptfs vaults, real
// processes holding files open as lsof sees them, and the file manager's windows from a dbusmock
// org.freedesktop.FileManager1 on the session bus of tests/harness/triggers-session.sh.
#include "guard/WindowCloseChecks.h"
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "support/GuardTriggerTestSupport.h"
#include "support/SessionBusTestSupport.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

using namespace SessionBusTest;
using GuardTest::eventLines;
using GuardTest::FileHolder;
using GuardTest::isSealed;

namespace {
const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString windowsProperty = QStringLiteral("OpenWindowsWithLocations");
} // namespace

class GuardSweepTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BusService> m_fileManager;
    std::unique_ptr<VaultStore> m_store;
    AppGuardService* m_guard = nullptr;
    QString m_items;
    Timestamp m_now{800000000};

    VaultStore& store() { return *m_store; }
    QString itemPath(const QString& name) const { return QDir(m_items).filePath(name); }

    void sweep() { awaitTask(AppGuardServiceTestAccess::sweep(*m_guard)); }

    // The folders the file manager's windows show, one window each.
    void showInFileManager(const QStringList& folders) {
        QMap<QString, QStringList> windows;
        for (const QString& folder : folders)
            windows.insert(QStringLiteral("/window/") + QString::number(windows.size()),
                           {QUrl::fromLocalFile(folder).toString()});
        const QDBusMessage set =
            callOn(QStringLiteral("session"), fileManager, fileManagerPath,
                   QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                   {fileManager, windowsProperty, QVariant::fromValue(QDBusVariant(QVariant::fromValue(windows)))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
    }

    // A plain file "Notes.txt" or a folder "Album" (with "Album/2024/photo.jpg"), opened now.
    ProtectedFileItem openItem(bool folder, const QString& name = QString()) {
        const QString path =
            itemPath(name.isEmpty() ? (folder ? QStringLiteral("Album") : QStringLiteral("Notes.txt")) : name);
        if (folder) {
            QDir().mkpath(path + QStringLiteral("/2024"));
            VaultTest::writeFile(path + QStringLiteral("/2024/photo.jpg"), "pixels");
        } else {
            VaultTest::writeFile(path, "notes");
        }
        return GuardTest::openedItem(store(), path);
    }

    EncryptedVault mountVault(const QString& name) {
        awaitTask(store().createVault(name, 1, {}));
        for (const EncryptedVault& vault : store().vaults())
            if (vault.name == name)
                return vault;
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = GuardTest::missingHarness(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (!QFile::exists(WindowCloseChecks::defaultLister().executable))
            QSKIP("lsof is not installed");
        qDBusRegisterMetaType<QMap<QString, QStringList>>();
        m_fileManager =
            BusService::mock(QStringLiteral("session"), fileManager, {fileManager, fileManagerPath, fileManager});
        QVERIFY(m_fileManager->waitUntilOwned());
        const QDBusMessage added = callOn(
            QStringLiteral("session"), fileManager, fileManagerPath, mockInterface, QStringLiteral("AddProperty"),
            {fileManager, windowsProperty,
             QVariant::fromValue(QDBusVariant(QVariant::fromValue(QMap<QString, QStringList>())))});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        UrlOpener::setHandlerForTesting([](const QUrl&) {});
        Clock::setSourceForTesting([this] { return m_now; });
        const QString scratch = QDir(TestEnvironment::root()).filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(scratch));
        qputenv("TMPDIR", QFile::encodeName(scratch));
    }

    void cleanupTestCase() {
        Clock::setSourceForTesting(nullptr);
        m_fileManager.reset();
    }

    void init() {
        TestEnvironment::freshDataHome();
        // Resolved, as lsof reports paths.
        m_items = QFileInfo(TestEnvironment::root()).canonicalFilePath() + QStringLiteral("/items-") +
                  uuidText(QUuid::createUuid());
        QVERIFY(QDir().mkpath(m_items));
        showInFileManager({});
        m_store = std::make_unique<VaultStore>();
        m_guard = &AppGuardServiceTestAccess::guardOf(store());
        AppGuardServiceTestAccess::stopTimers(*m_guard);
    }

    void cleanup() {
        m_store.reset();
        VaultTest::unmountVolumesBelow(TestEnvironment::root());
    }

    // One candidate, judged by one sweep; one that stays is relocked by the next sweep once the reason is gone.
    void oneCandidate_data() {
        QTest::addColumn<QString>("candidate"); // "file", "folder" or "vault"
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("relocked");
        QTest::newRow("file nobody holds") << "file"
                                           << "unused" << true;
        QTest::newRow("file held open") << "file"
                                        << "held" << false;
        QTest::newRow("file opened 3 s ago") << "file"
                                             << "in grace" << false;
        QTest::newRow("file opened before the start") << "file"
                                                      << "no unlock time" << true;
        QTest::newRow("file, relock on window close off") << "file"
                                                          << "setting off" << false;
        QTest::newRow("file, guard paused") << "file"
                                            << "guard paused" << true;
        QTest::newRow("folder nobody holds") << "folder"
                                             << "unused" << true;
        QTest::newRow("folder with a file held open") << "folder"
                                                      << "held" << false;
        QTest::newRow("folder held only by a thumbnailer") << "folder"
                                                           << "held by ignored" << true;
        QTest::newRow("folder shown in the file manager") << "folder"
                                                          << "shown" << false;
        QTest::newRow("folder's subfolder shown") << "folder"
                                                  << "subfolder shown" << false;
        QTest::newRow("folder's parent shown") << "folder"
                                               << "parent shown" << true;
        QTest::newRow("vault nobody uses") << "vault"
                                           << "unused" << true;
        QTest::newRow("vault with a file held open") << "vault"
                                                     << "held" << false;
        QTest::newRow("vault shown in the file manager") << "vault"
                                                         << "shown" << false;
        QTest::newRow("vault mounted 3 s ago") << "vault"
                                               << "in grace" << false;
        QTest::newRow("vault found mounted at the start") << "vault"
                                                          << "no unlock time" << true;
    }

    void oneCandidate() {
        QFETCH(QString, candidate);
        QFETCH(QString, condition);
        QFETCH(bool, relocked);

        const bool isVault = candidate == QLatin1String("vault");
        ProtectedFileItem item;
        EncryptedVault vault;
        QString path; // the item's path or the vault's mount point
        if (isVault) {
            vault = mountVault(QStringLiteral("Trip"));
            path = store().mountedVaults().value(vault.id);
            QVERIFY(VaultTest::writeFile(path + QStringLiteral("/ticket.pdf"), "ticket"));
        } else {
            item = openItem(candidate == QLatin1String("folder"));
            QVERIFY(!item.isLocked);
            path = item.originalPath;
        }
        const QString heldFile = candidate == QLatin1String("file")     ? path
                                 : candidate == QLatin1String("folder") ? path + QStringLiteral("/2024/photo.jpg")
                                                                        : path + QStringLiteral("/ticket.pdf");

        std::unique_ptr<FileHolder> holder;
        m_now = m_now.addingSeconds(condition == QLatin1String("in grace") ? 3 : 10);
        if (condition == QLatin1String("held")) {
            holder = std::make_unique<FileHolder>(heldFile);
        } else if (condition == QLatin1String("held by ignored")) {
            const QString thumbnailer = QDir(m_items).filePath(QStringLiteral("tumblerd"));
            QVERIFY(QFile::link(QStringLiteral("/usr/bin/sleep"), thumbnailer));
            holder = std::make_unique<FileHolder>(heldFile, thumbnailer);
        } else if (condition == QLatin1String("no unlock time")) {
            m_now = m_now.addingSeconds(-10);
            store().setFileUnlockedAt({});
            store().setVaultUnlockedAt({});
        } else if (condition == QLatin1String("setting off")) {
            store().setRelockOnWindowClose(false);
        } else if (condition == QLatin1String("guard paused")) {
            store().setIsGuardActive(false);
        } else if (condition == QLatin1String("shown")) {
            showInFileManager({path});
        } else if (condition == QLatin1String("subfolder shown")) {
            showInFileManager({path + QStringLiteral("/2024")});
        } else if (condition == QLatin1String("parent shown")) {
            showInFileManager({m_items});
        }
        if (holder)
            QVERIFY(holder->isReady());

        const auto isRelocked = [&] {
            return isVault ? !store().mountedVaults().contains(vault.id) : isSealed(store(), item.id);
        };
        sweep();
        QVERIFY(!AppGuardServiceTestAccess::isSweeping(*m_guard));
        QCOMPARE(isRelocked(), relocked);
        QVERIFY2(!store().statusBanner(), qPrintable(store().statusBanner().value_or(QString())));
        if (relocked) {
            const QString expected = isVault ? QStringLiteral("vaultLocked|Trip|Encrypted & unmounted")
                                             : QStringLiteral("fileLocked|") + item.originalName;
            QVERIFY2(eventLines(store()).first().startsWith(expected), qPrintable(eventLines(store()).first()));
            if (isVault)
                QCOMPARE(VaultTest::readTree(vault.bundlePath).bytes.contains("ticket"), false);
            return;
        }

        // Once the reason is gone, the next sweep relocks.
        if (holder)
            holder->release();
        showInFileManager({});
        m_now = m_now.addingSeconds(10);
        store().setRelockOnWindowClose(true);
        sweep();
        QVERIFY(isRelocked());
    }

    // Two items and a vault nobody uses: two reseals, then one eject, each finished before the next.
    void filesBeforeVaultsOneAfterAnother() {
        const EncryptedVault vault = mountVault(QStringLiteral("Archive"));
        const ProtectedFileItem folder = openItem(true);
        const ProtectedFileItem file = openItem(false);
        m_now = m_now.addingSeconds(10);
        const qsizetype before = store().events().size();
        sweep();
        const QStringList lines = eventLines(store()).mid(0, store().events().size() - before);
        QCOMPARE(lines.size(), 3);
        // Newest first: the eject came last; the items in list order.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("vaultLocked|Archive|")), qPrintable(lines.join(u'\n')));
        QStringList itemsInList;
        for (const ProtectedFileItem& record : store().protectedFiles())
            itemsInList << QStringLiteral("fileLocked|") + record.originalName;
        QVERIFY(lines.at(2).startsWith(itemsInList.at(0)));
        QVERIFY(lines.at(1).startsWith(itemsInList.at(1)));
        QVERIFY(isSealed(store(), folder.id));
        QVERIFY(isSealed(store(), file.id));
        QVERIFY(!store().mountedVaults().contains(vault.id));
    }

    // A sweep asked for while one runs returns at once and does nothing.
    void oneSweepAtATime() {
        const ProtectedFileItem item = openItem(true);
        m_now = m_now.addingSeconds(10);
        QCoro::Task<> running = AppGuardServiceTestAccess::sweep(*m_guard);
        QVERIFY(!running.isReady());
        QVERIFY(AppGuardServiceTestAccess::isSweeping(*m_guard));
        QCoro::Task<> second = AppGuardServiceTestAccess::sweep(*m_guard);
        QVERIFY(second.isReady());
        awaitTask(std::move(running));
        QVERIFY(!AppGuardServiceTestAccess::isSweeping(*m_guard));
        QVERIFY(isSealed(store(), item.id));
        QCOMPARE(eventLines(store(), AuditEvent::Kind::fileLocked).size(), 2); // the first seal and this reseal

        // With nothing open the sweep looks at nothing and never starts.
        QCoro::Task<> idle = AppGuardServiceTestAccess::sweep(*m_guard);
        QVERIFY(idle.isReady());
        QVERIFY(!AppGuardServiceTestAccess::isSweeping(*m_guard));
    }

    // The user ejects a vault while the sweep waits for the lister on an item: no second eject, no failure.
    void aVaultEjectedMeanwhileIsSkipped() {
        const EncryptedVault vault = mountVault(QStringLiteral("Moved"));
        const ProtectedFileItem item = openItem(false);
        FileHolder holder(item.originalPath);
        QVERIFY(holder.isReady());
        m_now = m_now.addingSeconds(10);
        QCoro::Task<> running = AppGuardServiceTestAccess::sweep(*m_guard);
        awaitTask(store().lockVault(vault));
        QVERIFY(!store().mountedVaults().contains(vault.id));
        awaitTask(std::move(running));
        QCOMPARE(eventLines(store(), AuditEvent::Kind::vaultLocked).size(), 1);
        QCOMPARE(store().statusBanner(), std::nullopt);
        QVERIFY(!findItem(item.id)->isLocked);
    }

    // A volume busy for a moment only (another program looking at it as the eject comes) is ejected plainly once
    // it is free, not by force.
    void aVolumeBusyForAMomentIsEjectedPlainly() {
        const EncryptedVault vault = mountVault(QStringLiteral("Brief"));
        const QString note = store().mountedVaults().value(vault.id) + QStringLiteral("/note.txt");
        QVERIFY(VaultTest::writeFile(note, "note"));
        FileHolder holder(note);
        QVERIFY(holder.isReady());
        // The holder lets go as soon as the first run of the disk-image tool (the refused eject) has ended.
        bool toolSeen = false;
        bool released = false;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (diskImageToolRunning()) {
                toolSeen = true;
            } else if (toolSeen && !released) {
                released = true;
                holder.release();
            }
        });
        watch.start();
        awaitTask(store().lockVault(vault));
        watch.stop();
        QVERIFY(released);
        QVERIFY(!store().mountedVaults().contains(vault.id));
        const QStringList locked = eventLines(store(), AuditEvent::Kind::vaultLocked);
        QCOMPARE(locked.size(), 1);
        QVERIFY2(locked.first().startsWith(QStringLiteral("vaultLocked|Brief|Encrypted & unmounted")),
                 qPrintable(locked.first()));
    }

private:
    const ProtectedFileItem* findItem(const QUuid& id) { return GuardTest::findItem(store(), id); }

    // Whether a child of this process runs the disk-image tool.
    static bool diskImageToolRunning() {
        const QString self = QString::number(::getpid());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (command) state parent ..."; the command is cut to 15 characters.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (close > 0 && rest.size() > 1 && rest.at(1) == self.toLatin1() &&
                line.mid(line.indexOf('(') + 1).startsWith("quietkeep-disk"))
                return true;
        }
        return false;
    }
};

QK_VAULT_TEST_MAIN(GuardSweepTest)
#include "tst_guard_sweep.moc"
