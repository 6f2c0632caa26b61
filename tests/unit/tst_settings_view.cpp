// The settings screen, its PIN sheet and the recovery-key backup offscreen, found by object name: the texts that
// name the unlock method, the PIN row, the away timer and its stepper, the idle picker, the switches that depend on
// others, the camera asked before intruder photos, the PIN rules and fields emptied however the sheet closes, and
// the backup file written owner-only and read bounded. Real clicks, the state file per switch, the admin gate and
// the login item are tests/integration/vaultsettings/tst_settings_x11.
#include "guard/IntruderCameraService.h"
#include "platform/Camera.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/screens/settings/RecoveryBackupFile.h"
#include "ui/screens/settings/SetPINSheet.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A camera of the given access that never opens (this machine has none).
class StandInCamera : public Camera {
public:
    explicit StandInCamera(CameraAccess access) : m_access(access) {}
    CameraAccess access() override { return m_access; }
    std::unique_ptr<CameraSession> openDefault() override { return nullptr; }

private:
    CameraAccess m_access;
};

template <typename T = QWidget> T* child(const QObject* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

QString labelText(const QObject* parent, const QString& name) {
    const auto* label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// The file mode bits of `path`, -1 when it cannot be read.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Every file created in `folder` while it runs, with its mode read the moment inotify tells of it.
class CreationWatch {
public:
    explicit CreationWatch(const QString& folder) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        m_folder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE);
        m_thread = std::thread([this] { run(); });
    }
    ~CreationWatch() {
        stop();
        ::close(m_fd);
        ::close(m_folder);
    }
    // name -> mode (-1 when the file was gone before it could be looked at)
    QHash<QString, int> stop() {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }

private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!m_stopping) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    struct stat info {};
                    const bool seen = ::fstatat(m_folder, event->name, &info, AT_SYMLINK_NOFOLLOW) == 0;
                    m_seen.insert(QFile::decodeName(event->name), seen ? int(info.st_mode & 07777) : -1);
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    int m_folder;
    std::atomic<bool> m_stopping{false};
    QHash<QString, int> m_seen;
    std::thread m_thread;
};

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<SettingsView> m_view;

    SettingsView& show() {
        m_store = std::make_unique<VaultStore>();
        m_store->setProtectQuietkeepControls(false); // the gate answers at once; its prompts are the x11 test's
        m_view = std::make_unique<SettingsView>(*m_store);
        m_view->resize(660, 540);
        m_view->show();
        return *m_view;
    }

    ControlledSwitch* toggle(const char* name) {
        return child<ControlledSwitch>(m_view.get(), QString::fromLatin1(name));
    }

    void click(const char* name) { child<QAbstractButton>(m_view.get(), QString::fromLatin1(name))->click(); }

    QFileDialog* fileDialog(const QString& name) {
        QFileDialog* dialog = nullptr;
        const bool shown =
            QTest::qWaitFor([&] { return (dialog = child<QFileDialog>(m_view.get(), name)) != nullptr; }, 5000);
        return shown ? dialog : nullptr;
    }

    // Chooses `path` in the dialog that "Export Backup..." or "Import Key..." opens.
    void choose(const char* button, const QString& dialogName, const QString& path) {
        click(button);
        QFileDialog* dialog = fileDialog(dialogName);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->selectFile(path);
        // Saving over a file asks first (in a nested loop): replace it.
        QTimer replace;
        connect(&replace, &QTimer::timeout, dialog, [dialog] {
            for (QMessageBox* question : dialog->findChildren<QMessageBox*>())
                if (question->isVisible())
                    question->button(QMessageBox::Yes)->click();
        });
        replace.start(20);
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
        QTRY_VERIFY(!child<QFileDialog>(m_view.get(), dialogName));
    }

private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }
    void cleanup() {
        m_view.reset();
        m_store.reset();
        PINManager::clearPIN();
        IntruderCameraService::shared().setCameraForTesting(nullptr);
    }

    void textsNameTheUnlockMethod() {
        show();
        QCOMPARE(toggle("protectionSwitch")->label(),
                 QStringLiteral("Require Login Password to pause Guard, remove apps, or quit"));
        QCOMPARE(toggle("touchIDSwitch")->label(), QStringLiteral("Use Login Password to unlock"));
        QCOMPARE(toggle("taskbarSwitch")->label(), QStringLiteral("Show app icon in taskbar"));
        QCOMPARE(toggle("sleepSwitch")->label(), QStringLiteral("Lock everything when computer sleeps"));
        QCOMPARE(toggle("fallbackSwitch")->label(), QStringLiteral("Allow login password as fallback"));
        QCOMPARE(child<QLabel>(m_view.get(), "panicShortcutKeys")->text(), QStringLiteral("Ctrl Alt Shift Super U"));
    }

    void pinRowFollowsThePinAndTheUnlockSetting_data() {
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<bool>("useTouchID");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::newRow("no PIN") << false << true
                                << "Not set — set a PIN to unlock without fingerprint or login password."
                                << "Set PIN";
        QTest::newRow("PIN, method on") << true << true << "Active — unlock with PIN or Login Password."
                                        << "Change PIN";
        QTest::newRow("PIN only") << true << false << "Active — unlock with PIN only."
                                  << "Change PIN";
    }
    void pinRowFollowsThePinAndTheUnlockSetting() {
        QFETCH(bool, hasPIN);
        QFETCH(bool, useTouchID);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        if (hasPIN)
            PINManager::setPIN(QStringLiteral("2468"));
        show();
        m_store->setUseTouchID(useTouchID);
        QCOMPARE(labelText(m_view.get(), "pinStatusLabel"), caption);
        QCOMPARE(child<KitButton>(m_view.get(), "pinButton")->title(), button);
        QCOMPARE(child(m_view.get(), "removePINButton")->isVisible(), hasPIN);
        QCOMPARE(toggle("fallbackSwitch")->isEnabled(), hasPIN);
    }

    // With the protection off the gate lets "Remove" through at once.
    void removeClearsThePinAndAllowsThePassword() {
        PINManager::setPIN(QStringLiteral("2468"));
        show();
        m_store->setAllowMacPasswordFallback(false);
        click("removePINButton");
        QTRY_VERIFY(!PINManager::hasPIN());
        QVERIFY(m_store->allowMacPasswordFallback());
        QVERIFY(toggle("fallbackSwitch")->isOn());
        QVERIFY(!toggle("fallbackSwitch")->isEnabled());
        QVERIFY(!child(m_view.get(), "removePINButton")->isVisible());
        QCOMPARE(child<KitButton>(m_view.get(), "pinButton")->title(), QStringLiteral("Set PIN"));
    }

    void awayTimer_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("afterSwitch");
        QTest::newRow("off, switched on") << qint64(0) << qint64(5);
        QTest::newRow("negative, switched on") << qint64(-3) << qint64(1);
        QTest::newRow("running, switched off") << qint64(12) << qint64(0);
    }
    void awayTimer() {
        QFETCH(qint64, stored);
        QFETCH(qint64, afterSwitch);
        show();
        QWidget* row = child(m_view.get(), "awayTimerRow");
        QVERIFY(!row->isVisible());
        m_store->setGracePeriodMinutes(stored);
        m_store->setLockOnAppSwitch(false);
        QVERIFY(row->isVisible());
        const auto expectShown = [this](qint64 minutes) {
            QCOMPARE(toggle("awayTimerSwitch")->isOn(), minutes > 0);
            auto* stepper = child<QSpinBox>(m_view.get(), "awayMinutesStepper");
            QCOMPARE(stepper->isVisible(), minutes >= 1);
            if (minutes >= 1)
                QCOMPARE(stepper->text(), QStringLiteral("%1 min").arg(minutes));
            QCOMPARE(labelText(m_view.get(), "awayTimerCaption"),
                     minutes > 0 ? QStringLiteral("Starts counting only after you switch away from the app. Never "
                                                  "interrupts while you're using it.")
                                 : QStringLiteral("Off — app stays unlocked until you quit it, click Lock Now, or "
                                                  "computer sleeps."));
        };
        expectShown(stored);
        click("awayTimerSwitch");
        QCOMPARE(m_store->gracePeriodMinutes(), afterSwitch);
        expectShown(afterSwitch);
    }

    void stepperStaysWithinOneAndTwoHundredForty() {
        show();
        m_store->setLockOnAppSwitch(false);
        m_store->setGracePeriodMinutes(2);
        auto* stepper = child<QSpinBox>(m_view.get(), "awayMinutesStepper");
        for (int i = 0; i < 3; ++i)
            stepper->stepDown();
        QCOMPARE(m_store->gracePeriodMinutes(), 1);
        m_store->setGracePeriodMinutes(239);
        QCOMPARE(stepper->value(), 239);
        for (int i = 0; i < 3; ++i)
            stepper->stepUp();
        QCOMPARE(m_store->gracePeriodMinutes(), 240);
        QCOMPARE(stepper->accessibleName(), QStringLiteral("240 min"));
    }

    // A stored timer beyond the stepper's range is shown at its end and stays as stored: only a step writes.
    void showingAnAwayTimerBeyondTheStepperWritesNothing() {
        m_store = std::make_unique<VaultStore>();
        m_store->setLockOnAppSwitch(false);
        m_store->setGracePeriodMinutes(500);
        const QByteArray saved = TestFiles::readFile(VaultStore::stateFilePath());
        m_view = std::make_unique<SettingsView>(*m_store);
        m_view->show();
        auto* stepper = child<QSpinBox>(m_view.get(), "awayMinutesStepper");
        QVERIFY(stepper->isVisible());
        QCOMPARE(stepper->value(), 240);
        QCOMPARE(m_store->gracePeriodMinutes(), 500);
        QCOMPARE(TestFiles::readFile(VaultStore::stateFilePath()), saved);
        m_store->setGracePeriodMinutes(300); // changed elsewhere: shown, not written back
        QCOMPARE(m_store->gracePeriodMinutes(), 300);
        stepper->stepDown();
        QCOMPARE(m_store->gracePeriodMinutes(), 239);
    }

    void idlePickerStoresExactlyItsChoices() {
        show();
        auto* picker = child<QComboBox>(m_view.get(), "idlePicker");
        QCOMPARE(picker->currentText(), QStringLiteral("Off"));
        QStringList titles;
        QList<qint64> stored;
        for (int i = 1; i < picker->count(); ++i) {
            QTest::keyClick(picker, Qt::Key_Down); // as the user steps through the closed picker
            titles.append(picker->currentText());
            stored.append(m_store->idleAutoLockMinutes());
        }
        QCOMPARE(titles, (QStringList{"2 minutes", "5 minutes", "15 minutes", "30 minutes"}));
        QCOMPARE(stored, (QList<qint64>{2, 5, 15, 30}));
        m_store->setIdleAutoLockMinutes(0);
        QCOMPARE(picker->currentText(), QStringLiteral("Off"));
    }

    void dependentSwitchesKeepTheirStoredValue() {
        show();
        m_store->setCloseAppsOnSleep(true);
        m_store->setLockOnSleep(false);
        QVERIFY(!toggle("closeAppsSwitch")->isEnabled());
        QVERIFY(toggle("closeAppsSwitch")->isOn());
        m_store->setLockOnSleep(true);
        QVERIFY(toggle("closeAppsSwitch")->isEnabled());
        m_store->setAllowMacPasswordFallback(false);
        QVERIFY(!toggle("fallbackSwitch")->isEnabled());
        QVERIFY(!toggle("fallbackSwitch")->isOn());
    }

    void replayShowsTheGuideAgain() {
        show();
        m_store->setHasCompletedOnboarding(true);
        m_store->setShowingOnboarding(false);
        click("replayButton");
        QVERIFY(m_store->showingOnboarding());
        QVERIFY(m_store->hasCompletedOnboarding());
    }

    void intruderPhotosAskForTheCameraFirst_data() {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("stored");
        QTest::newRow("authorised") << int(CameraAccess::authorized) << true;
        QTest::newRow("denied") << int(CameraAccess::denied) << false;
        QTest::newRow("no camera") << int(CameraAccess::noCamera) << false;
    }
    void intruderPhotosAskForTheCameraFirst() {
        QFETCH(int, access);
        QFETCH(bool, stored);
        IntruderCameraService::shared().setCameraForTesting(std::make_unique<StandInCamera>(CameraAccess(access)));
        show();
        click("intruderSwitch");
        QTRY_COMPARE(m_store->captureIntruderPhotos(), stored);
        QCOMPARE(toggle("intruderSwitch")->isOn(), stored);
        if (!stored)
            return;
        click("intruderSwitch");
        QVERIFY(!m_store->captureIntruderPhotos());
    }

    // At least four characters as the user sees them, both entries equal; nothing trimmed, no upper bound.
    void pinRules_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error"); // empty: saved
        const QString tooShort = QStringLiteral("PIN must be at least 4 characters.");
        QTest::newRow("three") << "123"
                               << "123" << tooShort;
        QTest::newRow("three, confirmation ignored") << "123"
                                                     << "999" << tooShort;
        QTest::newRow("three accented, six code points") << "e\u0301e\u0301e\u0301"
                                                         << "e\u0301e\u0301e\u0301" << tooShort;
        QTest::newRow("differ by one") << "1234"
                                       << "1235"
                                       << "PINs do not match.";
        QTest::newRow("four") << "1234"
                              << "1234"
                              << "";
        QTest::newRow("four accented") << "éèêë"
                                       << "éèêë"
                                       << "";
        QTest::newRow("four emoji sequences") << "👩‍💻🏳️‍🌈👍🏽🇫🇷"
                                              << "👩‍💻🏳️‍🌈👍🏽🇫🇷"
                                              << "";
        QTest::newRow("spaces kept") << " 12 "
                                     << " 12 "
                                     << "";
        QTest::newRow("longer than eight") << "123456789abc"
                                           << "123456789abc"
                                           << "";
    }
    void pinRules() {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        int saved = 0;
        QWidget presenter;
        auto* sheet = new SetPINSheet([&saved] { ++saved; }, &presenter);
        QPointer<SetPINSheet> alive(sheet);
        sheet->open();
        child<QLineEdit>(sheet, "pinField")->setText(pin);
        child<QLineEdit>(sheet, "confirmField")->setText(confirmation);
        QTest::keyClick(child<QLineEdit>(sheet, "confirmField"), Qt::Key_Return);
        if (!error.isEmpty()) {
            QCOMPARE(labelText(sheet, "errorLabel"), error);
            QVERIFY(sheet->isVisible());
            QCOMPARE(child<QLineEdit>(sheet, "pinField")->text(), pin);
            QCOMPARE(saved, 0);
            QVERIFY(!PINManager::hasPIN());
            return;
        }
        QCOMPARE(saved, 1);
        QTRY_VERIFY(!alive);
        QVERIFY(PINManager::verifyPIN(pin));
        QVERIFY(!PINManager::verifyPIN(pin.trimmed()) || pin == pin.trimmed());
    }

    void everyWayOfClosingEmptiesTheFields_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"escape", "cancel", "window close", "save"})
            QTest::newRow(how) << how;
    }
    void everyWayOfClosingEmptiesTheFields() {
        QFETCH(QString, how);
        QWidget presenter;
        auto* sheet = new SetPINSheet({}, &presenter);
        sheet->open();
        QPointer<QLineEdit> pin = child<QLineEdit>(sheet, "pinField");
        QPointer<QLineEdit> confirm = child<QLineEdit>(sheet, "confirmField");
        pin->setText(QStringLiteral("1357"));
        confirm->setText(QStringLiteral("1357"));
        if (how == QLatin1String("escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (how == QLatin1String("cancel"))
            child<KitButton>(sheet, "cancelButton")->click();
        else if (how == QLatin1String("window close"))
            sheet->close();
        else
            child<KitButton>(sheet, "saveButton")->click();
        QVERIFY(!sheet->isVisible());
        QVERIFY(pin && pin->text().isEmpty() && confirm->text().isEmpty());
        QCOMPARE(PINManager::hasPIN(), how == QLatin1String("save"));
        QTRY_VERIFY(!pin); // the sheet deletes itself
    }

    void aFailedAttemptDoesNotOutliveTheSheet() {
        show();
        click("pinButton");
        auto* sheet = child<SetPINSheet>(m_view.get(), "setPINSheet");
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(child<KitButton>(sheet, "saveButton")->isDefault());
        child<QLineEdit>(sheet, "pinField")->setText(QStringLiteral("12"));
        child<KitButton>(sheet, "saveButton")->click();
        QVERIFY(child(sheet, "errorLabel")->isVisible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!child<SetPINSheet>(m_view.get(), "setPINSheet"));
        click("pinButton");
        sheet = child<SetPINSheet>(m_view.get(), "setPINSheet");
        QVERIFY(child<QLineEdit>(sheet, "pinField")->text().isEmpty());
        QVERIFY(!child(sheet, "errorLabel")->isVisible());
        // A save updates the row.
        child<QLineEdit>(sheet, "pinField")->setText(QStringLiteral("8642"));
        child<QLineEdit>(sheet, "confirmField")->setText(QStringLiteral("8642"));
        child<KitButton>(sheet, "saveButton")->click();
        QCOMPARE(child<KitButton>(m_view.get(), "pinButton")->title(), QStringLiteral("Change PIN"));
        QVERIFY(child(m_view.get(), "removePINButton")->isVisible());
    }

    // Whatever the open dialog is pointed at, only a regular file of at most 16 MiB is read, and nothing waits.
    void readRefusesAnythingButASmallRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // %1: the path
        QTest::newRow("FIFO") << "fifo"
                              << "“backup.qkkey” is not a regular file.";
        QTest::newRow("device") << "device"
                                << "“zero” is not a regular file.";
        QTest::newRow("folder") << "folder"
                                << "“backup.qkkey” is a folder; choose the backup file itself.";
        QTest::newRow("20 MiB") << "huge"
                                << "“backup.qkkey” is larger than 16 MiB.";
        QTest::newRow("symbolic link") << "link"
                                       << "“backup.qkkey” is a link; choose the file itself.";
        QTest::newRow("missing") << "missing"
                                 << "“backup.qkkey” could not be opened: No such file or directory.";
    }
    void readRefusesAnythingButASmallRegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QString path = TestEnvironment::freshDataHome() + QStringLiteral("/backup.qkkey");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/zero");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("huge"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly) && QFile::resize(path, 20 * 1024 * 1024));
        else if (kind == QLatin1String("link")) {
            TestFiles::writeOrFail(path + QStringLiteral(".real"), "{}");
            QVERIFY(QFile::link(path + QStringLiteral(".real"), path));
        }
        // On a worker, so a read that blocked would fail the wait instead of hanging the test.
        QFuture<QString> outcome = QtConcurrent::run([path] {
            try {
                RecoveryBackupFile::read(path);
                return QStringLiteral("<read>");
            } catch (const Failure& failure) {
                return failure.description();
            }
        });
        const bool ended = QTest::qWaitFor([&] { return outcome.isFinished(); }, 5000);
        if (!ended && kind == QLatin1String("fifo")) {
            QFile writer(path); // lets the blocked read end before the test fails
            writer.open(QIODevice::WriteOnly);
        }
        QVERIFY2(ended, "the read waited");
        QCOMPARE(outcome.result(), error.replace(QStringLiteral("%1"), path));
    }

    void readTakesARegularFileUpToTheBound() {
        const QString path = TestEnvironment::freshDataHome() + QStringLiteral("/backup.qkkey");
        QVERIFY(QFile(path).open(QIODevice::WriteOnly) && QFile::resize(path, RecoveryBackupFile::maxBytes));
        QCOMPARE(RecoveryBackupFile::read(path).size(), RecoveryBackupFile::maxBytes);
        TestFiles::writeOrFail(path, "{\"keys\":{}}");
        QCOMPARE(RecoveryBackupFile::read(path), QByteArray("{\"keys\":{}}"));
    }

    // Owner-only from the first byte: neither the temporary file (looked at the moment it appears, while a large
    // backup is still being written) nor the result is ever open to others, whatever the umask.
    void writeIsOwnerOnlyFromTheFirstByte() {
        const QString folder = TestEnvironment::freshDataHome();
        const QString path = folder + QStringLiteral("/Quietkeep-Recovery.qkkey");
        TestFiles::writeOrFail(path, "earlier");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        const mode_t umask = ::umask(0);
        QHash<QString, int> created;
        {
            CreationWatch watch(folder);
            RecoveryBackupFile::write(path, QByteArray(64 * 1024 * 1024, 'k'));
            created = watch.stop();
        }
        ::umask(umask);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(QFileInfo(path).size(), 64 * 1024 * 1024);
        QVERIFY2(!created.isEmpty(), "no temporary file was seen");
        for (auto it = created.cbegin(); it != created.cend(); ++it) {
            QVERIFY2(it.value() != -1, qPrintable(it.key() + QStringLiteral(" was gone before it was looked at")));
            QCOMPARE(it.value() & 0077, 0);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Quietkeep-Recovery.qkkey"});
    }

    void exportAndImportReportInTheResultLine_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("content"); // of the file chosen for an import
        QTest::addColumn<QString>("message");    // %1: the file's path
        QTest::newRow("export") << "export" << QByteArray()
                                << "Recovery key saved to backup.qkkey. Store it offline or in a password manager.";
        QTest::newRow("export that cannot be written") << "export full disk" << QByteArray() << "Export failed: ";
        QTest::newRow("import") << "import"
                                << QByteArray(R"({"keys":{"file.A":"one","vault.B":"two","quietkeep.pin.hash":"x"}})")
                                << "Imported 2 recovery key(s) into local keystore.";
        QTest::newRow("import of the wrong shape") << "import" << QByteArray(R"({"keys":{"file.A":1}})")
                                                   << "Import failed: Invalid Quietkeep recovery key file.";
        QTest::newRow("import of what is not JSON") << "import" << QByteArray("not json") << "Import failed: ";
        QTest::newRow("import of a FIFO")
            << "import fifo" << QByteArray() << "Import failed: “backup.qkkey” is not a regular file.";
        QTest::newRow("import through a link") << "import link" << QByteArray(R"({"keys":{}})")
                                               << "Import failed: “backup.qkkey” is a link; choose the file itself.";
    }
    void exportAndImportReportInTheResultLine() {
        QFETCH(QString, action);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = TestEnvironment::freshDataHome() + QStringLiteral("/backup.qkkey");
        show();
        OmbrelKeychain::saveSecret(QStringLiteral("secret"), QStringLiteral("file.EXPORTED"));
        if (action.startsWith(QLatin1String("export"))) {
            TestFiles::writeOrFail(path, "earlier");
            if (action.endsWith(QLatin1String("full disk"))) {
                const FileSizeLimit full(4);
                choose("exportButton", QStringLiteral("exportDialog"), path);
            } else {
                choose("exportButton", QStringLiteral("exportDialog"), path);
            }
        } else {
            if (action.endsWith(QLatin1String("fifo"))) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (action.endsWith(QLatin1String("link"))) {
                TestFiles::writeOrFail(path + QStringLiteral(".real"), content);
                QVERIFY(QFile::link(path + QStringLiteral(".real"), path));
            } else {
                TestFiles::writeOrFail(path, content);
            }
            choose("importButton", QStringLiteral("importDialog"), path);
        }
        auto* line = child<QLabel>(m_view.get(), "recoveryMessageLabel");
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().startsWith(message) && line->text().size() > QStringLiteral("Import failed: ").size(),
                 qPrintable(line->text()));
        QCOMPARE(line->palette().color(QPalette::WindowText), OmbrelBrand::success());
        if (action == QLatin1String("export")) {
            QCOMPARE(modeOf(path), 0600);
            QVERIFY(TestFiles::readFile(path).contains("file.EXPORTED"));
        } else if (action.startsWith(QLatin1String("export"))) {
            QCOMPARE(TestFiles::readFile(path), QByteArray("earlier"));
        } else if (message.startsWith(QLatin1String("Imported"))) {
            QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("vault.B")), QStringLiteral("two"));
            QVERIFY(!PINManager::hasPIN());
        }
    }
};

QK_TEST_MAIN(SettingsViewTest)
#include "tst_settings_view.moc"
