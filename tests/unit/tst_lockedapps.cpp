// Locked apps, the installed-application scan over desktop entries, and unlock windows under a clock the test
// drives. (Hiding and quitting running applications is shown against a real X server in tst_lockedapps_x11.)
#include "store/VaultStore.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

#include <limits>

namespace {

void writeEntry(const QString& folder, const QString& file, const QString& body) {
    QDir().mkpath(folder);
    QFile out(QDir(folder).filePath(file));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(body.toUtf8());
}

QString entry(const QString& name, const QString& extra = {}) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name + QStringLiteral("\nExec=/bin/true\n") +
           extra;
}

InstalledAppInfo info(const QString& id, const QString& name) {
    return {id, name, QStringLiteral("/apps/") + id + QStringLiteral(".desktop")};
}

QByteArray stateFile() {
    QFile file(VaultStore::stateFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString editor = QStringLiteral("org.example.Editor");

} // namespace

class LockedAppsTest : public QObject {
    Q_OBJECT

    double m_now = 700000000.0;
    double m_step = 0; // added to the clock after every reading
    QString m_dataDirs;

    void setClock(double seconds, double step = 0) {
        m_now = seconds;
        m_step = step;
    }

    // A store whose settings are set without going through the file; locked apps given.
    static void prepare(VaultStore& store, bool lockOnAppSwitch, qint64 minutes) {
        store.setLockOnAppSwitch(lockOnAppSwitch);
        store.setGracePeriodMinutes(minutes);
        store.addLockedApp(info(editor, QStringLiteral("Editor")));
    }

private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        static int run = 0;
        m_dataDirs = TestEnvironment::root() + QStringLiteral("/dirs-") + QString::number(++run);
        qputenv("XDG_DATA_DIRS",
                QFile::encodeName(m_dataDirs + QStringLiteral("/first:") + m_dataDirs + QStringLiteral("/second")));
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "C");
        QGuiApplication::setDesktopFileName(QString());
        setClock(700000000.0);
        Clock::setSourceForTesting([this] {
            const Timestamp t{m_now};
            m_now += m_step;
            return t;
        });
    }

    void cleanup() { Clock::setSourceForTesting(nullptr); }

    // XDG folders in order of importance: the data home, then XDG_DATA_DIRS from first to last. The winning file
    // decides; NoDisplay, Hidden and a missing Exec drop it. Only the top level of each folder counts.
    void scanFollowsTheFolders() {
        const QString home = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        const QString first = m_dataDirs + QStringLiteral("/first/applications");
        const QString second = m_dataDirs + QStringLiteral("/second/applications");
        writeEntry(second, "org.example.Both.desktop", entry("Both (second)"));
        writeEntry(first, "org.example.Both.desktop", entry("Both (first)"));
        writeEntry(first, "org.example.Mine.desktop", entry("Mine (first)"));
        writeEntry(home, "org.example.Mine.desktop", entry("Mine (home)"));
        writeEntry(second, "org.example.Deleted.desktop", entry("Deleted"));
        writeEntry(home, "org.example.Deleted.desktop", entry("Deleted", "Hidden=true\n"));
        writeEntry(second, "org.example.NoDisplay.desktop", entry("NoDisplay", "NoDisplay=true\n"));
        writeEntry(second, "org.example.NoExec.desktop", "[Desktop Entry]\nName=NoExec\n");
        writeEntry(second, "org.example.ExecElsewhere.desktop",
                   "[Desktop Entry]\nName=Elsewhere\n[Desktop Action x]\nExec=/bin/true\n");
        writeEntry(second, ".org.example.Dot.desktop", entry("Dot"));
        writeEntry(second, "org.example.Text.txt", entry("Text"));
        writeEntry(second + "/sub", "org.example.Deep.desktop", entry("Deep"));
        writeEntry(second, "org.example.Unnamed.desktop", "[Desktop Entry]\nExec=unnamed\n");
        writeEntry(second, "org.example.Escaped.desktop", entry("a\\sb\\\\c"));
        writeEntry(second, "org.gnome.Nautilus.desktop", entry("Files"));
        writeEntry(second, "com.ombrelian.quietkeep.desktop", entry("Quietkeep"));
        writeEntry(home, "org.example.Self.desktop", entry("Self"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Self"));

        VaultStore store; // the initialiser scans once
        QStringList seen;
        for (const InstalledAppInfo& app : store.installedApps())
            seen << app.id + QLatin1Char('|') + app.name + QLatin1Char('|') + app.path;
        const QStringList expected{
            "org.example.Escaped|a b\\c|" + second + "/org.example.Escaped.desktop",
            "org.example.Both|Both (first)|" + first + "/org.example.Both.desktop",
            "org.example.Mine|Mine (home)|" + home + "/org.example.Mine.desktop",
            "org.example.Unnamed|org.example.Unnamed|" + second + "/org.example.Unnamed.desktop",
        };
        QCOMPARE(seen, expected);

        writeEntry(home, "org.example.Later.desktop", entry("Later"));
        QSignalSpy changed(&store, &VaultStore::installedAppsChanged);
        store.refreshInstalledApps();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.installedApps().size(), 5);
    }

    void scanTakesTheUsersLanguage_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("country and modifier") << "LANG"
                                              << "sr_RS.UTF-8@latin"
                                              << "sr_RS@latin";
        QTest::newRow("country") << "LANG"
                                 << "de_DE.UTF-8"
                                 << "de_DE";
        QTest::newRow("language only") << "LANG"
                                       << "de_AT.UTF-8"
                                       << "de";
        QTest::newRow("language with modifier") << "LANG"
                                                << "sr_ME@latin"
                                                << "sr@latin";
        QTest::newRow("LC_MESSAGES before LANG") << "LC_MESSAGES"
                                                 << "fr_FR.UTF-8"
                                                 << "fr";
        QTest::newRow("LC_ALL before all") << "LC_ALL"
                                           << "de_DE"
                                           << "de_DE";
        QTest::newRow("untranslated") << "LANG"
                                      << "it_IT.UTF-8"
                                      << "default";
        QTest::newRow("C") << "LANG"
                           << "C"
                           << "default";
    }
    void scanTakesTheUsersLanguage() {
        QFETCH(QString, variable);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        qputenv("LANG", "fr_FR.UTF-8");
        if (variable != QLatin1String("LANG"))
            qputenv("LANG", "de_AT.UTF-8");
        qputenv(variable.toLatin1(), locale.toUtf8());
        writeEntry(qEnvironmentVariable("XDG_DATA_HOME") + "/applications", "org.example.Tr.desktop",
                   "[Desktop Entry]\nExec=x\nName=default\nName[de]=de\nName[de_DE]=de_DE\nName[fr]=fr\n"
                   "Name[sr@latin]=sr@latin\nName[sr_RS@latin]=sr_RS@latin\nName[sr_RS]=sr_RS\n");
        VaultStore store;
        QCOMPARE(store.installedApps().size(), 1);
        QCOMPARE(store.installedApps().first().name, expected);
    }

    void namesSortWithoutRegardToCase() {
        VaultStore store;
        store.addLockedApp(info("c", "beta"));
        store.addLockedApp(info("a", "Alpha"));
        store.addLockedApp(info("d", "Beta"));
        store.addLockedApp(info("b", "alpha"));
        QStringList order;
        for (const LockedApp& app : store.lockedApps())
            order << app.id;
        // Equal names keep the order they were added in.
        QCOMPARE(order, (QStringList{"a", "b", "c", "d"}));
    }

    void addLockedApp() {
        VaultStore store;
        store.setStatusBanner(QStringLiteral("earlier"));
        store.addLockedApp(info(editor, QStringLiteral("Editor")));
        QCOMPARE(store.lockedApps().size(), 1);
        const LockedApp app = store.lockedApps().first();
        QCOMPARE(app.appPath, info(editor, "Editor").path);
        QVERIFY(app.isEnabled);
        QVERIFY(!app.fakeCrashEnabled);
        QCOMPARE(store.statusBanner(), std::optional<QString>("earlier"));
        QVERIFY(store.events().isEmpty());
        QVERIFY(stateFile().contains("\"lockedApps\":[{\"id\":\"org.example.Editor\""));

        // Already locked: nothing at all, not even a save.
        QFile::remove(VaultStore::stateFilePath());
        store.addLockedApp(info(editor, QStringLiteral("Other name")));
        QCOMPARE(store.lockedApps().size(), 1);
        QVERIFY(!QFile::exists(VaultStore::stateFilePath()));

        store.addLockedApp(info(QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Files")));
        QCOMPARE(store.statusBanner(), std::optional<QString>("Files is a protected system app and cannot be locked."));
        QCOMPARE(store.lockedApps().size(), 1);
    }

    void blacklistNamesTheDesktopsOwnApps() {
        const QSet<QString>& ids = VaultStore::systemBlacklist();
        for (const char* id : {"com.ombrelian.quietkeep", "org.gnome.Nautilus", "org.kde.dolphin", "org.gnome.Settings",
                               "org.gnome.Terminal", "xterm", "gnome-system-monitor", "xscreensaver",
                               "polkit-gnome-authentication-agent-1", "org.gnome.seahorse.Application"})
            QVERIFY2(ids.contains(QString::fromLatin1(id)), id);
        QVERIFY(!ids.contains(QStringLiteral("org.gnome.TextEditor")));
    }

    void toggleAndRemove() {
        VaultStore store;
        prepare(store, true, 0);
        store.markAppUnlocked(editor, "Editor");
        const LockedApp app = store.lockedApps().first();

        store.toggleApp(app); // pause: the unlock window stays
        QVERIFY(!store.lockedApps().first().isEnabled);
        QVERIFY(store.isAppCurrentlyUnlocked(editor));
        QVERIFY(stateFile().contains("\"isEnabled\":false"));

        store.toggleApp(app); // re-enabled apps start locked
        QVERIFY(store.lockedApps().first().isEnabled);
        QVERIFY(!store.isAppCurrentlyUnlocked(editor));

        store.toggleFakeCrash(app);
        QVERIFY(store.lockedApps().first().fakeCrashEnabled);
        QVERIFY(stateFile().contains("\"fakeCrashEnabled\":true"));

        QFile::remove(VaultStore::stateFilePath());
        const LockedApp unknown{"unknown", "U", "", true, false};
        store.toggleApp(unknown);
        store.toggleFakeCrash(unknown);
        QVERIFY(!QFile::exists(VaultStore::stateFilePath()));
        store.removeLockedApp(unknown); // saves all the same
        QVERIFY(QFile::exists(VaultStore::stateFilePath()));

        store.markAppUnlocked(editor, "Editor");
        store.removeLockedApp(app);
        QVERIFY(store.lockedApps().isEmpty());
        QVERIFY(store.unlockedApps().isEmpty());
    }

    // The detail of the unlock event and the status line follow the settings of the moment.
    void unlockWindowKinds_data() {
        QTest::addColumn<bool>("lockOnAppSwitch");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("until app switch") << true << qint64(5) << "Unlocked until app switch"
                                          << "Unlocked • locks on switch";
        QTest::newRow("until quit") << false << qint64(0) << "Unlocked until quit"
                                    << "Unlocked • until quit";
        QTest::newRow("until quit, negative") << false << qint64(-3) << "Unlocked until quit"
                                              << "Unlocked • until quit";
        QTest::newRow("away timer") << false << qint64(5) << "Unlocked (5m away timer)"
                                    << "Unlocked • active (5m away timer)";
    }
    void unlockWindowKinds() {
        QFETCH(bool, lockOnAppSwitch);
        QFETCH(qint64, minutes);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        VaultStore store;
        prepare(store, lockOnAppSwitch, minutes);
        QCOMPARE(store.remainingUnlockText(editor), std::nullopt);
        setClock(800000000.0);
        store.markAppUnlocked(editor, QStringLiteral("Editor"));
        QCOMPARE(store.nowTick(), Timestamp{800000000.0});
        QCOMPARE(store.events().size(), 1);
        QCOMPARE(store.events().first().kind, AuditEvent::Kind::appUnlocked);
        QCOMPARE(store.events().first().targetName, QStringLiteral("Editor"));
        QCOMPARE(store.events().first().detail, detail);
        QVERIFY(stateFile().contains(detail.toUtf8()));
        QCOMPARE(store.remainingUnlockText(editor), std::optional<QString>(text));

        // Deactivation sets a deadline only for the away timer.
        store.startAwayTimerIfConfigured(editor);
        QCOMPARE(store.awayRelockDeadline().isEmpty(), lockOnAppSwitch || minutes < 1);
    }

    void awayTimerCountsDown() {
        VaultStore store;
        prepare(store, false, 5);
        store.markAppUnlocked(editor, QStringLiteral("Editor"));

        // The deadline is read just before nowTick, so the count starts one moment below five minutes.
        setClock(900000000.0, 0.001);
        store.startAwayTimerIfConfigured(editor);
        QCOMPARE(store.remainingUnlockText(editor), std::optional<QString>("Unlocked • auto-locks in 4m 59s"));
        const Timestamp deadline = store.awayRelockDeadline().value(editor);
        QCOMPARE(deadline, Timestamp{900000300.0});

        setClock(900000000.0 + 300 - 245);
        store.expireElapsedAppUnlocks();
        QCOMPARE(store.remainingUnlockText(editor), std::optional<QString>("Unlocked • auto-locks in 4m 5s"));
        QVERIFY(store.isAppCurrentlyUnlocked(editor));

        // Back in front before the deadline: active again.
        store.cancelAwayTimer(editor);
        QCOMPARE(store.remainingUnlockText(editor), std::optional<QString>("Unlocked • active (5m away timer)"));
        QVERIFY(store.unlockedApps().contains(editor));

        // Away again; a nowTick that reaches the deadline already reads as locked.
        setClock(910000000.0);
        store.startAwayTimerIfConfigured(editor);
        store.setNowTick(Timestamp{910000300.0});
        QVERIFY(!store.isAppCurrentlyUnlocked(editor));
        QCOMPARE(store.remainingUnlockText(editor), std::nullopt);
        QVERIFY(store.hasAnyUnlockedItems()); // the tick has not removed it yet

        // The tick at the deadline closes the window and says so once.
        setClock(910000300.0);
        store.expireElapsedAppUnlocks();
        QVERIFY(!store.unlockedApps().contains(editor));
        QVERIFY(store.awayRelockDeadline().isEmpty());
        QCOMPARE(store.events().size(), 2);
        QCOMPARE(store.events().first().kind, AuditEvent::Kind::systemAutoLock);
        QCOMPARE(store.events().first().targetName, QStringLiteral("Editor"));
        QCOMPARE(store.events().first().detail, QStringLiteral("Away timer expired — auto-locked"));
        QCOMPARE(store.events().first().photoPath, std::nullopt);
        store.expireElapsedAppUnlocks();
        QCOMPARE(store.events().size(), 2);
        QVERIFY(!store.hasAnyUnlockedItems());
    }

    // With the guard paused, or for an app that is not an enabled locked app, the window closes silently.
    void elapsedTimerClosesSilently_data() {
        QTest::addColumn<bool>("guardActive");
        QTest::addColumn<bool>("appEnabled");
        QTest::newRow("guard paused") << false << true;
        QTest::newRow("app paused") << true << false;
    }
    void elapsedTimerClosesSilently() {
        QFETCH(bool, guardActive);
        QFETCH(bool, appEnabled);
        VaultStore store;
        prepare(store, false, 1);
        store.setIsGuardActive(guardActive);
        store.markAppUnlocked(editor, "Editor");
        if (!appEnabled)
            store.toggleApp(store.lockedApps().first());
        store.startAwayTimerIfConfigured(editor);
        setClock(m_now + 61);
        store.expireElapsedAppUnlocks();
        QVERIFY(store.unlockedApps().isEmpty());
        QCOMPARE(store.events().size(), 1); // only the unlock
    }

    void tickOnlyMovesTheClock() {
        VaultStore store;
        QSignalSpy tick(&store, &VaultStore::nowTickChanged);
        QSignalSpy events(&store, &VaultStore::eventsChanged);
        setClock(950000000.0);
        store.expireElapsedAppUnlocks();
        QCOMPARE(store.nowTick(), Timestamp{950000000.0});
        store.expireElapsedAppUnlocks();
        QCOMPARE(tick.count(), 1);
        QCOMPARE(events.count(), 0);
        QVERIFY(!QFile::exists(VaultStore::stateFilePath()));
    }

    void relocksCloseEveryWindow() {
        VaultStore store;
        prepare(store, false, 5);
        store.addLockedApp(info("org.example.Other", "Other"));
        store.markAppUnlocked(editor, "Editor");
        store.markAppUnlocked("org.example.Other", "Other");
        store.startAwayTimerIfConfigured(editor);
        const int eventsBefore = int(store.events().size());
        QFile::remove(VaultStore::stateFilePath());

        store.relockSingleApp(editor, false);
        QVERIFY(!store.isAppCurrentlyUnlocked(editor));
        QVERIFY(store.awayRelockDeadline().isEmpty());
        QVERIFY(store.isAppCurrentlyUnlocked("org.example.Other"));

        store.markAppUnlocked(editor, "Editor");
        QFile::remove(VaultStore::stateFilePath());
        store.lockAllApps(false);
        store.lockAllApps(true);
        QVERIFY(store.unlockedApps().isEmpty());
        QCOMPARE(int(store.events().size()), eventsBefore + 1);
        QVERIFY(!QFile::exists(VaultStore::stateFilePath())); // neither relock saves
    }

    void anythingOpen() {
        VaultStore store;
        QVERIFY(!store.hasAnyUnlockedItems());
        ProtectedFileItem item;
        item.id = QUuid::createUuid();
        item.isLocked = true;
        store.setProtectedFiles({item});
        QVERIFY(!store.hasAnyUnlockedItems());
        item.isLocked = false;
        store.setProtectedFiles({item});
        QVERIFY(store.hasAnyUnlockedItems());
        store.setProtectedFiles({});
        store.setMountedVaults({{QUuid::createUuid(), QStringLiteral("/mnt")}});
        QVERIFY(store.hasAnyUnlockedItems());
        store.setMountedVaults({});
        store.markAppUnlocked(editor, "Editor");
        QVERIFY(store.hasAnyUnlockedItems());
    }

    // Identifiers compare by canonical Unicode equality.
    void identifiersCompareCanonically() {
        const QString composed = QStringLiteral("org.example.Caf\u00e9");
        const QString decomposed = QStringLiteral("org.example.Cafe\u0301");
        VaultStore store;
        store.addLockedApp(info(composed, "Café"));
        store.addLockedApp(info(decomposed, "Café"));
        QCOMPARE(store.lockedApps().size(), 1);
        store.markAppUnlocked(decomposed, "Café");
        QVERIFY(store.isAppCurrentlyUnlocked(composed));
        store.relockSingleApp(composed, false);
        QVERIFY(!store.isAppCurrentlyUnlocked(decomposed));
    }

    // A setting too large for the arithmetic is held at the largest deadline that fits.
    void hugeGracePeriodIsClamped() {
        VaultStore store;
        prepare(store, false, std::numeric_limits<qint64>::max());
        store.markAppUnlocked(editor, "Editor");
        store.startAwayTimerIfConfigured(editor);
        const std::optional<QString> text = store.remainingUnlockText(editor);
        QVERIFY(text);
        QVERIFY2(text->startsWith(QStringLiteral("Unlocked • auto-locks in ")), qPrintable(*text));
        QVERIFY(!text->mid(25).contains(QLatin1Char('-')));
        setClock(m_now + 1e12);
        store.expireElapsedAppUnlocks();
        QVERIFY(store.isAppCurrentlyUnlocked(editor));
    }
};

QK_TEST_MAIN(LockedAppsTest)
#include "tst_lockedapps.moc"
