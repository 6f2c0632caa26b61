// The settings screen for real: a person's clicks and keys under Xvfb and openbox, every switch read back from the
// state file, the admin gate's password dialog checked by PAM (pam_wrapper) refusing and passing, the PIN changed
// and removed behind that gate, the autostart entry in the private configuration folder, and the recovery-key
// backup saved and read back through the file dialogs.
#include "support/ScreenDriver.h"

#include "guard/IntruderCameraService.h"
#include "platform/Autostart.h"
#include "platform/Camera.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/KitButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>

using namespace ScreenDriver;

namespace {

// Cameras this machine lacks, at the thinnest layer: what the desktop answers about its camera.
class StandInCamera : public Camera {
public:
    explicit StandInCamera(CameraAccess access) : m_access(access) {}
    CameraAccess access() override { return m_access; }
    std::unique_ptr<CameraSession> openDefault() override { return nullptr; }

private:
    CameraAccess m_access;
};

// A value of the state file as written on disk, as JSON text ("true", "5"); "<none>" when absent.
QString stored(const char* key) {
    const QJsonObject state = QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath())).object();
    const QJsonValue value = state.value(QLatin1String(key));
    if (value.isUndefined())
        return QStringLiteral("<none>");
    return value.isBool() ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                          : QString::number(value.toInteger());
}

} // namespace

class SettingsX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<QWidget> m_window;
    SettingsView* m_view = nullptr;

    // A store prepared by `configure` (each assignment saves), then the screen shown.
    template <typename Configure> void showScreen(Configure configure) {
        m_store = std::make_unique<VaultStore>();
        configure(*m_store);
        m_view = new SettingsView(*m_store);
        m_window = showInWindow(m_view);
        QVERIFY(m_window);
    }
    void showScreen() {
        showScreen([](VaultStore&) {});
    }

    template <typename T = QWidget> T* child(const char* name) {
        return m_view->findChild<T*>(QString::fromLatin1(name));
    }
    ControlledSwitch* toggle(const char* name) { return child<ControlledSwitch>(name); }

    // The visible dialog child of the screen named `name`, shown and settled.
    template <typename T> T* dialog(const char* name) {
        T* found = nullptr;
        const bool up = QTest::qWaitFor([&] { return (found = shown<T>(m_view, QString::fromLatin1(name))); }, 10000);
        return up && waitForWindow(found) ? found : nullptr;
    }

    // Types an absolute path into the file dialog's name field and confirms it with Return.
    bool choosePath(QFileDialog* fileDialog, const QString& path) {
        auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        return name && click(name) && key(QStringLiteral("ctrl+a")) && type(path) && key(QStringLiteral("Return"));
    }

    // Clicks `field` until it has the focus (right after the gate's dialog, under load, a first click can leave
    // the focus where it was), then types `text` into it.
    bool typeInto(QLineEdit* field, const QString& text) {
        for (int tries = 0; tries < 3 && !field->hasFocus(); ++tries)
            if (!click(field) || !QTest::qWaitFor([&] { return field->hasFocus(); }, 2000))
                continue;
        return field->hasFocus() && type(text) && QTest::qWaitFor([&] { return field->text() == text; }, 5000);
    }

    QString recoveryMessage() {
        const auto* line = child<QLabel>("recoveryMessageLabel");
        return line->isVisible() ? line->text() : QString();
    }

    // Answers the admin PIN prompt of the gate: types `pin` and presses Return, or presses "Cancel" without one.
    // Returns the prompt's texts, empty when no prompt came.
    QString answerPINPrompt(const std::optional<QString>& pin) {
        QWidget* prompt = nullptr;
        if (!QTest::qWaitFor([&] { return (prompt = visibleWindowNamed(QStringLiteral("adminPINPrompt"))); }, 10000) ||
            !waitForWindow(prompt))
            return {};
        QString texts;
        for (const QLabel* label : prompt->findChildren<QLabel*>())
            texts += label->text() + u'\n';
        bool answered = false;
        if (pin) {
            answered = click(prompt->findChild<QLineEdit*>(QStringLiteral("adminPINField"))) && type(*pin) &&
                       key(QStringLiteral("Return"));
        } else {
            for (QPushButton* button : prompt->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Cancel"))
                    answered = click(button);
        }
        const bool closed = QTest::qWaitFor([] { return !visibleWindowNamed(QStringLiteral("adminPINPrompt")); }, 5000);
        return answered && closed ? texts : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        if (!X11Test::displayAvailable())
            QSKIP("needs tests/harness/x11-session.sh");
    }
    void init() {
        TestEnvironment::freshDataHome();
        IntruderCameraService::shared().setCameraForTesting(std::make_unique<StandInCamera>(CameraAccess::authorized));
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        m_window.reset();
        m_store.reset();
        PINManager::clearPIN();
        QFile::remove(Autostart::entryPath());
    }

    // One click on each control writes its setting to the state file; the protection is off here, so the gate
    // answers at once (its prompts are the next test's).
    void everyControlWritesTheStateFile_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("setUp");
        // The taskbar switch shows the inverse of its setting.
        QTest::newRow("taskbar icon") << "taskbarSwitch"
                                      << "hideDockIcon"
                                      << "true"
                                      << "false"
                                      << "inverse";
        QTest::newRow("protection") << "protectionSwitch"
                                    << "protectQuietkeepControls"
                                    << "false"
                                    << "true"
                                    << "";
        QTest::newRow("unlock method") << "touchIDSwitch"
                                       << "useTouchID"
                                       << "true"
                                       << "false"
                                       << "";
        QTest::newRow("password fallback") << "fallbackSwitch"
                                           << "allowMacPasswordFallback"
                                           << "true"
                                           << "false"
                                           << "pin";
        QTest::newRow("guard") << "guardSwitch"
                               << "isGuardActive"
                               << "true"
                               << "false"
                               << "";
        QTest::newRow("app switch") << "appSwitchSwitch"
                                    << "lockOnAppSwitch"
                                    << "true"
                                    << "false"
                                    << "";
        QTest::newRow("away timer") << "awayTimerSwitch"
                                    << "gracePeriodMinutes"
                                    << "0"
                                    << "5"
                                    << "no app switch";
        QTest::newRow("window close") << "windowCloseSwitch"
                                      << "relockOnWindowClose"
                                      << "true"
                                      << "false"
                                      << "";
        QTest::newRow("sleep") << "sleepSwitch"
                               << "lockOnSleep"
                               << "true"
                               << "false"
                               << "";
        QTest::newRow("close on sleep") << "closeAppsSwitch"
                                        << "closeAppsOnSleep"
                                        << "false"
                                        << "true"
                                        << "";
        QTest::newRow("screen lock") << "screenLockSwitch"
                                     << "lockOnScreenLock"
                                     << "true"
                                     << "false"
                                     << "";
        QTest::newRow("intruder photos") << "intruderSwitch"
                                         << "captureIntruderPhotos"
                                         << "false"
                                         << "true"
                                         << "";
        QTest::newRow("idle picker") << "idlePicker"
                                     << "idleAutoLockMinutes"
                                     << "0"
                                     << "15"
                                     << "";
    }
    void everyControlWritesTheStateFile() {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, setUp);
        if (setUp == QLatin1String("pin"))
            PINManager::setPIN(QStringLiteral("2468"));
        showScreen([&](VaultStore& store) {
            store.setProtectQuietkeepControls(false);
            if (setUp == QLatin1String("no app switch"))
                store.setLockOnAppSwitch(false);
        });
        const QByteArray name = key.toLatin1();
        QCOMPARE(stored(name), before);
        QWidget* widget = m_view->findChild<QWidget*>(control);
        QVERIFY(click(widget));
        if (auto* picker = qobject_cast<QComboBox*>(widget)) {
            // The open list: its "15 minutes" row.
            QAbstractItemView* list = picker->view();
            QTRY_VERIFY(list->isVisible());
            const QModelIndex item = list->model()->index(picker->findText(QStringLiteral("15 minutes")), 0);
            const QPoint centre = list->viewport()->mapToGlobal(list->visualRect(item).center());
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                             QStringLiteral("click"), QStringLiteral("1")}));
        }
        QTRY_COMPARE(stored(name), after);
        if (auto* shownSwitch = qobject_cast<ControlledSwitch*>(widget))
            QCOMPARE(shownSwitch->isOn(), (after != QLatin1String("false")) != (setUp == QLatin1String("inverse")));
    }

    // The intruder-photo switch turns on only with a usable camera, and says so when there is none at all.
    void intruderPhotosSayWhenThereIsNoCamera_data() {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("noCameraWord");
        QTest::newRow("a usable camera") << int(CameraAccess::authorized) << true << false;
        QTest::newRow("a camera this user may not open") << int(CameraAccess::denied) << false << false;
        QTest::newRow("no camera") << int(CameraAccess::noCamera) << false << true;
    }
    void intruderPhotosSayWhenThereIsNoCamera() {
        QFETCH(int, access);
        QFETCH(bool, on);
        QFETCH(bool, noCameraWord);
        IntruderCameraService::shared().setCameraForTesting(std::make_unique<StandInCamera>(CameraAccess(access)));
        showScreen();
        auto* word = child<QLabel>("noCameraLabel");
        QVERIFY(!word->isVisible());
        QVERIFY(click(toggle("intruderSwitch")));
        QTRY_COMPARE(stored("captureIntruderPhotos"), on ? QStringLiteral("true") : QStringLiteral("false"));
        QTRY_COMPARE(word->isVisible(), noCameraWord);
        QCOMPARE(word->text(), QStringLiteral("No camera found"));
        QCOMPARE(toggle("intruderSwitch")->isOn(), on);
    }

    // With the protection on, switching it or the guard off asks for the login password: a cancelled prompt
    // springs the switch back and changes nothing, the right password switches it off.
    void theGateDecidesProtectedSwitches_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("protection") << "protectionSwitch"
                                    << "protectQuietkeepControls"
                                    << "Disable Quietkeep anti-tamper protection";
        QTest::newRow("guard") << "guardSwitch"
                               << "isGuardActive"
                               << "Pause Quietkeep App Guard";
    }
    void theGateDecidesProtectedSwitches() {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        showScreen([](VaultStore& store) { store.setProtectQuietkeepControls(true); });
        ControlledSwitch* protectedSwitch = m_view->findChild<ControlledSwitch*>(control);
        const QByteArray name = key.toLatin1();

        AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(click(protectedSwitch));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), reason);
        QTRY_VERIFY(!visibleWindowNamed(QStringLiteral("quietkeepPasswordDialog")));
        QVERIFY(protectedSwitch->isOn());
        QCOMPARE(stored(name), QStringLiteral("true"));

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(click(protectedSwitch));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_COMPARE(stored(name), QStringLiteral("false"));
        QTRY_VERIFY(!protectedSwitch->isOn());
    }

    void loginSwitchFollowsTheAutostartEntry() {
        const QString entry = Autostart::entryPath();
        QVERIFY(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/")));
        showScreen();
        ControlledSwitch* login = toggle("loginSwitch");
        QVERIFY(!login->isOn());
        QVERIFY(click(login));
        QTRY_VERIFY(QFileInfo::exists(entry));
        QVERIFY(TestFiles::readFile(entry).contains("Exec="));
        QVERIFY(login->isOn());
        QVERIFY(click(login));
        QTRY_VERIFY(!QFileInfo::exists(entry));
        QVERIFY(!login->isOn());

        // An entry made elsewhere shows once the screen is shown again.
        TestFiles::writeOrFail(entry, "[Desktop Entry]\nType=Application\nName=Quietkeep\nExec=/bin/true\n");
        m_window->hide();
        m_window->show();
        QTRY_VERIFY(login->isOn());

        // Where the entry cannot be written the switch springs back and the banner says why.
        QFile::remove(entry);
        m_window.reset();
        showScreen();
        QVERIFY(QDir().mkpath(entry + QStringLiteral("/in-the-way")));
        QVERIFY(click(toggle("loginSwitch")));
        QTRY_VERIFY(m_store->statusBanner().value_or(QString()).startsWith(QStringLiteral("Launch at Login: ")));
        QVERIFY(!toggle("loginSwitch")->isOn());
        QDir(entry).removeRecursively();
    }

    // With the protection on, "Set PIN", "Change PIN" and "Remove" pass the gate first. With the password allowed
    // (always so without a PIN) it asks for that, then (cancelled) for a stored PIN; without, for the PIN alone.
    // Refused, nothing changes; passed, the sheet opens (and saves the new PIN) or the PIN goes.
    void changingOrRemovingThePinPassesTheGate_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hadPIN");
        QTest::addColumn<bool>("passwordAllowed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("set, password cancelled") << "pinButton" << false << true << false;
        QTest::newRow("set, password given") << "pinButton" << false << true << true;
        QTest::newRow("change, password and PIN cancelled") << "pinButton" << true << true << false;
        QTest::newRow("change, password given") << "pinButton" << true << true << true;
        QTest::newRow("remove, PIN cancelled") << "removePINButton" << true << false << false;
        QTest::newRow("remove, PIN given") << "removePINButton" << true << false << true;
    }
    void changingOrRemovingThePinPassesTheGate() {
        QFETCH(QString, button);
        QFETCH(bool, hadPIN);
        QFETCH(bool, passwordAllowed);
        QFETCH(bool, passes);
        const QString pin = QStringLiteral("2468");
        const bool change = button == QLatin1String("pinButton");
        const QString reason = !change  ? QStringLiteral("Remove Quietkeep PIN")
                               : hadPIN ? QStringLiteral("Change Quietkeep PIN")
                                        : QStringLiteral("Set Quietkeep PIN");
        if (hadPIN)
            PINManager::setPIN(pin);
        else
            PINManager::clearPIN();
        showScreen([passwordAllowed](VaultStore& store) {
            store.setProtectQuietkeepControls(true);
            store.setAllowMacPasswordFallback(passwordAllowed);
        });
        if (passwordAllowed) {
            if (passes)
                AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
            else
                AuthTestSupport::cancelNextAuthDialog();
        }
        QVERIFY(click(m_view->findChild<QWidget*>(button)));
        if (passwordAllowed) {
            QVERIFY(AuthTestSupport::waitForQueuedActions());
            QCOMPARE(AuthTestSupport::lastReasonShown(), reason);
        }
        if (hadPIN && (!passwordAllowed || !passes)) {
            const QString prompt = answerPINPrompt(passes ? std::optional<QString>(pin) : std::nullopt);
            QVERIFY2(prompt.contains(reason + QStringLiteral(" — enter your Quietkeep PIN.")), qPrintable(prompt));
        }

        if (!passes) {
            QVERIFY(!shown(m_view, QStringLiteral("setPINSheet")));
            QCOMPARE(PINManager::hasPIN(), hadPIN);
            QVERIFY(!hadPIN || PINManager::verifyPIN(pin));
            QCOMPARE(stored("allowMacPasswordFallback"),
                     passwordAllowed ? QStringLiteral("true") : QStringLiteral("false"));
            QCOMPARE(child<KitButton>("pinButton")->title(),
                     hadPIN ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"));
            return;
        }
        if (!change) {
            QTRY_VERIFY(!PINManager::hasPIN());
            QCOMPARE(stored("allowMacPasswordFallback"), QStringLiteral("true"));
            QTRY_COMPARE(child<KitButton>("pinButton")->title(), QStringLiteral("Set PIN"));
            return;
        }
        QDialog* sheet = dialog<QDialog>("setPINSheet");
        QVERIFY(sheet);
        QVERIFY(typeInto(sheet->findChild<QLineEdit*>(QStringLiteral("pinField")), QStringLiteral("97531")));
        QVERIFY(typeInto(sheet->findChild<QLineEdit*>(QStringLiteral("confirmField")), QStringLiteral("97531")));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY(!shown(m_view, QStringLiteral("setPINSheet")));
        QVERIFY(PINManager::verifyPIN(QStringLiteral("97531")));
        QVERIFY(!PINManager::verifyPIN(pin));
    }

    // The backup saved through the save dialog (owner-only) and read back through the open dialog; what is not a
    // small regular file is refused at once.
    void backupRoundTripThroughTheDialogs() {
        showScreen([](VaultStore& store) { store.setProtectQuietkeepControls(true); });
        OmbrelKeychain::saveSecret(QStringLiteral("sealed words"), QStringLiteral("file.A"));
        OmbrelKeychain::saveSecret(QStringLiteral("vault words"), QStringLiteral("vault.B"));
        const QString folder = QDir(TestEnvironment::root()).filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        const QString backup = folder + QStringLiteral("/Quietkeep-Recovery.qkkey");

        // A refused gate: no dialog, no result line.
        AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(click(child("exportButton")));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Export Quietkeep recovery key backup"));
        QTRY_VERIFY(!visibleWindowNamed(QStringLiteral("quietkeepPasswordDialog")));
        QVERIFY(!m_view->findChild<QFileDialog*>());
        QCOMPARE(recoveryMessage(), QString());

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(click(child("exportButton")));
        QFileDialog* save = dialog<QFileDialog>("exportDialog");
        QVERIFY(save);
        QCOMPARE(save->selectedFiles().value(0).section(u'/', -1), QStringLiteral("Quietkeep-Recovery.qkkey"));
        QVERIFY(choosePath(save, backup));
        QTRY_COMPARE(recoveryMessage(), QStringLiteral("Recovery key saved to Quietkeep-Recovery.qkkey. Store it "
                                                       "offline or in a password manager."));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(backup).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);

        // On another computer: the keys come back from the file, without any prompt.
        OmbrelKeychain::deleteSecrets({QStringLiteral("file.A"), QStringLiteral("vault.B")});
        const auto importFile = [this](const QString& path) {
            if (!click(child("importButton")))
                return false;
            QFileDialog* open = dialog<QFileDialog>("importDialog");
            return open && choosePath(open, path) &&
                   QTest::qWaitFor([this] { return !m_view->findChild<QFileDialog*>(); }, 5000);
        };
        QVERIFY(importFile(backup));
        QTRY_COMPARE(recoveryMessage(), QStringLiteral("Imported 2 recovery key(s) into local keystore."));
        QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("vault.B")), QStringLiteral("vault words"));

        const QString fifo = folder + QStringLiteral("/pipe.qkkey");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(importFile(fifo));
        QTRY_COMPARE(recoveryMessage(), QStringLiteral("Import failed: “pipe.qkkey” is not a regular file."));
        const QString huge = folder + QStringLiteral("/huge.qkkey");
        QVERIFY(QFile(huge).open(QIODevice::WriteOnly) && QFile::resize(huge, 20 * 1024 * 1024));
        QVERIFY(importFile(huge));
        QTRY_COMPARE(recoveryMessage(), QStringLiteral("Import failed: “huge.qkkey” is larger than 16 MiB."));
    }

    // The screen goes (another section chosen) while the gate asks: once the gate passes, the save dialog opens
    // over the window and the backup is written; the result, with no settings screen to show it, is the banner's.
    void anExportOutlivesItsScreen() {
        PINManager::setPIN(QStringLiteral("2468"));
        showScreen([](VaultStore& store) {
            store.setProtectQuietkeepControls(true);
            store.setUseTouchID(false); // the gate asks for the PIN
        });
        OmbrelKeychain::saveSecret(QStringLiteral("sealed words"), QStringLiteral("file.A"));
        const QString backup = QDir(TestEnvironment::root()).filePath(QStringLiteral("outlived.qkkey"));
        QVERIFY(click(child("exportButton")));
        QTRY_VERIFY(visibleWindowNamed(QStringLiteral("adminPINPrompt")));
        delete m_view;
        m_view = nullptr;
        QVERIFY(!answerPINPrompt(QStringLiteral("2468")).isEmpty());
        QFileDialog* save = nullptr;
        QTRY_VERIFY((save = shown<QFileDialog>(m_window.get(), QStringLiteral("exportDialog"))));
        QVERIFY(waitForWindow(save));
        QVERIFY(choosePath(save, backup));
        QTRY_COMPARE(
            m_store->statusBanner().value_or(QString()),
            QStringLiteral("Recovery key saved to outlived.qkkey. Store it offline or in a password manager."));
        QVERIFY(TestFiles::readFile(backup).contains("sealed words"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(backup).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
    }
};

QK_TEST_MAIN(SettingsX11Test)
#include "tst_settings_x11.moc"
