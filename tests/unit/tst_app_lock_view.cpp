// The app lock screen and the app picker over a real store on a private data folder, offscreen: what each state
// shows, found by object name, and what each control asks of the store. The password dialog's cancel stands for a
// refused admin gate (the accepted gate runs through real PAM in tst_app_lock_x11).
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ScreenTestSupport.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardList.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SearchField.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

using ScreenTest::named;
using ScreenTest::shows;

namespace {

const QString cardPrefix = QStringLiteral("appCard-");

LockedApp app(const QString& id, const QString& name, bool enabled = true, bool fakeCrash = false) {
    return {id, name, QStringLiteral("/nowhere/") + id + QStringLiteral(".desktop"), enabled, fakeCrash};
}

// The store's own sorted list of the sample apps.
const QList<LockedApp> sampleApps{
    app(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")),
    app(QStringLiteral("com.example.Notes"), QStringLiteral("Quick Notes")),
    app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")),
    app(QStringLiteral("org.gnome.Calculator"), QStringLiteral("ZCalc")),
};

QWidget* cardOf(const AppLockView& view, const QString& id) {
    return named(&view, cardPrefix + id);
}

QStringList shownIds(const AppLockView& view) {
    return ScreenTest::cardIds(named<CardList>(&view, QStringLiteral("appCards")), cardPrefix);
}

QString labelText(const QWidget* parent, const QString& name) {
    const auto* label = named<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

QColor textColour(const QWidget* parent, const QString& name) {
    return named<QLabel>(parent, name)->palette().color(QPalette::WindowText);
}

// A card added to a shown list shows from the next turn of the event loop.
void click(QWidget* widget) {
    QVERIFY(widget);
    QTRY_VERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

class AppLockViewTest : public QObject {
    Q_OBJECT

    double m_now = 1'700'000'000.0;
    QString m_system; // XDG_DATA_DIRS: the installed applications

private Q_SLOTS:
    void initTestCase() {
        Clock::setSourceForTesting([this] { return Timestamp{m_now}; });
    }
    void cleanupTestCase() { Clock::setSourceForTesting(nullptr); }

    void init() {
        TestEnvironment::freshDataHome();
        m_system = TestEnvironment::root() + QStringLiteral("/system-") + QUuid::createUuid().toString(QUuid::Id128);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system));
        AuthTestSupport::clearQueuedActions();
    }

    void emptyScreenOffersToAddApps() {
        VaultStore store;
        ScreenTest::ShownScreen<AppLockView> screen(store);
        const auto* empty = named<EmptyStateView>(&screen.view, QStringLiteral("emptyState"));
        QVERIFY(shows(empty));
        QCOMPARE(empty->title(), QStringLiteral("No Locked Apps Yet"));
        QCOMPARE(empty->text(), QStringLiteral("Add any app to require Login Password before opening."));
        QCOMPARE(named<KitButton>(empty, QStringLiteral("emptyStateButton"))->title(),
                 QStringLiteral("Add Application"));
        QVERIFY(!shows(named(&screen.view, QStringLiteral("searchField"))));
        QVERIFY(!named(&screen.view, QStringLiteral("lockAllButton"))->isEnabled());
        QCOMPARE(labelText(&screen.view, QStringLiteral("screenSubtitle")),
                 QStringLiteral("Guard active — protected apps require Login Password."));

        // The first app brings the list and the search field; the query typed before stays and filters again.
        store.setLockedApps({sampleApps.at(0)});
        QVERIFY(!shows(empty));
        QVERIFY(shows(named(&screen.view, QStringLiteral("searchField"))));
        QVERIFY(named(&screen.view, QStringLiteral("lockAllButton"))->isEnabled());
        named<SearchField>(&screen.view, QStringLiteral("searchField"))->setText(QStringLiteral("notes"));
        QCOMPARE(shownIds(screen.view), QStringList());
        store.setLockedApps({});
        store.setLockedApps({sampleApps.at(1)});
        QCOMPARE(shownIds(screen.view), QStringList{sampleApps.at(1).id});

        store.setIsGuardActive(false);
        QCOMPARE(labelText(&screen.view, QStringLiteral("screenSubtitle")),
                 QStringLiteral("Guard paused — apps will open without prompting."));
    }

    void searchFiltersByNameThenId_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        const QString firefox = sampleApps.at(0).id, notes = sampleApps.at(1).id, editor = sampleApps.at(2).id,
                      calc = sampleApps.at(3).id;
        QTest::newRow("empty shows all") << "" << QStringList{firefox, notes, editor, calc};
        QTest::newRow("name, other case") << "TEXT" << QStringList{editor};
        QTest::newRow("id only") << "org.gnome" << QStringList{editor, calc};
        QTest::newRow("name or id") << "note" << QStringList{notes};
        QTest::newRow("a space is not empty") << " " << QStringList{notes, editor};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void searchFiltersByNameThenId() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        VaultStore store;
        store.setLockedApps(sampleApps);
        ScreenTest::ShownScreen<AppLockView> screen(store);
        named<SearchField>(&screen.view, QStringLiteral("searchField"))->setText(query);
        QCOMPARE(shownIds(screen.view), ids);
        // No placeholder for a query that finds nothing.
        QVERIFY(!shows(named(&screen.view, QStringLiteral("emptyState"))));
    }

    void statusLineFollowsTheUnlockWindow_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("lockOnAppSwitch");
        QTest::addColumn<int>("grace");
        QTest::addColumn<int>("secondsLeft"); // an away deadline this far ahead; 0 for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("lockNow");
        QTest::newRow("locked") << true << false << true << 0 << 0 << "Locked"
                                << "accentSoft" << false;
        QTest::newRow("paused") << false << false << true << 0 << 0 << "Paused"
                                << "mutedText" << false;
        QTest::newRow("paused while unlocked keeps Lock Now") << false << true << true << 0 << 0 << "Paused"
                                                              << "mutedText" << true;
        QTest::newRow("until switch") << true << true << true << 0 << 0 << "Unlocked • locks on switch"
                                      << "success" << true;
        QTest::newRow("until quit") << true << true << false << 0 << 0 << "Unlocked • until quit"
                                    << "success" << true;
        QTest::newRow("active with away timer")
            << true << true << false << 5 << 0 << "Unlocked • active (5m away timer)"
            << "success" << true;
        QTest::newRow("away") << true << true << false << 5 << 245 << "Unlocked • auto-locks in 4m 5s"
                              << "success" << true;
    }
    void statusLineFollowsTheUnlockWindow() {
        QFETCH(bool, enabled);
        QFETCH(bool, unlocked);
        QFETCH(bool, lockOnAppSwitch);
        QFETCH(int, grace);
        QFETCH(int, secondsLeft);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(bool, lockNow);
        VaultStore store;
        const LockedApp locked = app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), enabled);
        store.setLockedApps({locked});
        store.setLockOnAppSwitch(lockOnAppSwitch);
        store.setGracePeriodMinutes(grace);
        if (unlocked)
            store.markAppUnlocked(locked.id, locked.name);
        if (secondsLeft > 0)
            store.setAwayRelockDeadline({{locked.id, Timestamp{m_now + secondsLeft}}});
        ScreenTest::ShownScreen<AppLockView> screen(store);
        QWidget* card = cardOf(screen.view, locked.id);
        QVERIFY(card);
        QCOMPARE(labelText(card, QStringLiteral("statusLabel")), text);
        const QColor expected = colour == QLatin1String("success")     ? OmbrelBrand::success()
                                : colour == QLatin1String("mutedText") ? OmbrelBrand::mutedText()
                                                                       : OmbrelBrand::accentSoft();
        QCOMPARE(textColour(card, QStringLiteral("statusLabel")), expected);
        QCOMPARE(labelText(card, QStringLiteral("idLabel")), QStringLiteral("• ") + locked.id);
        QCOMPARE(shows(named(card, QStringLiteral("lockNowButton"))), lockNow);
        QCOMPARE(named<ControlledSwitch>(card, QStringLiteral("protectionSwitch"))->isOn(), enabled);
    }

    // The away timer counts down on the store's clock tick in the same card, and ends as "Locked".
    void remainingTimeTicksWithoutRebuildingCards() {
        VaultStore store;
        store.setLockedApps(sampleApps);
        store.setLockOnAppSwitch(false);
        store.setGracePeriodMinutes(1);
        const QString id = sampleApps.at(2).id;
        store.markAppUnlocked(id, sampleApps.at(2).name);
        store.startAwayTimerIfConfigured(id);
        ScreenTest::ShownScreen<AppLockView> screen(store);
        QWidget* card = cardOf(screen.view, id);
        QWidget* other = cardOf(screen.view, sampleApps.at(0).id);
        QCOMPARE(labelText(card, QStringLiteral("statusLabel")), QStringLiteral("Unlocked • auto-locks in 1m 0s"));
        m_now += 1;
        store.expireElapsedAppUnlocks();
        QCOMPARE(labelText(card, QStringLiteral("statusLabel")), QStringLiteral("Unlocked • auto-locks in 0m 59s"));
        m_now += 59;
        store.expireElapsedAppUnlocks();
        QCOMPARE(labelText(card, QStringLiteral("statusLabel")), QStringLiteral("Locked"));
        QVERIFY(!shows(named(card, QStringLiteral("lockNowButton"))));
        QCOMPARE(cardOf(screen.view, id), card);
        QCOMPARE(cardOf(screen.view, sampleApps.at(0).id), other);
    }

    void decoyButtonTogglesTheBadge() {
        VaultStore store;
        store.setLockedApps({sampleApps.at(0)});
        ScreenTest::ShownScreen<AppLockView> screen(store);
        QWidget* card = cardOf(screen.view, sampleApps.at(0).id);
        auto* decoy = named<KitButton>(card, QStringLiteral("fakeCrashButton"));
        QCOMPARE(
            decoy->toolTip(),
            QStringLiteral("Fake Crash Mode: shows 'quit unexpectedly' alert. Hold Alt + click Reopen to unlock."));
        QCOMPARE(decoy->accessibleName(), decoy->toolTip());
        QVERIFY(!shows(named(card, QStringLiteral("fakeCrashBadge"))));
        QCOMPARE(decoy->symbol(), QStringLiteral("exclamationmark.triangle"));
        click(decoy);
        QVERIFY(store.lockedApps().first().fakeCrashEnabled);
        QVERIFY(shows(named(card, QStringLiteral("fakeCrashBadge"))));
        QCOMPARE(named<CapsuleBadge>(card, QStringLiteral("fakeCrashBadge"))->text(), QStringLiteral("FAKE CRASH"));
        QCOMPARE(decoy->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
        click(decoy);
        QVERIFY(!store.lockedApps().first().fakeCrashEnabled);
        QVERIFY(!shows(named(card, QStringLiteral("fakeCrashBadge"))));
    }

    void lockNowAndLockAllCloseUnlockWindows() {
        VaultStore store;
        store.setLockedApps(sampleApps);
        store.markAppUnlocked(sampleApps.at(0).id, sampleApps.at(0).name);
        store.markAppUnlocked(sampleApps.at(1).id, sampleApps.at(1).name);
        ScreenTest::ShownScreen<AppLockView> screen(store);
        click(named(cardOf(screen.view, sampleApps.at(0).id), QStringLiteral("lockNowButton")));
        QCOMPARE(store.unlockedApps(), QSet<QString>{sampleApps.at(1).id});
        QVERIFY(!shows(named(cardOf(screen.view, sampleApps.at(0).id), QStringLiteral("lockNowButton"))));
        click(named(&screen.view, QStringLiteral("lockAllButton")));
        QVERIFY(store.unlockedApps().isEmpty());
    }

    // Turning protection on needs nothing; turning it off and removing pass the admin gate.
    void switchAndRemovePassTheGate_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("gate");    // protectQuietkeepControls
        QTest::addColumn<bool>("changed"); // the store took the change
        QTest::newRow("pause, gate off") << "protectionSwitch" << false << true;
        QTest::newRow("pause, prompt cancelled") << "protectionSwitch" << true << false;
        QTest::newRow("remove, gate off") << "removeButton" << false << true;
        QTest::newRow("remove, prompt cancelled") << "removeButton" << true << false;
        QTest::newRow("guard off, gate off") << "guardSwitch" << false << true;
        QTest::newRow("guard off, prompt cancelled") << "guardSwitch" << true << false;
    }
    void switchAndRemovePassTheGate() {
        QFETCH(QString, control);
        QFETCH(bool, gate);
        QFETCH(bool, changed);
        VaultStore store;
        store.setLockedApps({sampleApps.at(0)});
        store.setProtectQuietkeepControls(gate);
        ScreenTest::ShownScreen<AppLockView> screen(store);
        QWidget* card = cardOf(screen.view, sampleApps.at(0).id);
        if (gate)
            AuthTestSupport::cancelNextAuthDialog();
        click(named(control == QLatin1String("guardSwitch") ? static_cast<QWidget*>(&screen.view) : card, control));
        if (gate) {
            QVERIFY(AuthTestSupport::waitForQueuedActions());
            const QString reason =
                control == QLatin1String("protectionSwitch") ? QStringLiteral("Pause protection for Firefox")
                : control == QLatin1String("removeButton")   ? QStringLiteral("Remove Firefox from Quietkeep")
                                                             : QStringLiteral("Pause Quietkeep App Guard");
            QVERIFY2(AuthTestSupport::lastReasonShown().contains(reason),
                     qPrintable(AuthTestSupport::lastReasonShown()));
        }
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QCoreApplication::processEvents(); // the task ends after its prompt
        if (control == QLatin1String("protectionSwitch")) {
            QTRY_COMPARE(!store.lockedApps().first().isEnabled, changed);
            QCOMPARE(named<ControlledSwitch>(card, control)->isOn(), !changed);
            // Back on: at once, without a prompt.
            if (changed) {
                click(named(card, control));
                QVERIFY(store.lockedApps().first().isEnabled);
                QVERIFY(named<ControlledSwitch>(card, control)->isOn());
            }
        } else if (control == QLatin1String("removeButton")) {
            QTRY_COMPARE(store.lockedApps().isEmpty(), changed);
            QCOMPARE(cardOf(screen.view, sampleApps.at(0).id) == nullptr, changed);
        } else {
            QTRY_COMPARE(!store.isGuardActive(), changed);
            QCOMPARE(named<ControlledSwitch>(&screen.view, control)->isOn(), !changed);
        }
    }

    // Every control a user can reach is in the accessibility tree under the text it shows, or its help text.
    void everyControlIsNamed() {
        VaultStore store;
        store.setLockedApps({sampleApps.at(0)});
        store.markAppUnlocked(sampleApps.at(0).id, sampleApps.at(0).name);
        ScreenTest::ShownScreen<AppLockView> screen(store);
        const QMap<QString, QString> expected{
            {"guardSwitch", "Guard"},
            {"lockAllButton", "Lock All"},
            {"addAppButton", "Add App"},
            {"searchFieldEdit", "Search locked apps..."},
            {"lockNowButton", "Lock Now"},
            {"fakeCrashButton", "Fake Crash Mode: shows 'quit unexpectedly' alert. Hold Alt + click Reopen to unlock."},
            {"protectionSwitch", "Protect Firefox"},
            {"removeButton", "Remove from protected apps"},
        };
        QMap<QString, QString> names;
        for (QWidget* control : ScreenTest::reachableControls(&screen.view))
            names.insert(control->objectName(), ScreenTest::accessibleName(control));
        QCOMPARE(names, expected);

        X11Test::writeDesktopEntry(m_system + QStringLiteral("/applications"), QStringLiteral("org.example.Tool"),
                                   {"Name=Tool", "Exec=/bin/true"});
        store.refreshInstalledApps();
        AppPickerSheet picker(store);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        names.clear();
        for (QWidget* control : ScreenTest::reachableControls(&picker))
            names.insert(control->objectName(), ScreenTest::accessibleName(control));
        QCOMPARE(names, (QMap<QString, QString>{{"browseButton", "Browse..."},
                                                {"doneButton", "Done"},
                                                {"searchEdit", "Search applications..."},
                                                {"lockButton", "Lock"}}));
    }

    void addAppRescansAndOpensOnePicker() {
        VaultStore store;
        ScreenTest::ShownScreen<AppLockView> screen(store);
        // Installed after the store's first scan: only the rescan of "Add App" finds it.
        X11Test::writeDesktopEntry(m_system + QStringLiteral("/applications"), QStringLiteral("org.example.Late"),
                                   {"Name=Late Arrival", "Exec=/bin/true"});
        click(named(&screen.view, QStringLiteral("addAppButton")));
        AppPickerSheet* picker = screen.view.picker();
        QVERIFY(picker);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->windowModality(), Qt::WindowModal);
        QCOMPARE(picker->parentWidget(), &screen.view);
        QVERIFY(named(picker, QStringLiteral("appRow-org.example.Late")));
        // "Done" closes it; the sheet goes away with it.
        click(named(picker, QStringLiteral("doneButton")));
        QTRY_VERIFY(!screen.view.picker());
    }

    void pickerListsAppsNotLockedYetByName() {
        const QString folder = m_system + QStringLiteral("/applications");
        X11Test::writeDesktopEntry(folder, QStringLiteral("org.gnome.TextEditor"),
                                   {"Name=Text Editor", "Exec=/bin/true"});
        X11Test::writeDesktopEntry(folder, QStringLiteral("org.mozilla.firefox"), {"Name=Firefox", "Exec=/bin/true"});
        X11Test::writeDesktopEntry(folder, QStringLiteral("org.gnome.Calculator"),
                                   {"Name=Calculator", "Exec=/bin/true"});
        VaultStore store;
        store.setLockedApps({app(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"))});
        AppPickerSheet picker(store);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto* list = named<CardList>(&picker, QStringLiteral("appList"));
        const QString rowPrefix = QStringLiteral("appRow-");
        QCOMPARE(ScreenTest::cardIds(list, rowPrefix),
                 (QStringList{QStringLiteral("org.gnome.Calculator"), QStringLiteral("org.gnome.TextEditor")}));
        QWidget* editorRow = named(&picker, QStringLiteral("appRow-org.gnome.TextEditor"));
        QCOMPARE(labelText(editorRow, QStringLiteral("nameLabel")), QStringLiteral("Text Editor"));
        QCOMPARE(labelText(editorRow, QStringLiteral("pathLabel")),
                 folder + QStringLiteral("/org.gnome.TextEditor.desktop"));

        // Names only, as typed and without regard to case: an id finds nothing.
        auto* search = named<QLineEdit>(&picker, QStringLiteral("searchEdit"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Search applications..."));
        QTest::keyClicks(search, QStringLiteral("EDIT"));
        QCOMPARE(ScreenTest::cardIds(list, rowPrefix), QStringList{QStringLiteral("org.gnome.TextEditor")});
        search->setText(QStringLiteral("org.gnome"));
        QCOMPARE(ScreenTest::cardIds(list, rowPrefix), QStringList());
        search->clear();

        // "Lock" locks it (enabled, no decoy) and the row leaves the list; the sheet stays open.
        click(named(named(&picker, QStringLiteral("appRow-org.gnome.TextEditor")), QStringLiteral("lockButton")));
        QCOMPARE(store.lockedApps().size(), 2);
        const LockedApp& locked = store.lockedApps().at(1);
        QCOMPARE(locked.id, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(locked.appPath, folder + QStringLiteral("/org.gnome.TextEditor.desktop"));
        QVERIFY(locked.isEnabled && !locked.fakeCrashEnabled);
        QCOMPARE(ScreenTest::cardIds(list, rowPrefix), QStringList{QStringLiteral("org.gnome.Calculator")});
        QVERIFY(picker.isVisible());

        // "Done" is the one default button: Return presses it.
        QList<QPushButton*> defaults;
        for (QPushButton* button : picker.findChildren<QPushButton*>())
            if (button->isDefault())
                defaults << button;
        QCOMPARE(defaults, QList<QPushButton*>{named<QPushButton>(&picker, QStringLiteral("doneButton"))});
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }

    // "Browse...": any chosen entry with Exec is locked, also one hidden from the listing; others are not.
    void browseLocksAChosenEntry_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("lockedName"); // empty: nothing is locked
        QTest::addColumn<QString>("banner");
        QTest::newRow("hidden from the listing")
            << "org.example.Secret" << QStringList{"Name=Secret Tool", "NoDisplay=true", "Exec=/usr/bin/secret-tool"}
            << "Secret Tool"
            << "";
        QTest::newRow("name falls back to the id")
            << "org.example.Bare" << QStringList{"Exec=/bin/true"} << "org.example.Bare"
            << "";
        QTest::newRow("no Exec") << "org.example.Link" << QStringList{"Name=Link", "URL=https://example.org"} << ""
                                 << "";
        QTest::newRow("a protected system app")
            << "org.gnome.Nautilus" << QStringList{"Name=Files", "Exec=/usr/bin/nautilus"} << ""
            << "Files is a protected system app and cannot be locked.";
    }
    void browseLocksAChosenEntry() {
        QFETCH(QString, id);
        QFETCH(QStringList, lines);
        QFETCH(QString, lockedName);
        QFETCH(QString, banner);
        const QString path =
            X11Test::writeDesktopEntry(TestEnvironment::root() + QStringLiteral("/elsewhere"), id, lines);
        VaultStore store;
        AppPickerSheet picker(store);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        click(named(&picker, QStringLiteral("browseButton")));
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = picker.findChild<QFileDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->directory().absolutePath(), QStringLiteral("/usr/share/applications"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Applications (*.desktop)")});
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->selectFile(path);
        click(named<QDialogButtonBox>(dialog, QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open));
        QVERIFY(!dialog->isVisible());
        QVERIFY(picker.isVisible());
        QCOMPARE(store.statusBanner().value_or(QString()), banner);
        if (lockedName.isEmpty()) {
            QVERIFY(store.lockedApps().isEmpty());
            return;
        }
        QCOMPARE(store.lockedApps().size(), 1);
        QCOMPARE(store.lockedApps().first().id, id);
        QCOMPARE(store.lockedApps().first().name, lockedName);
        QCOMPARE(store.lockedApps().first().appPath, path);
    }
};

QK_TEST_MAIN(AppLockViewTest)
#include "tst_app_lock_view.moc"
