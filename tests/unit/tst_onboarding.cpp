// The first-run guide as a user meets it, offscreen over the real store, secret store, autostart folder and files:
// the step changes, the demonstration, the PIN with its gate, the settings the switches write, the first seal and
// the ways the guide ends.
#include "base/AppPaths.h"
#include "guard/IntruderCameraService.h"
#include "platform/Autostart.h"
#include "platform/Camera.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/AwaitTask.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/onboarding/DemoStep.h"
#include "ui/onboarding/FirstLockStep.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/PermissionsStep.h"
#include "ui/onboarding/UnlockMethodStep.h"
#include "ui/onboarding/WelcomeStep.h"
#include "ui/style/AppTheme.h"
#include "ui/style/CardFrame.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/KitButton.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <memory>

namespace {

// The camera of a computer that has one the user may open; the guide only asks whether it may be used.
class UsableCamera : public Camera {
public:
    CameraAccess access() override { return CameraAccess::authorized; }
    std::unique_ptr<CameraSession> openDefault() override { return nullptr; }
};

QJsonObject savedState() {
    return QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath())).object();
}

template <typename T = QWidget> T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

QString textOf(QWidget* parent, const char* name) {
    if (auto* label = child<QLabel>(parent, name))
        return label->text();
    return {};
}

bool shown(QWidget* parent, const char* name) {
    QWidget* widget = child(parent, name);
    return widget && widget->isVisibleTo(parent);
}

void click(QWidget* parent, const char* name) {
    auto* button = child<QAbstractButton>(parent, name);
    QVERIFY2(button && button->isVisible(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The guide opened over a main window, as the main window opens it.
struct Guide {
    QWidget host;
    QPointer<OnboardingView> view;

    explicit Guide(VaultStore& store) {
        host.resize(860, 560);
        host.show();
        view = new OnboardingView(store, &host);
        view->open();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }

    QWidget* step(int index) const { return view->stepView(index); }

    // Walks on from the first step with the forward buttons.
    void walkTo(int target) {
        const char* forward[] = {"getStartedButton", "continueButton", "skipPINButton", "continueButton"};
        while (view->step() < target) {
            const int from = view->step();
            click(step(from), forward[from]);
            QCOMPARE(view->step(), from + 1);
        }
    }
};

// The admin gate's PIN prompt, once it is up.
QWidget* adminPrompt() {
    QWidget* found = nullptr;
    const bool up = QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("adminPINPrompt") && window->isVisible())
                    found = window;
            return found != nullptr;
        },
        5000);
    return up ? found : nullptr;
}

void answerAdminPrompt(const std::optional<QString>& pin) {
    QWidget* prompt = adminPrompt();
    QVERIFY(prompt);
    if (pin)
        child<QLineEdit>(prompt, "adminPINField")->setText(*pin);
    for (auto* button : prompt->findChildren<QPushButton*>())
        if (button->text() == (pin ? QStringLiteral("Confirm") : QStringLiteral("Cancel"))) {
            button->click();
            return;
        }
    QFAIL("no button to answer the PIN prompt");
}

// No step change is under way: no fade or dot animation of the kit runs below `view`.
bool settled(QWidget* view) {
    for (const QObject* animation : view->findChildren<QVariantAnimation*>())
        if (animation->objectName().startsWith(QLatin1String("qk-animation-")))
            return false;
    return true;
}

QMimeData* urls(const QList<QUrl>& list) {
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

} // namespace

class OnboardingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    QString m_items;

    VaultStore& store() { return *m_store; }

private Q_SLOTS:
    void init() {
        m_items = TestEnvironment::freshDataHome() + QStringLiteral("/items");
        QDir().mkpath(m_items);
        QFile::remove(Autostart::entryPath());
        m_store = std::make_unique<VaultStore>();
    }
    void cleanup() {
        m_store.reset();
        IntruderCameraService::shared().setCameraForTesting(nullptr);
    }

    void aFreshGuideShowsItsFirstStep() {
        Guide guide(store());
        QCOMPARE(guide.view->size(), QSize(680, 550));
        QCOMPARE(guide.view->windowModality(), Qt::WindowModal);
        QCOMPARE(textOf(guide.view, "headerTitle"), QStringLiteral("Quietkeep — by Ombrelian"));
        QCOMPARE(guide.view->step(), 0);
        QCOMPARE(guide.view->wideDot(), 0);
        for (int step = 0; step < OnboardingView::stepCount; ++step)
            QCOMPARE(guide.step(step)->isVisible(), step == 0);
        QCOMPARE(textOf(guide.step(0), "stepTitle"), QStringLiteral("Privacy that feels built into Linux."));
        // The only control of the step, and no default button anywhere: Return presses nothing.
        const auto buttons = guide.step(0)->findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(static_cast<KitButton*>(buttons.first())->title(), QStringLiteral("Get Started →"));
        for (auto* button : guide.view->findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
        // The logo breathes between its two scales.
        const qreal first = static_cast<WelcomeStep*>(guide.step(0))->logoScale();
        QTRY_VERIFY(qAbs(static_cast<WelcomeStep*>(guide.step(0))->logoScale() - first) > 0.005);
        QVERIFY(static_cast<WelcomeStep*>(guide.step(0))->logoScale() >= 0.99 - 1e-9);
        QVERIFY(static_cast<WelcomeStep*>(guide.step(0))->logoScale() <= 1.035 + 1e-9);
    }

    void everyNavigationButtonGoesWhereItSays_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("to");
        QTest::newRow("Get Started") << 0 << "getStartedButton" << 1;
        QTest::newRow("1 back") << 1 << "backButton" << 0;
        QTest::newRow("1 continue") << 1 << "continueButton" << 2;
        QTest::newRow("2 back") << 2 << "backButton" << 1;
        QTest::newRow("Skip PIN") << 2 << "skipPINButton" << 3;
        QTest::newRow("Save & Continue") << 2 << "saveAndContinueButton" << 3;
        QTest::newRow("3 back") << 3 << "backButton" << 2;
        QTest::newRow("3 continue") << 3 << "continueButton" << 4;
        QTest::newRow("4 back") << 4 << "backButton" << 3;
    }
    void everyNavigationButtonGoesWhereItSays() {
        QFETCH(int, from);
        QFETCH(QString, button);
        QFETCH(int, to);
        Guide guide(store());
        guide.walkTo(from);
        click(guide.step(from), qPrintable(button));
        QCOMPARE(guide.view->step(), to);
        QCOMPARE(guide.view->wideDot(), to);
        QTRY_VERIFY(settled(guide.view));
        for (int step = 0; step < OnboardingView::stepCount; ++step)
            QCOMPARE(guide.step(step)->isVisible(), step == to);
        // Nothing but the step changed: no PIN, no setting, no event.
        QVERIFY(!PINManager::hasPIN());
        QVERIFY(!store().hasCompletedOnboarding());
        QVERIFY(store().events().isEmpty());
        QCOMPARE(Autostart::isEnabled(), false);
    }

    void theDemonstrationOnlyChangesItsPictures() {
        Guide guide(store());
        guide.walkTo(1);
        QWidget* app = child(guide.step(1), "appDemoCard");
        QWidget* file = child(guide.step(1), "fileDemoCard");
        QCOMPARE(textOf(app, "previewCaption"), QStringLiteral("WhatsApp • Private Chats"));
        QCOMPARE(textOf(file, "previewCaption"), QStringLiteral("tax-return-2026.pdf"));
        QVERIFY(!shown(file, "previewBadge"));

        click(app, "appDemoButton");
        QCOMPARE(textOf(app, "previewCaption"), QStringLiteral("Frozen & Blurred • Fingerprint"));
        QCOMPARE(child<KitButton>(app, "appDemoButton")->title(), QStringLiteral("Simulate Unlock"));
        QCOMPARE(textOf(file, "previewCaption"), QStringLiteral("tax-return-2026.pdf")); // independent
        click(file, "fileDemoButton");
        QCOMPARE(textOf(file, "previewCaption"), QStringLiteral("tax-return-2026.pdf.qkeep"));
        QVERIFY(shown(file, "previewBadge"));
        QCOMPARE(textOf(file, "previewBadge"), QStringLiteral("AES-256-GCM Sealed"));

        // The looks stay across step changes; a second click restores the open look.
        click(guide.step(1), "continueButton");
        click(guide.step(2), "backButton");
        QVERIFY(static_cast<DemoStep*>(guide.step(1))->appDemoLocked());
        click(app, "appDemoButton");
        QCOMPARE(textOf(app, "previewCaption"), QStringLiteral("WhatsApp • Private Chats"));
        QCOMPARE(child<KitButton>(app, "appDemoButton")->title(), QStringLiteral("Simulate App Lock"));

        QVERIFY(store().events().isEmpty());
        QVERIFY(store().protectedFiles().isEmpty());
        QCOMPARE(QDir(m_items).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void aPINNeedsFourCharactersAsTheUserSeesThem_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("three accented letters") << QStringLiteral("e\u0301e\u0301e\u0301") << false;
        QTest::newRow("four digits") << "2468" << true;
        QTest::newRow("four letters") << "abcd" << true;
        QTest::newRow("digits and a space") << "12 34" << true;
        QTest::newRow("twelve digits") << "123456789012" << true;
        QTest::newRow("four emoji") << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600") << true;
    }
    void aPINNeedsFourCharactersAsTheUserSeesThem() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Guide guide(store());
        guide.walkTo(2);
        QWidget* step = guide.step(2);
        QCOMPARE(textOf(step, "pinHintLabel"), QStringLiteral("Optional 4–8 digit PIN"));
        QVERIFY(!child<ControlledSwitch>(step, "fallbackSwitch")->isEnabled());
        child<QLineEdit>(step, "pinField")->setText(typed);
        click(step, "savePINButton");

        QCOMPARE(PINManager::hasPIN(), accepted);
        QCOMPARE(static_cast<UnlockMethodStep*>(step)->pinSaved(), accepted);
        QCOMPARE(shown(step, "pinSavedLabel"), accepted);
        QCOMPARE(shown(step, "pinField"), !accepted);
        QCOMPARE(shown(step, "skipPINButton"), !accepted);
        QCOMPARE(child<ControlledSwitch>(step, "fallbackSwitch")->isEnabled(), accepted);
        if (accepted) {
            QVERIFY(PINManager::verifyPIN(typed));
            QCOMPARE(child<QLineEdit>(step, "pinField")->text(), QString());
        } else {
            QCOMPARE(textOf(step, "pinHintLabel"), QStringLiteral("Minimum 4 digits."));
            QCOMPARE(child<QLineEdit>(step, "pinField")->text(), typed);
        }
    }

    void returnInThePINFieldSavesNothing() {
        Guide guide(store());
        guide.walkTo(2);
        auto* field = child<QLineEdit>(guide.step(2), "pinField");
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("2468"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!PINManager::hasPIN());
        QVERIFY(guide.view->isVisible());
        QCOMPARE(guide.view->step(), 2);
    }

    void saveAndContinueMovesOnWhateverTheSave_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("nothing typed") << "" << false;
        QTest::newRow("two digits") << "12" << false;
        QTest::newRow("a PIN") << "2468" << true;
    }
    void saveAndContinueMovesOnWhateverTheSave() {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        Guide guide(store());
        guide.walkTo(2);
        QWidget* step = guide.step(2);
        child<QLineEdit>(step, "pinField")->setText(typed);
        click(step, "saveAndContinueButton");
        QCOMPARE(guide.view->step(), 3);
        QCOMPARE(PINManager::hasPIN(), stored);
        // Coming back: a short entry waits in the field without a message.
        click(guide.step(3), "backButton");
        QCOMPARE(static_cast<UnlockMethodStep*>(step)->pinError(), std::nullopt);
        QCOMPARE(child<QLineEdit>(step, "pinField")->text(), stored ? QString() : typed);
        if (stored) {
            // In the saved state it stores nothing again.
            const QString hash = OmbrelKeychain::readSecret(QStringLiteral("quietkeep.pin.hash")).value_or(QString());
            click(step, "saveAndContinueButton");
            QCOMPARE(OmbrelKeychain::readSecret(QStringLiteral("quietkeep.pin.hash")).value_or(QString()), hash);
        }
    }

    void aPINTheSecretStoreCannotTakeShowsWhy() {
        Guide guide(store());
        guide.walkTo(2);
        QWidget* step = guide.step(2);
        // The data folder is a file now: nothing can be written below it.
        const QString folder = AppPaths::dataFolder();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(TestFiles::writeFile(folder, "not a folder"));
        child<QLineEdit>(step, "pinField")->setText(QStringLiteral("2468"));
        click(step, "saveAndContinueButton");
        QCOMPARE(guide.view->step(), 3);
        click(guide.step(3), "backButton");
        const std::optional<QString> error = static_cast<UnlockMethodStep*>(step)->pinError();
        QVERIFY(error && !error->isEmpty());
        QCOMPARE(textOf(step, "pinHintLabel"), *error);
        QCOMPARE(child<QLineEdit>(step, "pinField")->text(), QStringLiteral("2468"));
        QVERIFY(!static_cast<UnlockMethodStep*>(step)->pinSaved());
        QVERIFY(QFile::remove(folder));
        QVERIFY(!PINManager::hasPIN());
    }

    void changingAStoredPINPassesTheGate_data() {
        QTest::addColumn<bool>("protectedControls");
        QTest::addColumn<std::optional<QString>>("answer"); // nothing: cancelled
        QTest::addColumn<bool>("entryShown");
        QTest::newRow("unprotected: no prompt") << false << std::optional<QString>() << true;
        QTest::newRow("right PIN") << true << std::optional<QString>(QStringLiteral("1357")) << true;
        QTest::newRow("wrong PIN") << true << std::optional<QString>(QStringLiteral("0000")) << false;
        QTest::newRow("cancelled") << true << std::optional<QString>() << false;
    }
    void changingAStoredPINPassesTheGate() {
        QFETCH(bool, protectedControls);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, entryShown);
        PINManager::setPIN(QStringLiteral("1357"));
        store().setProtectQuietkeepControls(protectedControls);
        store().setUseTouchID(false); // the gate asks for the PIN
        store().setAllowMacPasswordFallback(false);
        Guide guide(store());
        guide.walkTo(1);
        click(guide.step(1), "continueButton");
        QWidget* step = guide.step(2);
        QVERIFY(shown(step, "pinSavedLabel")); // a PIN was there when the guide opened
        QVERIFY(!shown(step, "skipPINButton"));
        QVERIFY(child<ControlledSwitch>(step, "fallbackSwitch")->isOn());

        click(step, "changePINButton");
        if (protectedControls)
            answerAdminPrompt(answer);
        QTRY_COMPARE(shown(step, "pinField"), entryShown);
        QCOMPARE(shown(step, "pinSavedLabel"), !entryShown);
        QCOMPARE(shown(step, "skipPINButton"), entryShown);
        // The fallback switch keeps what it shows, but only a saved PIN lets it move.
        QVERIFY(child<ControlledSwitch>(step, "fallbackSwitch")->isOn());
        QCOMPARE(child<ControlledSwitch>(step, "fallbackSwitch")->isEnabled(), !entryShown);
        QVERIFY(PINManager::verifyPIN(QStringLiteral("1357"))); // still in force either way
        if (entryShown) {
            click(step, "skipPINButton");
            QCOMPARE(guide.view->step(), 3);
            QVERIFY(PINManager::verifyPIN(QStringLiteral("1357")));
        }
    }

    void theSwitchesWriteTheSettingsAtOnce() {
        PINManager::setPIN(QStringLiteral("1357"));
        store().setProtectQuietkeepControls(false);
        Guide guide(store());
        guide.walkTo(1);
        click(guide.step(1), "continueButton");
        QWidget* step = guide.step(2);
        auto* biometry = child<ControlledSwitch>(step, "biometrySwitch");
        auto* fallback = child<ControlledSwitch>(step, "fallbackSwitch");
        QVERIFY(biometry->isOn());
        QVERIFY(!fallback->isOn());
        QTest::mouseClick(biometry, Qt::LeftButton);
        QTest::mouseClick(fallback, Qt::LeftButton);
        QVERIFY(!biometry->isOn());
        QVERIFY(fallback->isOn());
        QCOMPARE(savedState().value(QStringLiteral("useTouchID")), QJsonValue(false));
        QCOMPARE(savedState().value(QStringLiteral("allowMacPasswordFallback")), QJsonValue(false));
    }

    void theCameraSwitchTurnsOnOnlyWithAUsableCamera_data() {
        QTest::addColumn<bool>("usable");
        QTest::newRow("this computer's cameras") << false;
        QTest::newRow("a camera that may be opened") << true;
    }
    void theCameraSwitchTurnsOnOnlyWithAUsableCamera() {
        QFETCH(bool, usable);
        if (usable)
            IntruderCameraService::shared().setCameraForTesting(std::make_unique<UsableCamera>());
        else if (awaitTask(IntruderCameraService::shared().requestPermissionIfNeeded()))
            QSKIP("this computer has a camera this test may open");
        Guide guide(store());
        guide.walkTo(3);
        auto* camera = child<ControlledSwitch>(guide.step(3), "cameraSwitch");
        QTest::mouseClick(camera, Qt::LeftButton);
        QTRY_COMPARE(savedState().value(QStringLiteral("captureIntruderPhotos")), QJsonValue(usable));
        QCOMPARE(camera->isOn(), usable);
        if (usable) {
            QTest::mouseClick(camera, Qt::LeftButton); // off at once
            QVERIFY(!camera->isOn());
            QCOMPARE(savedState().value(QStringLiteral("captureIntruderPhotos")), QJsonValue(false));
        }
    }

    void theLoginSwitchEndsOnWhatTheAutostartEntrySays() {
        Guide guide(store());
        guide.walkTo(3);
        auto* login = child<ControlledSwitch>(guide.step(3), "loginSwitch");
        QVERIFY(!login->isOn());
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(login->isOn());
        QVERIFY(QFile::exists(Autostart::entryPath()));
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!login->isOn());
        QVERIFY(!QFile::exists(Autostart::entryPath()));

        // An autostart folder that cannot be made: the switch springs back, the store tells why.
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        QDir(folder).removeRecursively();
        QVERIFY(TestFiles::writeFile(folder, "not a folder"));
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!login->isOn());
        QVERIFY(store().statusBanner().value_or(QString()).startsWith(QStringLiteral("Launch at Login: ")));
        QVERIFY(QFile::remove(folder));
    }

    void theLoginSwitchIsReadWhenTheGuideComesOnScreen() {
        Autostart::setEnabled(true);
        Guide guide(store());
        QVERIFY(static_cast<PermissionsStep*>(guide.step(3))->launchAtLogin());
        QVERIFY(child<ControlledSwitch>(guide.step(3), "loginSwitch")->isOn());
    }

    // Nothing to grant for the file manager's window list: the row shows the granted state, and no button.
    // A card's button changes the whole preview with the spring: the new look comes in from transparent over
    // the spring's 300 ms while the old one fades out, then stands alone.
    void theWholePreviewChangesWithTheSpring() {
        Guide guide(store());
        guide.walkTo(1);
        QWidget* card = child<QWidget>(guide.step(1), "appDemoCard");
        auto* content = child<QWidget>(card, "previewContent");
        QTest::mouseClick(child<QWidget>(card, "appDemoButton"), Qt::LeftButton);
        auto* fading = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
        QVERIFY(fading);
        QVERIFY(fading->opacity() < 1.0);
        QCOMPARE(textOf(card, "previewCaption"), QStringLiteral("Frozen & Blurred • Fingerprint"));
        QTRY_VERIFY(!content->graphicsEffect());
    }

    void theFileManagerRowShowsItGranted() {
        Guide guide(store());
        guide.walkTo(3);
        QVERIFY(shown(guide.step(3), "fileManagerGranted"));
        QCOMPARE(textOf(guide.step(3), "fileManagerGrantedLabel"), QStringLiteral("✓ Granted"));
        QVERIFY(!child<QWidget>(guide.step(3), "allowButton"));
    }

    void theFirstSealShowsWhatTheStoreRecorded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("failure"); // empty: sealed
        QTest::newRow("a file") << "tax-return-2026.pdf" << false << "";
        QTest::newRow("a folder") << "Taxes" << true << "";
        QTest::newRow("a container") << "old.pdf.qkeep" << false << "Item is already locked.";
        QTest::newRow("the folder holding Quietkeep's data")
            << ".." << true << "Quietkeep keeps its keys in this folder, so it cannot be sealed.";
    }
    void theFirstSealShowsWhatTheStoreRecorded() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, failure);
        const QString path = m_items + QLatin1Char('/') + name;
        if (folder)
            TestFiles::writeOrFail(path + QStringLiteral("/inside.txt"), "inside");
        else
            TestFiles::writeOrFail(path, "content");
        Guide guide(store());
        guide.walkTo(4);
        auto* step = static_cast<FirstLockStep*>(guide.step(4));
        QVERIFY(shown(step, "skipToDashboardButton"));
        QVERIFY(!shown(step, "openDashboardButton"));

        step->sealItems({QUrl::fromLocalFile(path)});
        QTRY_VERIFY_WITH_TIMEOUT(step->lockedFirstItemName() || step->sealFailure(), 20000);
        if (failure.isEmpty()) {
            QCOMPARE(textOf(step, "dropZoneTitle"), QStringLiteral("Sealed ") + name + QStringLiteral(".qkeep"));
            // Unit tests see no fingerprint service: the method is the login password.
            QCOMPARE(textOf(step, "dropZoneSubtitle"),
                     QStringLiteral("Double-click it in the file manager anytime to unlock with your login password"));
            QVERIFY(QFile::exists(path + QStringLiteral(".qkeep")));
            QVERIFY(!QFile::exists(path));
            QVERIFY(!shown(step, "sealFailureLabel"));
            QVERIFY(shown(step, "openDashboardButton"));
            QVERIFY(!shown(step, "skipToDashboardButton"));
        } else {
            QCOMPARE(step->lockedFirstItemName(), std::nullopt);
            QCOMPARE(textOf(step, "dropZoneTitle"), QStringLiteral("Drag & drop a file or folder"));
            QVERIFY(shown(step, "sealFailureLabel"));
            QCOMPARE(textOf(step, "sealFailureLabel"), failure);
            QVERIFY(shown(step, "skipToDashboardButton"));
            QVERIFY(QFile::exists(path));
        }
        // Back and forth keeps the look.
        click(step, "backButton");
        click(guide.step(3), "continueButton");
        QCOMPARE(step->lockedFirstItemName().has_value(), failure.isEmpty());
    }

    void theZoneTakesDropsOfLocalFilesOnly() {
        const QString first = m_items + QStringLiteral("/a.txt");
        const QString second = m_items + QStringLiteral("/b.txt");
        TestFiles::writeOrFail(first, "a");
        TestFiles::writeOrFail(second, "b");
        Guide guide(store());
        guide.walkTo(4);
        auto* step = static_cast<FirstLockStep*>(guide.step(4));
        QWidget* zone = child(step, "dropZone");
        const QPointF centre = QRectF(zone->rect()).center();

        // Files elsewhere are no drop.
        for (const QUrl& elsewhere :
             {QUrl(QStringLiteral("https://example.org/a.txt")), QUrl(QStringLiteral("file://fileserver") + first)}) {
            const std::unique_ptr<QMimeData> remote(urls({elsewhere}));
            QDragEnterEvent refused(centre.toPoint(), Qt::CopyAction, remote.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(zone, &refused);
            QVERIFY2(!refused.isAccepted(), qPrintable(elsewhere.toString()));
        }

        const std::unique_ptr<QMimeData> local(
            urls({QUrl::fromLocalFile(first), QUrl(QStringLiteral("https://example.org/c.txt")),
                  QUrl::fromLocalFile(second)}));
        QDragEnterEvent entered(centre.toPoint(), Qt::CopyAction, local.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &entered);
        QVERIFY(entered.isAccepted());
        QDropEvent dropped(centre, Qt::CopyAction, local.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &dropped);
        QTRY_COMPARE_WITH_TIMEOUT(store().protectedFiles().size(), 2, 20000);
        QTRY_VERIFY(step->lockedFirstItemName());
        QVERIFY(QStringList({"a.txt", "b.txt"}).contains(*step->lockedFirstItemName()));
        QVERIFY(QFile::exists(first + QStringLiteral(".qkeep")) && QFile::exists(second + QStringLiteral(".qkeep")));
    }

    void anAppLockedInThePickerOpensTheDashboardButton() {
        const QString editor = QStringLiteral("org.quietkeep.test.Editor");
        TestFiles::writeOrFail(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/") + editor +
                                   QStringLiteral(".desktop"),
                               "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/false\n");
        Guide guide(store());
        guide.walkTo(4);
        QWidget* step = guide.step(4);
        QVERIFY(shown(step, "skipToDashboardButton"));
        // Installed after the store's first scan: the picker shows it only if the click scans again.
        QVERIFY(std::none_of(store().installedApps().cbegin(), store().installedApps().cend(),
                             [&](const InstalledAppInfo& app) { return app.id == editor; }));

        // The picker over the guide, on a fresh scan of the installed apps.
        click(step, "lockFirstAppButton");
        QDialog* picker = nullptr;
        QTRY_VERIFY((picker = guide.view->findChild<QDialog*>(QStringLiteral("appPickerSheet"))));
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->windowModality(), Qt::WindowModal);
        QWidget* row = nullptr;
        QTRY_VERIFY((row = picker->findChild<QWidget*>(QStringLiteral("appRow-") + editor)));
        click(row, "lockButton");
        QTRY_COMPARE(store().lockedApps().size(), 1);
        QVERIFY(shown(step, "openDashboardButton"));
        QVERIFY(!shown(step, "skipToDashboardButton"));
        QCOMPARE(textOf(step, "dropZoneTitle"), QStringLiteral("Drag & drop a file or folder"));

        // Closed, it can be opened again; never two at once.
        click(picker, "doneButton");
        QTRY_VERIFY(!guide.view->findChild<QDialog*>(QStringLiteral("appPickerSheet")));
        click(step, "lockFirstAppButton");
        QTRY_VERIFY(guide.view->findChild<QDialog*>(QStringLiteral("appPickerSheet")));
        QCOMPARE(guide.view->findChildren<QDialog*>(QStringLiteral("appPickerSheet")).size(), 1);
    }

    void finishingMarksTheGuideDone_data() {
        QTest::addColumn<bool>("withApp");
        QTest::newRow("Skip, take me to dashboard") << false;
        QTest::newRow("Open Dashboard") << true;
    }
    void finishingMarksTheGuideDone() {
        QFETCH(bool, withApp);
        if (withApp)
            store().setLockedApps({LockedApp{QStringLiteral("org.test.Editor"), QStringLiteral("Editor"),
                                             QStringLiteral("/x"), true, false}});
        store().setShowingOnboarding(true);
        Guide guide(store());
        QSignalSpy finished(guide.view.data(), &QDialog::finished);
        guide.walkTo(4);
        click(guide.step(4), withApp ? "openDashboardButton" : "skipToDashboardButton");
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QVERIFY(!guide.view->isVisible());
        QVERIFY(store().hasCompletedOnboarding());
        QVERIFY(!store().showingOnboarding());
        QCOMPARE(savedState().value(QStringLiteral("hasCompletedOnboarding")), QJsonValue(true));
    }

    void closingOtherwiseLeavesTheGuideUndone_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the window manager") << false;
    }
    void closingOtherwiseLeavesTheGuideUndone() {
        QFETCH(bool, escape);
        Guide guide(store());
        QSignalSpy finished(guide.view.data(), &QDialog::finished);
        guide.walkTo(2);
        if (escape)
            QTest::keyClick(guide.view, Qt::Key_Escape);
        else
            guide.view->close();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!store().hasCompletedOnboarding());
        QVERIFY(!savedState().value(QStringLiteral("hasCompletedOnboarding")).toBool());
    }

    void everyControlIsInTheAccessibilityTreeByItsText() {
        const QList<QStringList> expected{
            {"Get Started →"},
            {"Simulate App Lock", "Simulate File Seal", "← Back", "Continue →"},
            {"Enabled", "Quietkeep PIN", "Save", "Block login password fallback", "← Back", "Skip PIN",
             "Save & Continue →"},
            {"Intruder Camera (Optional)", "Launch at Login", "← Back", "Continue →"},
            {"Drag & drop a file or folder", "Or Lock Your First App...", "← Back", "Skip, take me to dashboard"},
        };
        const char* forward[] = {"Get Started →", "Continue →", "Skip PIN", "Continue →"};
        Guide guide(store());
        for (int step = 0; step < OnboardingView::stepCount; ++step) {
            QTRY_COMPARE(guide.view->step(), step);
            QStringList names;
            QAccessibleInterface* next = nullptr;
            for (QWidget* control : guide.step(step)->findChildren<QWidget*>()) {
                const auto* card = qobject_cast<CardFrame*>(control);
                const bool takesInput = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                                        (card && card->isClickable());
                if (!takesInput || !control->isVisible())
                    continue;
                QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
                QVERIFY(node);
                QVERIFY2(!node->state().invisible, qPrintable(node->text(QAccessible::Name)));
                names << node->text(QAccessible::Name);
                if (step + 1 < OnboardingView::stepCount && names.constLast() == QString::fromUtf8(forward[step]))
                    next = node;
            }
            names.sort();
            QStringList wanted = expected.at(step);
            wanted.sort();
            QCOMPARE(names, wanted);
            if (next) // on through the tree, as assistive technology presses
                next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    }

    void theGuideLooksTheSameInEveryAppearance() {
        Guide guide(store());
        QList<QImage> dark;
        for (const AppThemeMode mode : {AppThemeMode::dark, AppThemeMode::light}) {
            AppThemeModes::applyToApp(mode);
            for (int step = 1; step < OnboardingView::stepCount; ++step) {
                guide.walkTo(step);
                // While the steps cross-fade, the sheet's background stays as it is (a spot bare on every step).
                const QPoint bare(OnboardingView::sheetWidth / 2, 470);
                const QColor during = guide.view->grab().toImage().pixelColor(bare);
                QTRY_VERIFY(settled(guide.view));
                QCOMPARE(guide.view->grab().toImage().pixelColor(bare), during);
                const QImage picture = guide.view->grab().toImage();
                if (mode == AppThemeMode::dark)
                    dark.append(picture);
                else
                    QVERIFY2(picture == dark.at(step - 1), qPrintable(QStringLiteral("step %1").arg(step)));
            }
            while (guide.view->step() > 1)
                click(guide.step(guide.view->step()), "backButton");
        }
        AppThemeModes::applyToApp(AppThemeMode::dark);
    }
};

QK_TEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
