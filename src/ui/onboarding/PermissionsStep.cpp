#include "ui/onboarding/PermissionsStep.h"

#include "guard/IntruderCameraService.h"
#include "platform/Autostart.h"
#include "platform/Camera.h"
#include "store/VaultStore.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/StoreTask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QVBoxLayout>

using namespace OnboardingBlocks;
using namespace OnboardingColors;

namespace {

// A re-read that keeps disagreeing with the wish stops after this many turns.
constexpr int loginItemTurns = 3;

ControlledSwitch* rowSwitch(const char* objectName, const QString& name) {
    auto* control = new ControlledSwitch(ControlledSwitch::Size::small);
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleName(name);
    control->setTint(&accentBlue);
    control->setOffTint(ColorRef(Qt::white, 0.2));
    return control;
}

// The card that shows the panic shortcut's keys.
QWidget* panicCard(QWidget* parent) {
    auto* card = new GradientCard(
        13,
        [](const QRectF& area) {
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            gradient.setColorAt(0, withOpacity(accentBlue(), 0.16));
            gradient.setColorAt(1, withOpacity(OnboardingColors::indigo(), 0.12));
            return QBrush(gradient);
        },
        parent);
    card->setObjectName(QStringLiteral("panicCard"));
    card->setStroke(ColorRef(&accentBlue, 0.4));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QStringLiteral("Emergency Panic Shortcut"), 12.5, QFont::Bold, Qt::white, card));
    texts->addWidget(text(QStringLiteral("Instantly clears all overlays & resumes frozen apps."), 11, QFont::Normal,
                          &mutedText, card, true));
    layout->addLayout(texts, 1);
    auto* keys = new QHBoxLayout;
    keys->setSpacing(5);
    for (const char* key : {"Ctrl", "Alt", "Shift", "Super", "U"})
        keys->addWidget(keyCap(QLatin1String(key), card));
    layout->addLayout(keys);
    return card;
}

} // namespace

PermissionsStep::PermissionsStep(VaultStore& store, QWidget* parent) : OnboardingStep(parent), m_store(store) {
    setObjectName(QStringLiteral("permissionsStep"));
    QVBoxLayout* layout = column(12);
    layout->addLayout(heading(QStringLiteral("Allow Quietkeep to do its job."), 23,
                              QStringLiteral("All settings stay local on your computer. You can skip any and enable "
                                             "them later."),
                              13, 4, this));

    // Nothing to grant: the relock sweep reads the file manager's open windows without asking.
    auto* granted = new CardFrame(7);
    granted->setObjectName(QStringLiteral("fileManagerGranted"));
    granted->setFill(ColorRef(&SystemColors::green, 0.16));
    granted->setStroke(ColorRef());
    auto* grantedLayout = new QHBoxLayout(granted);
    grantedLayout->setContentsMargins(10, 5, 10, 5);
    QLabel* grantedText = text(QStringLiteral("✓ Granted"), 11.5, QFont::DemiBold, &greenText, granted);
    grantedText->setObjectName(QStringLiteral("fileManagerGrantedLabel"));
    grantedLayout->addWidget(grantedText);

    // The camera switch, with a word under it when there is no camera at all.
    auto* cameraControl = new QWidget;
    auto* cameraLayout = new QVBoxLayout(cameraControl);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraLayout->setSpacing(3);
    ControlledSwitch* camera = rowSwitch("cameraSwitch", QStringLiteral("Intruder Camera (Optional)"));
    camera->setParent(cameraControl);
    cameraLayout->addWidget(camera, 0, Qt::AlignRight);
    QLabel* noCamera = text(QStringLiteral("No camera found"), 11, QFont::Normal, &amberText, cameraControl);
    noCamera->setObjectName(QStringLiteral("noCameraLabel"));
    noCamera->hide();
    cameraLayout->addWidget(noCamera, 0, Qt::AlignRight);
    camera->follow(&store, &VaultStore::captureIntruderPhotosChanged,
                   [&store] { return store.captureIntruderPhotos(); });
    connect(camera, &ControlledSwitch::toggleRequested, this, [this, noCamera](bool wanted) {
        if (!wanted) {
            noCamera->hide();
            m_store.setCaptureIntruderPhotos(false);
            return;
        }
        // On only once the camera is there and may be used; the answer comes at once.
        startStoreTask(this, [&store = m_store](QPointer<PermissionsStep> step) -> QCoro::Task<> {
            const CameraAccess access = co_await IntruderCameraService::shared().cameraAccess();
            store.setCaptureIntruderPhotos(access == CameraAccess::authorized);
            if (step)
                step->findChild<QLabel*>(QStringLiteral("noCameraLabel"))->setVisible(access == CameraAccess::noCamera);
        });
    });

    m_loginSwitch = rowSwitch("loginSwitch", QStringLiteral("Launch at Login"));
    connect(m_loginSwitch, &ControlledSwitch::toggleRequested, this, &PermissionsStep::setLaunchAtLogin);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(9);
    rows->addWidget(permissionRow(QStringLiteral("folder.fill"), QStringLiteral("File Manager Auto-Relock"),
                                  QStringLiteral("Works with file managers that report their open windows; nothing "
                                                 "to grant"),
                                  granted, this));
    rows->addWidget(permissionRow(QStringLiteral("camera.fill"), QStringLiteral("Intruder Camera (Optional)"),
                                  QStringLiteral("Silently snaps a webcam photo on wrong PIN or failed fingerprint."),
                                  cameraControl, this));
    rows->addWidget(permissionRow(QStringLiteral("bolt.circle.fill"), QStringLiteral("Launch at Login"),
                                  QStringLiteral("Keep App Guard running quietly in your tray after restart."),
                                  m_loginSwitch, this));
    layout->addLayout(rows);
    layout->addWidget(panicCard(this));
    layout->addStretch(1);

    layout->addWidget(navigationRow(stepButton(ghostButton(QStringLiteral("← Back"), this), "backButton", 2),
                                    stepButton(primaryButton(QStringLiteral("Continue →"), this), "continueButton", 4),
                                    this));
    refreshLaunchAtLogin();
}

void PermissionsStep::refreshLaunchAtLogin() {
    m_launchAtLogin = Autostart::isEnabled();
    m_loginSwitch->setOn(m_launchAtLogin);
}

void PermissionsStep::setLaunchAtLogin(bool wanted) {
    // The switch ends on what the autostart entry then says; a disagreeing re-read is applied in turn.
    bool value = wanted;
    for (int turn = 0; turn < loginItemTurns && value != m_launchAtLogin; ++turn) {
        m_launchAtLogin = value;
        m_store.setLaunchAtLogin(value);
        value = Autostart::isEnabled();
    }
    m_launchAtLogin = value;
    m_loginSwitch->setOn(m_launchAtLogin);
}
