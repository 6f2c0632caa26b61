// The first-run guide under a real X server and window manager, worked with real pointer clicks and key presses
// (xdotool): walking its steps, a PIN in the real secret store, the login password checked by real PAM for
// "Change PIN" and for a first PIN on a replay, the words of a computer without a fingerprint reader, the
// switches against this computer's camera and autostart folder, a file chosen in the open dialog and sealed, a
// container dragged onto the drop zone, and finishing.
#include "platform/Autostart.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ImageTestSupport.h"
#include "support/ScreenDriver.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/models/BiometryLabel.h"
#include "ui/onboarding/FirstLockStep.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/MainView.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/KitButton.h"
#include "ui/style/SymbolView.h"

#include <QApplication>
#include <QDrag>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include <memory>

namespace {

QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

bool click(const QWidget* widget) {
    const QPoint at = centreOf(widget);
    return X11Test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
}

bool type(const QString& text) {
    return X11Test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, 20);
}

bool key(const QString& name) {
    return X11Test::xdotool({QStringLiteral("key"), name});
}

template <typename T = QWidget> T* child(const QWidget* parent, const char* name) {
    return parent->findChild<T*>(QLatin1String(name));
}

QJsonObject savedState() {
    return QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath())).object();
}

// Whether the screen shows `colour` somewhere inside `widget`.
bool screenShows(const QWidget* widget, const QColor& colour) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return ImageTest::containsColour(QGuiApplication::primaryScreen()
                                         ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                                         .toImage(),
                                     colour);
}

// A small window that starts dragging a file's URL when pressed, as a file manager does.
class DragSource : public QWidget {
public:
    explicit DragSource(const QString& path) : m_path(path) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
        setFixedSize(140, 90);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* carried = new QMimeData;
        carried->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(carried);
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_path;
};

} // namespace

class OnboardingX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<QWidget> m_host;
    QPointer<OnboardingView> m_view;

    QWidget* step(int index) const { return m_view->stepView(index); }

    // Clicks the named button of the current step and waits for the step it leads to.
    void press(const char* name, int expected) {
        auto* button = child<QAbstractButton>(step(m_view->step()), name);
        QVERIFY2(button && button->isVisible(), name);
        QVERIFY(click(button));
        QTRY_COMPARE(m_view->step(), expected);
        QTRY_VERIFY(step(expected)->isVisible());
        QCOMPARE(m_view->wideDot(), expected);
    }

    // The main window of a first start, which presents the guide.
    void openGuide() {
        m_store = std::make_unique<VaultStore>();
        QVERIFY(m_store->showingOnboarding());
        auto* window = new MainView(*m_store);
        m_host.reset(window);
        window->move(200, 80);
        window->show();
        QTRY_VERIFY(window->onboardingSheet());
        m_view = window->onboardingSheet();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        QTRY_VERIFY(m_view->isActiveWindow());
        // The sheet follows the main window to where the window manager puts it: clicks wait until it stays.
        QVERIFY(ScreenDriver::waitForWindow(m_view->window()));
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
    }

    void init() {
        TestEnvironment::freshDataHome();
        QFile::remove(Autostart::entryPath());
        openGuide();
    }
    void cleanup() {
        m_host.reset();
        m_store.reset();
    }

    void clicksWalkEveryStepForwardAndBack() {
        QCOMPARE(m_view->step(), 0);
        press("getStartedButton", 1);
        press("backButton", 0);
        press("getStartedButton", 1);
        press("continueButton", 2);
        press("backButton", 1);
        press("continueButton", 2);
        press("skipPINButton", 3);
        press("backButton", 2);
        press("saveAndContinueButton", 3);
        press("continueButton", 4);
        press("backButton", 3);
        press("continueButton", 4);
        QVERIFY(!PINManager::hasPIN());
        QVERIFY(!m_store->hasCompletedOnboarding());
    }

    void aTypedPINIsStoredAndChangingItAsksForTheLoginPassword() {
        press("getStartedButton", 1);
        press("continueButton", 2);
        auto* field = child<QLineEdit>(step(2), "pinField");
        QVERIFY(click(field));
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(type(QStringLiteral("4826")));
        QTRY_COMPARE(field->text(), QStringLiteral("4826"));
        QVERIFY(key(QStringLiteral("Return"))); // saves nothing
        QVERIFY(!PINManager::hasPIN());
        QVERIFY(click(child(step(2), "savePINButton")));
        QTRY_VERIFY(PINManager::hasPIN());
        QVERIFY(PINManager::verifyPIN(QStringLiteral("4826")));
        QTRY_VERIFY(child(step(2), "changePINButton")->isVisible());
        QVERIFY(!child(step(2), "skipPINButton")->isVisible());

        // A stored PIN is replaced only by its owner: the login password, through PAM.
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(click(child(step(2), "changePINButton")));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Change Quietkeep PIN"));
        QTRY_VERIFY(field->isVisible());
        QVERIFY(child(step(2), "skipPINButton")->isVisible());
        QVERIFY(PINManager::verifyPIN(QStringLiteral("4826")));
    }

    // On a replay of the guide (Settings' "Replay Welcome Setup") with the controls protected, a first PIN is set
    // only by the owner: refused, nothing is stored and the step says why; passed, the PIN is. "Save & Continue →"
    // waits for the owner's answer.
    void aReplaySetsAFirstPINOnlyForTheOwner() {
        m_host.reset();
        m_store->setHasCompletedOnboarding(true);
        m_store->setShowingOnboarding(true);
        auto* window = new MainView(*m_store);
        m_host.reset(window);
        window->show();
        QTRY_VERIFY(window->onboardingSheet());
        m_view = window->onboardingSheet();
        QTRY_VERIFY(m_view->isActiveWindow());
        QVERIFY(ScreenDriver::waitForWindow(m_view->window()));
        press("getStartedButton", 1);
        press("continueButton", 2);
        auto* field = child<QLineEdit>(step(2), "pinField");
        auto* hint = child<QLabel>(step(2), "pinHintLabel");
        struct Attempt {
            const char* button;
            bool owner;
        };
        for (const Attempt attempt : {Attempt{"savePINButton", false}, Attempt{"saveAndContinueButton", false},
                                      Attempt{"saveAndContinueButton", true}}) {
            // The refused attempt's dialog has left the screen (it is no longer the active window), and this window
            // is active and placed, so the click reaches the field. Right after the dialog a first click can still
            // leave the focus nowhere, and the window manager may not give the sheet the activation back (both seen
            // under load): the field is clicked again, a few times at most, until it has the focus.
            QTRY_VERIFY(!QApplication::activeWindow() || QApplication::activeWindow()->isVisible());
            field->clear();
            for (int tries = 0; tries < 3 && !field->hasFocus(); ++tries) {
                // The click itself activates the sheet where the window manager has not given it back yet.
                static_cast<void>(ScreenDriver::waitForWindow(m_view->window()));
                QVERIFY(click(field));
                static_cast<void>(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
            }
            QTRY_VERIFY(field->hasFocus());
            QVERIFY(type(QStringLiteral("5173")));
            QTRY_COMPARE(field->text(), QStringLiteral("5173"));
            QVERIFY(click(child(step(2), attempt.button)));
            // The owner is asked; the guide stays on this step meanwhile.
            QTRY_VERIFY(AuthTestSupport::visibleAuthWindow());
            QCOMPARE(m_view->step(), 2);
            if (attempt.owner)
                AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
            else
                AuthTestSupport::cancelNextAuthDialog();
            QVERIFY(AuthTestSupport::waitForQueuedActions());
            QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Set Quietkeep PIN"));
            if (!attempt.owner) {
                QTRY_COMPARE(hint->text(), QStringLiteral("Authentication required: Authentication cancelled."));
                QVERIFY(hint->isVisible());
                QCOMPARE(m_view->step(), 2);
                QVERIFY(!PINManager::hasPIN());
            }
        }
        QTRY_COMPARE(m_view->step(), 3);
        QVERIFY(PINManager::hasPIN());
        QVERIFY(PINManager::verifyPIN(QStringLiteral("5173")));
    }

    // Without a fingerprint reader the unlock method is the login password, and the guide says so.
    void theWordsFollowTheLoginPassword() {
        QTRY_VERIFY(BiometryLabel::instance().isKnown());
        QCOMPARE(BiometryLabel::instance().text(), QStringLiteral("Login Password"));
        press("getStartedButton", 1);
        press("continueButton", 2);
        QCOMPARE(child<QLabel>(step(2), "biometryTitle")->text(), QStringLiteral("Login Password"));
        QCOMPARE(child<QLabel>(step(2), "biometryDescription")->text(),
                 QStringLiteral("Unlock apps, .qkeep files, and vaults with your login password."));
        auto* card = child(step(2), "biometryCard");
        const QList<SymbolView*> symbols = card->findChildren<SymbolView*>();
        QCOMPARE(symbols.size(), 1);
        QCOMPARE(symbols.first()->symbol(), QStringLiteral("key.fill"));
        QTRY_VERIFY(screenShows(symbols.first(), OnboardingColors::accentSoft()));
    }

    void theSwitchesMeetThisComputer() {
        press("getStartedButton", 1);
        press("continueButton", 2);
        press("skipPINButton", 3);
        auto* camera = child<ControlledSwitch>(step(3), "cameraSwitch");
        auto* login = child<ControlledSwitch>(step(3), "loginSwitch");
        // The file manager's window list needs no permission: the row shows it granted, with nothing to press.
        QVERIFY(child(step(3), "fileManagerGranted")->isVisible());
        QCOMPARE(child<QLabel>(step(3), "fileManagerGrantedLabel")->text(), QStringLiteral("✓ Granted"));
        QVERIFY(!child(step(3), "allowButton"));

        // No camera here: the switch stays off, the setting false, and the row says why.
        auto* noCamera = child<QLabel>(step(3), "noCameraLabel");
        QVERIFY(!noCamera->isVisible());
        QVERIFY(click(camera));
        QTRY_VERIFY(savedState().contains(QStringLiteral("captureIntruderPhotos")));
        QCOMPARE(savedState().value(QStringLiteral("captureIntruderPhotos")), QJsonValue(false));
        QVERIFY(!camera->isOn());
        QTRY_VERIFY(noCamera->isVisible());
        QCOMPARE(noCamera->text(), QStringLiteral("No camera found"));
        QTRY_VERIFY(screenShows(noCamera, OnboardingColors::amberText()));
        QVERIFY(click(login));
        QTRY_VERIFY(login->isOn());
        QVERIFY(Autostart::isEnabled());
        QVERIFY(TestFiles::readFile(Autostart::entryPath()).contains("Exec="));
    }

    void aChosenFileIsSealedAndADroppedContainerRefused() {
        const QString folder = TestEnvironment::root() + QStringLiteral("/first-lock");
        const QString file = folder + QStringLiteral("/tax-return-2026.pdf");
        const QString container = folder + QStringLiteral("/old.pdf.qkeep");
        TestFiles::writeOrFail(file, "Tax return 2026");
        TestFiles::writeOrFail(container, "QKP2 not really");
        press("getStartedButton", 1);
        press("continueButton", 2);
        press("skipPINButton", 3);
        press("continueButton", 4);
        auto* firstLock = static_cast<FirstLockStep*>(step(4));

        // The zone opens the open dialog; the file's path typed there and Return.
        QVERIFY(click(child(firstLock, "dropZone")));
        QWidget* panel = nullptr;
        QTRY_VERIFY((panel = ScreenDriver::visibleWindowNamed(QStringLiteral("sealPanel"))));
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        auto* name = child<QLineEdit>(panel, "fileNameEdit");
        QVERIFY(click(name));
        QTRY_VERIFY(name->hasFocus());
        QVERIFY(type(file));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(firstLock->lockedFirstItemName(), 20000);
        QCOMPARE(*firstLock->lockedFirstItemName(), QStringLiteral("tax-return-2026.pdf"));
        QCOMPARE(child<QLabel>(firstLock, "dropZoneTitle")->text(), QStringLiteral("Sealed tax-return-2026.pdf.qkeep"));
        QCOMPARE(child<QLabel>(firstLock, "dropZoneSubtitle")->text(),
                 QStringLiteral("Double-click it in the file manager anytime to unlock with your login password"));
        QVERIFY(QFile::exists(file + QStringLiteral(".qkeep")));
        QVERIFY(!QFile::exists(file));
        QTRY_VERIFY(screenShows(child(firstLock, "dropZoneTitle"), OnboardingColors::greenText()));
        QVERIFY(child(firstLock, "openDashboardButton")->isVisible());

        // A container dragged from another window onto the zone: refused, the zone says why.
        DragSource source(container);
        source.move(20, 660);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        const QPoint from = centreOf(&source);
        const QPoint to = centreOf(child(firstLock, "dropZone"));
        QStringList moves{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int part = 1; part <= 8; ++part) {
            const QPoint at = from + (to - from) * part / 8;
            moves << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                  << QString::number(at.x()) << QString::number(at.y());
        }
        moves << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
        QProcess drag;
        drag.start(QStringLiteral("/usr/bin/timeout"),
                   QStringList{QStringLiteral("-s"), QStringLiteral("KILL"), QStringLiteral("20"),
                               QStringLiteral("/usr/bin/xdotool")} +
                       moves);
        QTRY_VERIFY_WITH_TIMEOUT(firstLock->sealFailure(), 20000);
        QVERIFY(drag.state() == QProcess::NotRunning || drag.waitForFinished(20000));
        QCOMPARE(*firstLock->sealFailure(), QStringLiteral("Item is already locked."));
        QVERIFY(child(firstLock, "sealFailureLabel")->isVisible());
        QCOMPARE(TestFiles::readFile(container), QByteArray("QKP2 not really"));
        QCOMPARE(m_store->protectedFiles().size(), 1);
    }

    void anAppLockedInThePickerThenFinishing() {
        const QString editor = QStringLiteral("org.quietkeep.test.Editor");
        TestFiles::writeOrFail(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/") + editor +
                                   QStringLiteral(".desktop"),
                               "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/false\n");
        press("getStartedButton", 1);
        press("continueButton", 2);
        press("skipPINButton", 3);
        press("continueButton", 4);
        QVERIFY(click(child(step(4), "lockFirstAppButton")));
        QWidget* picker = nullptr;
        QTRY_VERIFY((picker = ScreenDriver::visibleWindowNamed(QStringLiteral("appPickerSheet"))));
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QWidget* row = nullptr;
        QTRY_VERIFY((row = picker->findChild<QWidget*>(QStringLiteral("appRow-") + editor)));
        QTRY_VERIFY(row->isVisible());
        QVERIFY(click(child(row, "lockButton")));
        QTRY_COMPARE(m_store->lockedApps().size(), 1);
        QVERIFY(click(child(picker, "doneButton")));
        QTRY_VERIFY(!ScreenDriver::visibleWindowNamed(QStringLiteral("appPickerSheet")));
        QTRY_VERIFY(child(step(4), "openDashboardButton")->isVisible());
        QVERIFY(click(child(step(4), "openDashboardButton")));
        QTRY_VERIFY(!m_view || !m_view->isVisible());
        QVERIFY(!m_store->showingOnboarding());
        QCOMPARE(savedState().value(QStringLiteral("hasCompletedOnboarding")), QJsonValue(true));
        // A new store (the next start) no longer shows the guide.
        cleanup();
        VaultStore next;
        QVERIFY(next.hasCompletedOnboarding());
        QVERIFY(!next.showingOnboarding());
    }
};

QK_TEST_MAIN(OnboardingX11Test)
#include "tst_onboarding_x11.moc"
