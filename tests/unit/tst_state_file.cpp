// The store's state file: its exact form, the loading rules, the saving rule and what a bad file or a failed
// save leaves behind. Every case runs against a fresh data folder on disk.
#include "platform/ActivationPolicy.h"
#include "store/VaultStore.h"
#include "support/ConsoleCapture.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/style/AppTheme.h"
#include "vaults/FolderVaultService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

const char* const keyOrder[] = {"lockedApps",
                                "protectedFiles",
                                "vaults",
                                "events",
                                "isGuardActive",
                                "gracePeriodMinutes",
                                "lockOnAppSwitch",
                                "relockOnWindowClose",
                                "lockOnSleep",
                                "closeAppsOnSleep",
                                "lockOnScreenLock",
                                "idleAutoLockMinutes",
                                "useTouchID",
                                "allowMacPasswordFallback",
                                "captureIntruderPhotos",
                                "hasCompletedOnboarding",
                                "themeMode",
                                "protectQuietkeepControls",
                                "hideDockIcon"};

QString eventJson(int n) {
    return QStringLiteral(R"({"id":"%1","timestamp":%2,"kind":"fileLocked","targetName":"item %3","detail":"d"})")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        .arg(1000 + n)
        .arg(n);
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class StateFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }

    void firstRunStartsFromDefaultsAndFirstSaveCreatesTheFile() {
        VaultStore store;
        QVERIFY(store.showingOnboarding());
        QVERIFY(store.isGuardActive());
        QCOMPARE(store.themeMode(), AppThemeMode::dark);
        QVERIFY(ActivationPolicy::isAccessory());
        QVERIFY(!QFileInfo::exists(VaultStore::stateFilePath())); // loading saves nothing

        store.setGracePeriodMinutes(5);
        const QByteArray written = TestFiles::readFile(VaultStore::stateFilePath());
        QCOMPARE(written,
                 QByteArray(R"({"lockedApps":[],"protectedFiles":[],"vaults":[],"events":[],"isGuardActive":true,)"
                            R"("gracePeriodMinutes":5,"lockOnAppSwitch":true,"relockOnWindowClose":true,)"
                            R"("lockOnSleep":true,"closeAppsOnSleep":false,"lockOnScreenLock":true,)"
                            R"("idleAutoLockMinutes":0,"useTouchID":true,"allowMacPasswordFallback":true,)"
                            R"("captureIntruderPhotos":false,"hasCompletedOnboarding":false,"themeMode":"Dark",)"
                            R"("protectQuietkeepControls":true,"hideDockIcon":true})"));
    }

    void everyKeyIsOptionalAndTheNextSaveWritesAllNineteen() {
        TestFiles::writeOrFail(VaultStore::stateFilePath(), R"({"lockedApps":[],"themeMode":null,"unknown":{"x":1}})");
        VaultStore store;
        QCOMPARE(store.themeMode(), AppThemeMode::dark);
        QVERIFY(store.lockedApps().isEmpty());
        store.setUseTouchID(true);
        const auto saved =
            nlohmann::ordered_json::parse(TestFiles::readFile(VaultStore::stateFilePath()).toStdString());
        QCOMPARE(saved.size(), std::size(keyOrder));
        size_t i = 0;
        for (const auto& [key, value] : saved.items())
            QCOMPARE(QString::fromStdString(key), QString::fromLatin1(keyOrder[i++]));
        QVERIFY(!saved.contains("unknown"));
    }

    void aFullFileLoadsAndStaysUntouchedUntilTheFirstSave() {
        const QByteArray content =
            R"({ "hideDockIcon": false, "themeMode": "Light", "hasCompletedOnboarding": true,
                 "lockedApps": [ {"id":"org.gnome.TextEditor","name":"Text Editor","appPath":"/usr/share/applications/org.gnome.TextEditor.desktop","isEnabled":false},
                                 {"id":"b","name":"\u0042","appPath":"/b"} ],
                 "protectedFiles": [ {"id":"9F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6","originalName":"a","originalPath":"/a",
                                      "lockedPath":"/a.qkeep","isDirectory":true,"isLocked":false,"createdAt":5.5} ],
                 "vaults": [ {"id":"0F3C1E2A-1B2C-4D5E-8F90-A1B2C3D4E5F6","name":"V","bundlePath":"/v","maxSizeGB":2,"createdAt":7} ],
                 "gracePeriodMinutes": 3, "idleAutoLockMinutes": 10, "lockOnAppSwitch": false })";
        TestFiles::writeOrFail(VaultStore::stateFilePath(), content);
        VaultStore store;
        QVERIFY(!store.showingOnboarding());
        QCOMPARE(store.themeMode(), AppThemeMode::light);
        QVERIFY(!AppThemeModes::isDarkAppearance()); // the initialiser applied the loaded mode
        QVERIFY(!ActivationPolicy::isAccessory());
        QCOMPARE(store.lockedApps().size(), 2);
        QCOMPARE(store.lockedApps()[0].id, QStringLiteral("org.gnome.TextEditor")); // file order, not sorted
        QVERIFY(!store.lockedApps()[0].isEnabled);
        QCOMPARE(store.lockedApps()[1].name, QStringLiteral("B"));
        QCOMPARE(store.protectedFiles().value(0).createdAt.secondsSinceReferenceDate, 5.5);
        QCOMPARE(store.vaults().value(0).maxSizeGB, 2);
        QCOMPARE(store.gracePeriodMinutes(), 3);
        QCOMPARE(store.idleAutoLockMinutes(), 10);
        QVERIFY(!store.lockOnAppSwitch());
        QCOMPARE(TestFiles::readFile(VaultStore::stateFilePath()), content);
    }

    void anyWrongValueMakesTheWholeFileUnusable_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray app = R"({"id":"a","name":"A","appPath":"/a"})";
        QTest::newRow("themeMode lower case") << QByteArray(R"({"hideDockIcon":false,"themeMode":"dark"})");
        QTest::newRow("bool written as string") << QByteArray(R"({"hideDockIcon":false,"isGuardActive":"true"})");
        QTest::newRow("integer with fraction") << QByteArray(R"({"hideDockIcon":false,"gracePeriodMinutes":1.5})");
        QTest::newRow("element missing a key")
            << QByteArray(R"({"hideDockIcon":false,"lockedApps":[)" + app + R"(,{"id":"b","name":"B"}]})");
        QTest::newRow("list as object") << QByteArray(R"({"hideDockIcon":false,"vaults":{}})");
        QTest::newRow("top level array") << QByteArray(R"([{"hideDockIcon":false}])");
        QTest::newRow("invalid JSON") << QByteArray(R"({"hideDockIcon":false,)");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"hideDockIcon\":false,\"lockedApps\":[{\"id\":\"\xff\"}]}");
        QTest::newRow("number beyond a double") << QByteArray(R"({"hideDockIcon":false,"gracePeriodMinutes":1e400})");
    }
    void anyWrongValueMakesTheWholeFileUnusable() {
        QFETCH(QByteArray, content);
        TestFiles::writeOrFail(VaultStore::stateFilePath(), content);
        ConsoleCapture console;
        {
            VaultStore store;
            QVERIFY(store.hideDockIcon()); // the default, not the file's false
            QVERIFY(store.showingOnboarding());
            QVERIFY(store.lockedApps().isEmpty());
            QCOMPARE(TestFiles::readFile(VaultStore::stateFilePath()), content); // nothing written at start
            QVERIFY(console.text().isEmpty());                                   // and nothing said

            // The first save keeps the unreadable file under a new name, names it, then writes the new state.
            store.setLockOnSleep(false);
        }
        const QStringList kept = QDir(QFileInfo(VaultStore::stateFilePath()).absolutePath())
                                     .entryList({QStringLiteral("state.json.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QFileInfo(VaultStore::stateFilePath()).absolutePath() + "/" + kept.first();
        QCOMPARE(TestFiles::readFile(keptPath), content);
        QVERIFY(console.text().contains(keptPath.toUtf8()));
        VaultStore reloaded;
        QVERIFY(!reloaded.lockOnSleep());
    }

    // What stands at the state file's path but cannot be opened or read is kept aside like a file that does not
    // decode, never written over; nothing at start waits on it.
    void aStateFileThatCannotBeReadIsKeptAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no permission") << "no permission";
        QTest::newRow("an I/O error") << "I/O error";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a dangling link") << "dangling link";
    }
    void aStateFileThatCannotBeReadIsKeptAside() {
        QFETCH(QString, kind);
        const QString path = VaultStore::stateFilePath();
        const QString data = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(data));
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("no permission")) {
            if (::geteuid() == 0)
                QSKIP("the superuser reads every file");
            TestFiles::writeOrFail(path, R"({"hideDockIcon":false})");
            QVERIFY(::chmod(native.constData(), 0) == 0);
        } else if (kind == QLatin1String("I/O error")) {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path)); // reading its first page fails
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else {
            QVERIFY(QFile::link(data + QStringLiteral("/gone.json"), path));
        }
        struct stat before {};
        QCOMPARE(::lstat(native.constData(), &before), 0);
        {
            VaultStore store;
            QVERIFY(store.showingOnboarding());
            store.setLockOnSleep(false);
            QVERIFY(!store.statusBanner());
        }
        const QStringList kept =
            QDir(data).entryList({QStringLiteral("state.json.unreadable-*")}, QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), 1);
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(data + QLatin1Char('/') + kept.first()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // the very same entry, moved
        VaultStore reloaded;
        QVERIFY(!reloaded.lockOnSleep()); // and the new state written in its place
    }

    // An unreadable state file that cannot be moved aside either is not written over, and the banner says so.
    void anUnreadableStateFileThatCannotBeMovedIsNotWrittenOver() {
        const QString path = VaultStore::stateFilePath();
        const QByteArray content = R"({"themeMode":"dark"})";
        TestFiles::writeOrFail(path, content);
        const auto chattr = [&path](const char* flag) {
            return QProcess::execute(QStringLiteral("/usr/bin/chattr"), {QString::fromLatin1(flag), path}) == 0;
        };
        if (!chattr("+i"))
            QSKIP("needs a file system and rights that make a file immutable (chattr +i)");
        const auto mutableAgain = qScopeGuard([&] { chattr("-i"); });
        ConsoleCapture console;
        VaultStore store;
        store.setLockOnSleep(false);
        QVERIFY(store.statusBanner());
        QVERIFY2(store.statusBanner()->contains(path) && store.statusBanner()->contains(QStringLiteral("not saved")),
                 qPrintable(*store.statusBanner()));
        QVERIFY(console.text().startsWith("VaultStore save error: "));
        QCOMPARE(TestFiles::readFile(path), content);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("state.json")});
    }

    void anEmptyFileIsLikeNoFile() {
        TestFiles::writeOrFail(VaultStore::stateFilePath(), "");
        VaultStore store;
        QVERIFY(store.showingOnboarding());
        store.setCloseAppsOnSleep(true);
        QCOMPARE(QDir(QFileInfo(VaultStore::stateFilePath()).absolutePath()).entryList(QDir::Files).size(), 1);
    }

    void settingsSaveOnEveryAssignmentButSignalOnlyOnChange() {
        VaultStore store;
        QSignalSpy changed(&store, &VaultStore::useTouchIDChanged);
        store.setUseTouchID(true);
        QVERIFY(QFileInfo::exists(VaultStore::stateFilePath()));
        QCOMPARE(changed.count(), 0);
        QFile::remove(VaultStore::stateFilePath());
        store.setUseTouchID(true);
        QVERIFY(QFileInfo::exists(VaultStore::stateFilePath()));
        QCOMPARE(changed.count(), 0);
        store.setUseTouchID(false);
        QCOMPARE(changed.count(), 1);

        QSignalSpy events(&store, &VaultStore::eventsChanged);
        store.clearEvents();
        store.clearEvents();
        QCOMPARE(events.count(), 2); // events publish on every assignment
    }

    void settingEffectsRunBeforeTheSave() {
        VaultStore store;
        store.setHideDockIcon(false);
        QVERIFY(!ActivationPolicy::isAccessory());
        store.setHideDockIcon(true);
        QVERIFY(ActivationPolicy::isAccessory());

        store.setThemeMode(AppThemeMode::light);
        QVERIFY(!AppThemeModes::isDarkAppearance());
        const QByteArray before = TestFiles::readFile(VaultStore::stateFilePath());
        ConsoleCapture console;
        {
            FileSizeLimit limit(400); // below the state file's size, above the console line's
            store.setThemeMode(AppThemeMode::dark);
        }
        QVERIFY(AppThemeModes::isDarkAppearance()); // applied although the write failed
        QVERIFY(console.text().startsWith("VaultStore save error: "));
        QCOMPARE(TestFiles::readFile(VaultStore::stateFilePath()), before); // the old file is intact
        QCOMPARE(QDir(QFileInfo(VaultStore::stateFilePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("state.json")}); // and no temporary file is left
        QCOMPARE(store.themeMode(), AppThemeMode::dark);     // memory keeps the new value
        store.setLockOnSleep(true);                          // the next save writes everything again
        QVERIFY(TestFiles::readFile(VaultStore::stateFilePath()).contains(R"("themeMode":"Dark")"));
    }

    void theTrailKeepsTheNewestHundred() {
        QStringList events;
        for (int i = 0; i < 150; ++i)
            events << eventJson(i);
        TestFiles::writeOrFail(VaultStore::stateFilePath(), "{\"events\":[" + events.join(',').toUtf8() + "]}");
        VaultStore store;
        QCOMPARE(store.events().size(), 150); // loading does not trim
        QCOMPARE(store.events().first().targetName, QStringLiteral("item 0"));

        store.logEvent(AuditEvent::Kind::vaultLocked, QStringLiteral("V"), QStringLiteral("Ejected"));
        QCOMPARE(store.events().size(), 100);
        QCOMPARE(store.events().first().kind, AuditEvent::Kind::vaultLocked);
        QCOMPARE(store.events().first().targetName, QStringLiteral("V"));
        QVERIFY(!store.events().first().photoPath);
        QCOMPARE(store.events().last().targetName, QStringLiteral("item 98"));

        VaultStore reloaded;
        QCOMPARE(reloaded.events().size(), 100);
        QCOMPARE(reloaded.events().first().id, store.events().first().id);

        reloaded.clearEvents();
        QVERIFY(TestFiles::readFile(VaultStore::stateFilePath()).contains(R"("events":[])"));
    }

    void aMissingDataFolderIsCreatedByTheFirstSave() {
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY(QDir(dataHome).removeRecursively());
        VaultStore store;
        store.logEvent(AuditEvent::Kind::appDenied, QStringLiteral("App"), QStringLiteral("Wrong PIN"),
                       QStringLiteral("/p/intruder.jpg"));
        const QByteArray saved = TestFiles::readFile(VaultStore::stateFilePath());
        QVERIFY(saved.contains(
            R"("kind":"appDenied","targetName":"App","detail":"Wrong PIN","photoPath":"/p/intruder.jpg")"));
    }

    // The program's folders are the user's alone and its files readable by the user alone: as it makes them, and
    // from the start on when an older version left them open to others.
    void theProgramsFilesArePrivate() {
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        const QString data = QFileInfo(VaultStore::stateFilePath()).path();
        {
            VaultStore store;
            store.setGracePeriodMinutes(1);
            FolderVaultService::ensureVaultsDirectory();
        }
        QCOMPARE(modeOf(VaultStore::stateFilePath()), mode_t(0600));
        for (const QString& folder : {data, QFileInfo(data).path(), FolderVaultService::vaultsDirectory()})
            QCOMPARE(modeOf(folder), mode_t(0700));

        const QString intruders = data + QStringLiteral("/Intruders");
        QVERIFY(QDir().mkpath(intruders));
        TestFiles::writeOrFail(data + QStringLiteral("/.keystore.enc"), "sealed");
        for (const QString& folder : {dataHome, data, intruders, FolderVaultService::vaultsDirectory()})
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        for (const QString& file : {VaultStore::stateFilePath(), data + QStringLiteral("/.keystore.enc")})
            QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6644)));
        const VaultStore store;
        QCOMPARE(modeOf(VaultStore::stateFilePath()), mode_t(0600));
        QCOMPARE(modeOf(data + QStringLiteral("/.keystore.enc")), mode_t(0600));
        for (const QString& folder : {data, intruders, FolderVaultService::vaultsDirectory()})
            QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(dataHome), mode_t(0755)); // only what the program made is changed
    }
};

QK_TEST_MAIN(StateFileTest)
#include "tst_state_file.moc"
