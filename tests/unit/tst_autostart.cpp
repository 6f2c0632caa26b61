// The login item: the XDG autostart entry in a private XDG_CONFIG_HOME, through the store's switch.
#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "store/VaultStore.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

class AutostartTest : public QObject {
    Q_OBJECT

    QString m_config;

private Q_SLOTS:
    void init() {
        static int run = 0;
        m_config = TestEnvironment::root() + QStringLiteral("/config-") + QString::number(++run);
        QDir().mkpath(m_config);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        TestEnvironment::freshDataHome();
    }

    void switchWritesAndRemovesTheEntry() {
        const QString path = m_config + QStringLiteral("/autostart/com.ombrelian.quietkeep.desktop");
        QCOMPARE(Autostart::entryPath(), path);
        QVERIFY(!Autostart::isEnabled());

        VaultStore store;
        store.setStatusBanner(QStringLiteral("left by an earlier operation"));
        store.setLaunchAtLogin(true);
        QCOMPARE(store.statusBanner(), std::nullopt);
        QVERIFY(Autostart::isEnabled());
        // A desktop entry that starts this very program.
        const auto entry = DesktopEntries::readFile(path);
        QVERIFY(entry);
        QCOMPARE(entry->exec, QCoreApplication::applicationFilePath());
        QCOMPARE(entry->name, QStringLiteral("Quietkeep"));

        store.setLaunchAtLogin(true); // again: still one entry, still fine
        QVERIFY(Autostart::isEnabled());

        store.setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!Autostart::isEnabled());
        store.setStatusBanner(QStringLiteral("x"));
        store.setLaunchAtLogin(false); // nothing to remove is no failure
        QCOMPARE(store.statusBanner(), std::nullopt);
    }

    void hiddenEntryIsDisabled() {
        QDir().mkpath(m_config + QStringLiteral("/autostart"));
        QFile file(Autostart::entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=quietkeep\nHidden=true\n");
        file.close();
        QVERIFY(!Autostart::isEnabled());
        Autostart::setEnabled(true);
        QVERIFY(Autostart::isEnabled());
    }

    void unusableFolderGoesToTheBanner() {
        // A file where the autostart folder should be: neither writing nor removing can work.
        QFile blocker(m_config + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        VaultStore store;
        store.setLaunchAtLogin(true);
        QVERIFY(store.statusBanner());
        QVERIFY2(store.statusBanner()->startsWith(QStringLiteral("Launch at Login: ")),
                 qPrintable(*store.statusBanner()));
        store.setLaunchAtLogin(false);
        QVERIFY(store.statusBanner()->startsWith(QStringLiteral("Launch at Login: ")));
    }
};

QK_TEST_MAIN(AutostartTest)
#include "tst_autostart.moc"
