// The app lock screen and the app picker as a user meets them in a real X session (tests/harness/x11-session.sh):
// pointer clicks and typing through xdotool, real desktop entries on disk, the file dialog driven by typing a path,
// and the admin gate's password dialog answered through real PAM (tests/harness/pam-env.sh).
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ScreenDriver.h"
#include "support/ScreenTestSupport.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/style/CardList.h"
#include "ui/style/ControlledSwitch.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

using ScreenDriver::click;
using ScreenTest::named;

namespace {

const QString editor = QStringLiteral("org.example.Editor");
const QString viewer = QStringLiteral("org.example.Viewer");

QStringList rowIds(const AppPickerSheet* picker) {
    return ScreenTest::cardIds(named<CardList>(picker, QStringLiteral("appList")), QStringLiteral("appRow-"));
}

QStringList cardIds(const AppLockView& view) {
    return ScreenTest::cardIds(named<CardList>(&view, QStringLiteral("appCards")), QStringLiteral("appCard-"));
}

} // namespace

class AppLockX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs the PAM harness of tests/harness/pam-env.sh");
        // No applications of the system: only those the tests write.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(TestEnvironment::root() + QStringLiteral("/no-system-apps")));
    }

    void init() {
        const QString home = TestEnvironment::freshDataHome();
        const QString applications = home + QStringLiteral("/applications");
        X11Test::writeDesktopEntry(applications, editor, {"Name=Editor", "Exec=/bin/true"});
        X11Test::writeDesktopEntry(applications, viewer, {"Name=Viewer", "Exec=/bin/true"});
        AuthTestSupport::clearQueuedActions();
    }

    // Through the picker: a listed app found by typing, and an entry hidden from the listing chosen in the file
    // dialog by typing its path.
    void addAppsThroughThePicker() {
        const QString hidden = X11Test::writeDesktopEntry(
            TestEnvironment::root() + QStringLiteral("/elsewhere"), QStringLiteral("org.example.Hidden"),
            {"Name=Hidden Tool", "NoDisplay=true", "Exec=/usr/bin/hidden-tool"});
        VaultStore store;
        ScreenTest::ShownScreen<AppLockView> screen(store, true);
        QVERIFY(click(named(&screen.view, QStringLiteral("emptyStateButton"))));
        QTRY_VERIFY(screen.view.picker() && screen.view.picker()->isActiveWindow());
        AppPickerSheet* picker = screen.view.picker();
        QCOMPARE(rowIds(picker), (QStringList{editor, viewer}));

        QVERIFY(ScreenDriver::type(QStringLiteral("VIEW")));
        QTRY_COMPARE(picker->query(), QStringLiteral("VIEW"));
        QTRY_COMPARE(rowIds(picker), QStringList{viewer});
        QWidget* lock = named(named(picker, QStringLiteral("appRow-") + viewer), QStringLiteral("lockButton"));
        QTRY_VERIFY(lock && lock->isVisible());
        QVERIFY(click(lock));
        QTRY_COMPARE(store.lockedApps().size(), 1);
        QCOMPARE(store.lockedApps().first().id, viewer);
        QTRY_COMPARE(rowIds(picker), QStringList());
        QCOMPARE(cardIds(screen.view), QStringList{viewer});

        QVERIFY(click(named(picker, QStringLiteral("browseButton"))));
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = picker->findChild<QFileDialog*>()) && dialog->isActiveWindow());
        QTRY_VERIFY(named<QLineEdit>(dialog, QStringLiteral("fileNameEdit"))->hasFocus());
        QVERIFY(ScreenDriver::type(hidden));
        QVERIFY(ScreenDriver::key(QStringLiteral("Return")));
        QTRY_COMPARE(store.lockedApps().size(), 2);
        QCOMPARE(store.lockedApps().first().id, QStringLiteral("org.example.Hidden"));
        QCOMPARE(store.lockedApps().first().name, QStringLiteral("Hidden Tool"));
        QCOMPARE(store.lockedApps().first().appPath, hidden);

        // Return presses "Done": the sheet closes, the screen shows both apps and searches them.
        QTRY_VERIFY(picker->isActiveWindow());
        QVERIFY(ScreenDriver::key(QStringLiteral("Return")));
        QTRY_VERIFY(!screen.view.picker());
        QCOMPARE(cardIds(screen.view), (QStringList{QStringLiteral("org.example.Hidden"), viewer}));
        QTRY_VERIFY(screen.view.isActiveWindow());
        QVERIFY(click(named(&screen.view, QStringLiteral("searchFieldEdit"))));
        QVERIFY(ScreenDriver::type(QStringLiteral("example.v")));
        QTRY_COMPARE(cardIds(screen.view), QStringList{viewer});
    }

    // Pausing an app, removing it and pausing the guard ask for the login password; refused, nothing changes and
    // the switch shows the stored value again.
    void gatedControlsAskForThePassword_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("answered");
        for (const char* control : {"protectionSwitch", "removeButton", "guardSwitch"}) {
            QTest::addRow("%s, answered", control) << QString::fromLatin1(control) << true;
            QTest::addRow("%s, refused", control) << QString::fromLatin1(control) << false;
        }
    }
    void gatedControlsAskForThePassword() {
        QFETCH(QString, control);
        QFETCH(bool, answered);
        VaultStore store;
        store.addLockedApp(store.installedApps().first());
        QCOMPARE(store.lockedApps().first().id, editor);
        ScreenTest::ShownScreen<AppLockView> screen(store, true);
        QWidget* card = named(&screen.view, QStringLiteral("appCard-") + editor);
        QWidget* target = named(control == QLatin1String("guardSwitch") ? &screen.view : card, control);
        QTRY_VERIFY(target && target->isVisible());
        if (answered)
            AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        else
            AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(click(target));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        if (control == QLatin1String("protectionSwitch")) {
            QTRY_COMPARE(store.lockedApps().first().isEnabled, !answered);
            QCOMPARE(named<ControlledSwitch>(card, control)->isOn(), !answered);
            QCOMPARE(named<QLabel>(card, QStringLiteral("statusLabel"))->text(),
                     answered ? QStringLiteral("Paused") : QStringLiteral("Locked"));
        } else if (control == QLatin1String("removeButton")) {
            QTRY_COMPARE(store.lockedApps().isEmpty(), answered);
            QCOMPARE(cardIds(screen.view), answered ? QStringList() : QStringList{editor});
        } else {
            QTRY_COMPARE(store.isGuardActive(), !answered);
            QCOMPARE(named<ControlledSwitch>(&screen.view, control)->isOn(), !answered);
        }
        if (answered)
            QVERIFY(!store.statusBanner());
    }
};

QK_TEST_MAIN(AppLockX11Test)
#include "tst_app_lock_x11.moc"
