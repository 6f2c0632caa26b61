// The item models over a real store on a private data folder: each stays consistent (QAbstractItemModelTester)
// and follows the store with row insertions, removals and data changes, resetting only when the order changes.
#include "store/VaultStore.h"
#include "support/TestMain.h"
#include "ui/models/AuditEventsModel.h"
#include "ui/models/BiometryLabel.h"
#include "ui/models/LockedAppsModel.h"
#include "ui/models/PickableAppsModel.h"
#include "ui/models/ProtectedFilesModel.h"
#include "ui/models/SearchFilterModel.h"
#include "ui/models/VaultsModel.h"
#include "ui/style/OmbrelBrand.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The model's signals as one readable line each: "insert 0-1", "remove 3-3", "change 2-2", "reset".
class ChangeLog : public QObject {
public:
    explicit ChangeLog(QAbstractItemModel* model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            lines << QStringLiteral("insert %1-%2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            lines << QStringLiteral("remove %1-%2").arg(first).arg(last);
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    lines << QStringLiteral("change %1-%2").arg(top.row()).arg(bottom.row());
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { lines << QStringLiteral("reset"); });
    }
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;
};

LockedApp lockedApp(const QString& name, bool enabled = true) {
    return {QStringLiteral("org.example.") + name, name, QStringLiteral("/apps/") + name + QStringLiteral(".desktop"),
            enabled, false};
}

ProtectedFileItem item(const QString& name, bool locked = true) {
    return {QUuid::createUuid(),
            name,
            QStringLiteral("/home/me/Documents/") + name,
            QStringLiteral("/home/me/Documents/") + name + QStringLiteral(".qkeep"),
            false,
            locked,
            Timestamp{1000}};
}

EncryptedVault vault(const QString& name) {
    return {QUuid::createUuid(), name, QStringLiteral("/vaults/") + name + QStringLiteral(".sparsebundle"), 10,
            Timestamp{1000}};
}

AuditEvent auditEvent(AuditEvent::Kind kind, const QString& target, double at) {
    return {QUuid::createUuid(), Timestamp{at}, kind, target, QStringLiteral("detail"), std::nullopt};
}

QStringList column(const QAbstractItemModel& model, int role) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, 0).data(role).toString();
    return values;
}

} // namespace

class ItemModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        qputenv("XDG_DATA_DIRS", QFile::encodeName(TestEnvironment::root() + QStringLiteral("/no-apps")));
    }

    void rowsFollowTheListWithoutResets() {
        VaultStore store;
        store.setLockedApps({lockedApp(QStringLiteral("Alpha")), lockedApp(QStringLiteral("Gamma"))});
        LockedAppsModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);
        QCOMPARE(column(model, Qt::DisplayRole), (QStringList{"Alpha", "Gamma"}));

        // Inserted in between and at the end, through the store's own operation: sorted by name.
        store.addLockedApp({QStringLiteral("org.example.Beta"), QStringLiteral("Beta"), QStringLiteral("/b")});
        QCOMPARE(log.take(), QStringList{"insert 1-1"});
        store.addLockedApp({QStringLiteral("org.example.Zeta"), QStringLiteral("Zeta"), QStringLiteral("/z")});
        QCOMPARE(log.take(), QStringList{"insert 3-3"});
        // A changed record is one data change.
        store.toggleFakeCrash(model.record(2));
        QCOMPARE(log.take(), QStringList{"change 2-2"});
        QVERIFY(model.index(2, 0).data(LockedAppsModel::FakeCrashRole).toBool());
        // Two rows removed apart, one new: each its own step.
        QList<LockedApp> next = store.lockedApps();
        next.removeAt(3);
        next.removeAt(0);
        next.insert(1, lockedApp(QStringLiteral("Delta")));
        store.setLockedApps(next);
        QCOMPARE(log.take(), (QStringList{"remove 3-3", "remove 0-0", "insert 1-1"}));
        QCOMPARE(column(model, LockedAppsModel::IdRole),
                 (QStringList{"org.example.Beta", "org.example.Delta", "org.example.Gamma"}));
        // Kept rows in another order: a reset.
        std::reverse(next.begin(), next.end());
        store.setLockedApps(next);
        QCOMPARE(log.take(), QStringList{"reset"});
        QCOMPARE(column(model, Qt::DisplayRole), (QStringList{"Gamma", "Delta", "Beta"}));
        store.setLockedApps({});
        QCOMPARE(log.take(), QStringList{"remove 0-2"});
    }

    void unlockStateFollowsTheClockRowByRow() {
        double now = 800000000.0;
        Clock::setSourceForTesting([&now] { return Timestamp{now}; });
        VaultStore store;
        store.setLockOnAppSwitch(false);
        store.setGracePeriodMinutes(2);
        store.setLockedApps({lockedApp(QStringLiteral("Alpha")), lockedApp(QStringLiteral("Beta"))});
        store.setNowTick(Timestamp{now});
        LockedAppsModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);
        QVERIFY(model.index(1, 0).data(LockedAppsModel::RemainingTextRole).isNull());

        store.markAppUnlocked(QStringLiteral("org.example.Beta"), QStringLiteral("Beta"));
        QVERIFY(log.take().contains(QStringLiteral("change 1-1")));
        QVERIFY(model.index(1, 0).data(LockedAppsModel::IsUnlockedRole).toBool());
        store.startAwayTimerIfConfigured(QStringLiteral("org.example.Beta"));
        QCOMPARE(model.index(1, 0).data(LockedAppsModel::RemainingTextRole).toString(),
                 QStringLiteral("Unlocked • auto-locks in 2m 0s"));
        log.take();
        // Each tick changes only the row whose text changed.
        now += 5;
        store.setNowTick(Timestamp{now});
        QCOMPARE(log.take(), QStringList{"change 1-1"});
        QCOMPARE(model.index(1, 0).data(LockedAppsModel::RemainingTextRole).toString(),
                 QStringLiteral("Unlocked • auto-locks in 1m 55s"));
        store.relockSingleApp(QStringLiteral("org.example.Beta"), false);
        QVERIFY(!model.index(1, 0).data(LockedAppsModel::IsUnlockedRole).toBool());
        QVERIFY(log.take().contains(QStringLiteral("change 1-1")));
        now += 5;
        store.setNowTick(Timestamp{now});
        QCOMPARE(log.take(), QStringList{});
        Clock::setSourceForTesting(nullptr);
    }

    void sealedItemsAndTheirBusyMark() {
        VaultStore store;
        const ProtectedFileItem report = item(QStringLiteral("report.pdf"));
        ProtectedFileItem folder = item(QStringLiteral("Taxes"), false);
        folder.isDirectory = true;
        store.setProtectedFiles({report, folder});
        ProtectedFilesModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);
        QCOMPARE(column(model, ProtectedFilesModel::SymbolRole), (QStringList{"lock.doc.fill", "folder.fill"}));
        QCOMPARE(model.index(0, 0).data(ProtectedFilesModel::FolderPathRole).toString(),
                 QStringLiteral("/home/me/Documents"));

        store.setBusyFileIDs({folder.id});
        QCOMPARE(log.take(), QStringList{"change 1-1"});
        QVERIFY(model.index(1, 0).data(ProtectedFilesModel::IsBusyRole).toBool());
        store.setBusyFileIDs({});
        QCOMPARE(log.take(), QStringList{"change 1-1"});
        // A new item comes first; a resealed folder changes its symbol.
        folder.isLocked = true;
        store.setProtectedFiles({item(QStringLiteral("new.txt")), report, folder});
        QCOMPARE(log.take(), (QStringList{"insert 0-0", "change 2-2"}));
        QCOMPARE(model.index(2, 0).data(ProtectedFilesModel::SymbolRole).toString(),
                 QStringLiteral("folder.fill.badge.minus"));
    }

    void vaultsWithMountsAndBusyMarks() {
        VaultStore store;
        const EncryptedVault taxes = vault(QStringLiteral("Taxes"));
        const EncryptedVault photos = vault(QStringLiteral("Photos"));
        store.setVaults({taxes, photos});
        VaultsModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);

        store.setMountedVaults({{photos.id, QStringLiteral("/run/Volumes/Photos")}});
        QCOMPARE(log.take(), QStringList{"change 1-1"});
        QVERIFY(model.index(1, 0).data(VaultsModel::IsMountedRole).toBool());
        QCOMPARE(model.index(1, 0).data(VaultsModel::MountPointRole).toString(), QStringLiteral("/run/Volumes/Photos"));
        QVERIFY(!model.index(0, 0).data(VaultsModel::IsMountedRole).toBool());
        store.setBusyVaultIDs({taxes.id, photos.id});
        QCOMPARE(log.take(), QStringList{"change 0-1"});
        store.setVaults({photos});
        QCOMPARE(log.take(), QStringList{"remove 0-0"});
        QCOMPARE(model.index(0, 0).data(VaultsModel::MaxSizeGBRole).toLongLong(), 10);
    }

    void eventsComeFirstAndAgeOnTheTick() {
        const double start = 700000000.0;
        Clock::setSourceForTesting([start] { return Timestamp{start}; });
        VaultStore store;
        store.setNowTick(Timestamp{start});
        store.setEvents({auditEvent(AuditEvent::Kind::fileLocked, QStringLiteral("old"), start - 3600)});
        AuditEventsModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);
        QCOMPARE(model.index(0, 0).data(AuditEventsModel::RelativeTimeRole).toString(), QStringLiteral("1 hr"));

        store.logEvent(AuditEvent::Kind::appDenied, QStringLiteral("Editor"), QStringLiteral("Wrong PIN"),
                       QStringLiteral("/photo.jpg"));
        QCOMPARE(log.take(), QStringList{"insert 0-0"});
        QCOMPARE(model.index(0, 0).data(AuditEventsModel::SymbolRole).toString(), QStringLiteral("hand.raised.fill"));
        QCOMPARE(model.index(0, 0).data(AuditEventsModel::PhotoPathRole).toString(), QStringLiteral("/photo.jpg"));
        QVERIFY(model.index(1, 0).data(AuditEventsModel::PhotoPathRole).isNull());
        QCOMPARE(AuditEventsModel::colorFor(AuditEvent::Kind::appDenied).resolve(), OmbrelBrand::danger());
        // A second later only the new event's text changed ("0 sec" → "1 sec"); the hour-old one still reads "1 hr".
        store.setNowTick(Timestamp{start + 1});
        QCOMPARE(log.take(), QStringList{"change 0-0"});
        QCOMPARE(model.index(0, 0).data(AuditEventsModel::RelativeTimeRole).toString(), QStringLiteral("1 sec"));

        // The store keeps 100: the 101st event pushes the oldest off the end.
        for (int i = 0; i < 99; ++i)
            store.logEvent(AuditEvent::Kind::vaultLocked, QStringLiteral("v"), QString());
        log.take();
        store.logEvent(AuditEvent::Kind::systemAutoLock, QStringLiteral("All Protected Items"), QString());
        QCOMPARE(log.take(), (QStringList{"remove 99-99", "insert 0-0"}));
        QCOMPARE(model.rowCount(), 100);
        store.clearEvents();
        QCOMPARE(log.take(), QStringList{"remove 0-99"});
        Clock::setSourceForTesting(nullptr);
    }

    void thePickerListsWhatIsNotLocked() {
        VaultStore store;
        store.setInstalledApps({{QStringLiteral("a"), QStringLiteral("Atlas"), QStringLiteral("/a.desktop")},
                                {QStringLiteral("b"), QStringLiteral("Boat"), QStringLiteral("/b.desktop")},
                                {QStringLiteral("c"), QStringLiteral("Cargo"), QStringLiteral("/c.desktop")}});
        PickableAppsModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ChangeLog log(&model);
        store.addLockedApp(model.record(1));
        QCOMPARE(log.take(), QStringList{"remove 1-1"});
        QCOMPARE(column(model, PickableAppsModel::IdRole), (QStringList{"a", "c"}));
        store.removeLockedApp(store.lockedApps().first());
        QCOMPARE(log.take(), QStringList{"insert 1-1"});
    }

    void searchFiltersByRolesAsTyped_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << "" << QStringList{"Alpha", "Beta Mail", "Gamma"};
        QTest::newRow("letter case") << "ALP" << QStringList{"Alpha"};
        QTest::newRow("id only") << "org.example.g" << QStringList{"Gamma"};
        QTest::newRow("a space is text") << " " << QStringList{"Beta Mail"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }
    void searchFiltersByRolesAsTyped() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        VaultStore store;
        store.setLockedApps({lockedApp(QStringLiteral("Alpha")), lockedApp(QStringLiteral("Beta Mail")),
                             lockedApp(QStringLiteral("Gamma"))});
        LockedAppsModel apps(store);
        SearchFilterModel filter({LockedAppsModel::NameRole, LockedAppsModel::IdRole});
        filter.setSourceModel(&apps);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setQuery(query);
        QCOMPARE(column(filter, Qt::DisplayRole), names);
        // The filter follows the store while a query is set.
        store.addLockedApp({QStringLiteral("org.example.alpine"), QStringLiteral("Alpine"), QStringLiteral("/x")});
        QCOMPARE(column(filter, Qt::DisplayRole).contains(QStringLiteral("Alpine")),
                 query.isEmpty() || query == QLatin1String("ALP"));
    }

    void theBiometryLabelIsAskedOffTheGuiThread() {
        // No system bus here: no fingerprint service, so the login password.
        BiometryLabel& label = BiometryLabel::instance();
        QCOMPARE(label.text(), QStringLiteral("Login Password"));
        QTRY_VERIFY(label.isKnown());
        QSignalSpy refreshed(&label, &BiometryLabel::refreshed);
        QSignalSpy changed(&label, &BiometryLabel::changed);
        label.refresh();
        label.refresh();              // served by one more run, not two
        QVERIFY(refreshed.isEmpty()); // the answer comes later, never in the call
        QTRY_COMPARE(refreshed.size(), 2);
        QTest::qWait(50);
        QCOMPARE(refreshed.size(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(label.text(), QStringLiteral("Login Password"));
    }
};

QK_TEST_MAIN(ItemModelsTest)
#include "tst_item_models.moc"
