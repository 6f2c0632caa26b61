#include "ui/screens/settings/SettingsView.h"

#include "base/Failure.h"
#include "base/SecretMemory.h"
#include "guard/IntruderCameraService.h"
#include "platform/Autostart.h"
#include "platform/Camera.h"
#include "secrets/OmbrelKeychain.h"
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "ui/models/BiometryLabel.h"
#include "ui/screens/settings/FormSection.h"
#include "ui/screens/settings/RecoveryBackupFile.h"
#include "ui/screens/settings/SetPINSheet.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/KitButton.h"
#include "ui/style/KitScrollArea.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/StoreTask.h"
#include "ui/style/TextStyles.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

using TextStyles::Style;

constexpr qint64 defaultAwayMinutes = 5;
constexpr int maximumAwayMinutes = 240;

struct IdleChoice {
    const char* title;
    qint64 minutes;
};
constexpr IdleChoice idleChoices[] = {
    {"Off", 0}, {"2 minutes", 2}, {"5 minutes", 5}, {"15 minutes", 15}, {"30 minutes", 30},
};

QString biometry() {
    return BiometryLabel::instance().text();
}

QLabel* bodyLabel(const QString& text, QWidget* parent) {
    return TextStyles::label(text, TextStyles::font(Style::body), &OmbrelBrand::primaryText, parent);
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    QLabel* label = TextStyles::label(text, TextStyles::font(Style::caption), &SystemColors::secondaryLabel, parent);
    label->setWordWrap(true);
    return label;
}

// Icons and type names told from the names alone. The dialogs' own provider reads the first bytes of each file it
// lists to tell its type, and what it read of a recovery backup would stay behind in this process's memory.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        return QIcon::fromTheme(typeByName(info).iconName(), QFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = typeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType typeByName(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

// The recovery backup's bytes, wiped when the last holder lets them go.
std::shared_ptr<QByteArray> wipedWhenReleased(QByteArray bytes) {
    return std::shared_ptr<QByteArray>(new QByteArray(std::move(bytes)), [](QByteArray* held) {
        SecretMemory::wipe(*held);
        delete held;
    });
}

// A title over its caption, as the PIN and recovery rows show them.
QVBoxLayout* titledCaption(const QString& title, QLabel* caption, QWidget* parent) {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(bodyLabel(title, parent));
    texts->addWidget(caption);
    return texts;
}

} // namespace

SettingsView::SettingsView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_hasPIN(PINManager::hasPIN()) {
    setObjectName(QStringLiteral("settingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new KitScrollArea(this);
    outer->addWidget(scroll);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(18);
    for (FormSection* section :
         {generalSection(), authenticationSection(), autoLockSection(), intruderSection(), recoverySection()})
        column->addWidget(section);
    column->addStretch(1);
    scroll->setWidget(form);
    form->setAutoFillBackground(false); // setWidget made it fill itself: the window's background shows through

    connect(&BiometryLabel::instance(), &BiometryLabel::changed, this, &SettingsView::updateBiometryTexts);
    connect(&store, &VaultStore::useTouchIDChanged, this, &SettingsView::updateBiometryTexts);
    setHasPIN(m_hasPIN);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        changeLaunchAtLogin(Autostart::isEnabled());
}

ControlledSwitch* SettingsView::makeSwitch(const char* name, const QString& label) {
    auto* control = new ControlledSwitch(ControlledSwitch::Size::small, this);
    control->setObjectName(QString::fromLatin1(name));
    control->setLabel(label);
    control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return control;
}

ControlledSwitch* SettingsView::settingSwitch(const char* name, const QString& label, bool (VaultStore::*read)() const,
                                              void (VaultStore::*write)(bool), void (VaultStore::*changed)()) {
    ControlledSwitch* control = makeSwitch(name, label);
    control->follow(&m_store, changed, [&store = m_store, read] { return (store.*read)(); });
    connect(control, &ControlledSwitch::toggleRequested, this,
            [this, write](bool wanted) { (m_store.*write)(wanted); });
    return control;
}

FormSection* SettingsView::generalSection() {
    auto* section = new FormSection(QStringLiteral("General & Safety"), this);

    m_login = makeSwitch("loginSwitch", QStringLiteral("Launch Quietkeep at login"));
    connect(m_login, &ControlledSwitch::toggleRequested, this, &SettingsView::changeLaunchAtLogin);
    section->addRow(m_login);

    ControlledSwitch* taskbar = makeSwitch("taskbarSwitch", QStringLiteral("Show app icon in taskbar"));
    taskbar->follow(&m_store, &VaultStore::hideDockIconChanged, [this] { return !m_store.hideDockIcon(); });
    connect(taskbar, &ControlledSwitch::toggleRequested, this,
            [this](bool wanted) { m_store.setHideDockIcon(!wanted); });
    section->addRow(taskbar);

    m_protection = makeSwitch("protectionSwitch", QString());
    m_protection->follow(&m_store, &VaultStore::protectQuietkeepControlsChanged,
                         [this] { return m_store.protectQuietkeepControls(); });
    connect(m_protection, &ControlledSwitch::toggleRequested, this, [this](bool wanted) {
        if (wanted) {
            m_store.setProtectQuietkeepControls(true);
            return;
        }
        // Switching it off passes the gate; the switch stays on meanwhile and after a refusal.
        startStoreTask(this, [&store = m_store](QPointer<SettingsView>) -> QCoro::Task<> {
            const QString reason = QStringLiteral("Disable Quietkeep anti-tamper protection");
            const bool allowed = co_await store.authenticateAdminAction(reason);
            if (allowed)
                store.setProtectQuietkeepControls(false);
        });
    });
    section->addRow(m_protection);

    auto* panic = new QHBoxLayout;
    panic->addWidget(bodyLabel(QStringLiteral("Emergency Panic Shortcut"), this));
    panic->addStretch(1);
    auto* keys = new CapsuleBadge(
        QStringLiteral("Ctrl Alt Shift Super U"),
        TextStyles::system(TextStyles::designSize(Style::caption), QFont::Bold, TextStyles::Design::monospaced),
        QMargins(8, 3, 8, 3), ColorRef(&SystemColors::secondaryLabel, 0.15), &OmbrelBrand::primaryText, this);
    keys->setObjectName(QStringLiteral("panicShortcutKeys"));
    keys->setRadius(5);
    panic->addWidget(keys);
    section->addRow(panic);
    section->addRow(captionLabel(
        QStringLiteral("Instantly dismisses all lock overlays, resumes frozen apps, and pauses Guard. Critical system "
                       "apps (file manager, Settings, Terminal) are automatically blacklisted."),
        this));

    auto* replay = new KitButton(QStringLiteral("Replay Welcome Setup"), ButtonStyles::bordered(), this);
    replay->setObjectName(QStringLiteral("replayButton"));
    connect(replay, &QPushButton::clicked, this, [this] { m_store.setShowingOnboarding(true); });
    auto* replayRow = new QHBoxLayout;
    replayRow->addWidget(replay);
    replayRow->addStretch(1);
    section->addRow(replayRow);
    return section;
}

FormSection* SettingsView::authenticationSection() {
    auto* section = new FormSection(QStringLiteral("Authentication & PIN"), this);
    m_touchID = settingSwitch("touchIDSwitch", QString(), &VaultStore::useTouchID, &VaultStore::setUseTouchID,
                              &VaultStore::useTouchIDChanged);
    section->addRow(m_touchID);

    auto* pinRow = new QHBoxLayout;
    pinRow->setSpacing(8);
    m_pinStatus = captionLabel(QString(), this);
    m_pinStatus->setObjectName(QStringLiteral("pinStatusLabel"));
    pinRow->addLayout(titledCaption(QStringLiteral("Quietkeep Custom PIN"), m_pinStatus, this), 1);
    ButtonLook destructive = ButtonStyles::bordered();
    destructive.text = &OmbrelBrand::danger;
    m_removePIN = new KitButton(QStringLiteral("Remove"), destructive, this);
    m_removePIN->setObjectName(QStringLiteral("removePINButton"));
    pinRow->addWidget(m_removePIN);
    m_pinButton = new KitButton(QStringLiteral("Set PIN"), ButtonStyles::bordered(), this);
    m_pinButton->setObjectName(QStringLiteral("pinButton"));
    pinRow->addWidget(m_pinButton);
    section->addRow(pinRow);

    // Setting, changing or removing the PIN passes the admin gate first (it lets everything through while the
    // controls are unprotected): the PIN is itself a way through that gate.
    connect(m_pinButton, &QPushButton::clicked, this, [this] {
        const bool change = m_hasPIN;
        startStoreTask(this, [&store = m_store, change](QPointer<SettingsView> view) -> QCoro::Task<> {
            const QString reason =
                change ? QStringLiteral("Change Quietkeep PIN") : QStringLiteral("Set Quietkeep PIN");
            const bool allowed = co_await store.authenticateAdminAction(reason);
            if (allowed && view)
                view->openPINSheet();
        });
    });
    connect(m_removePIN, &QPushButton::clicked, this, [this] {
        startStoreTask(this, [&store = m_store](QPointer<SettingsView> view) -> QCoro::Task<> {
            const QString reason = QStringLiteral("Remove Quietkeep PIN");
            const bool allowed = co_await store.authenticateAdminAction(reason);
            if (!allowed)
                co_return;
            PINManager::clearPIN();
            if (view)
                view->setHasPIN(false);
            store.setAllowMacPasswordFallback(true);
        });
    });

    m_fallback = settingSwitch("fallbackSwitch", QStringLiteral("Allow login password as fallback"),
                               &VaultStore::allowMacPasswordFallback, &VaultStore::setAllowMacPasswordFallback,
                               &VaultStore::allowMacPasswordFallbackChanged);
    section->addRow(m_fallback);
    return section;
}

FormSection* SettingsView::autoLockSection() {
    auto* section = new FormSection(QStringLiteral("Smart Auto-Lock Rules"), this);

    ControlledSwitch* guard = makeSwitch("guardSwitch", QStringLiteral("Enable App Guard"));
    guard->follow(&m_store, &VaultStore::isGuardActiveChanged, [this] { return m_store.isGuardActive(); });
    connect(guard, &ControlledSwitch::toggleRequested, this,
            [this](bool wanted) { startStoreTask(this, m_store.setGuardActiveProtected(wanted)); });
    section->addRow(guard);

    section->addRow(settingSwitch("appSwitchSwitch", QStringLiteral("Lock immediately when switching away from app"),
                                  &VaultStore::lockOnAppSwitch, &VaultStore::setLockOnAppSwitch,
                                  &VaultStore::lockOnAppSwitchChanged));

    ControlledSwitch* away = makeSwitch("awayTimerSwitch", QStringLiteral("Auto-lock timer after switching away"));
    away->follow(&m_store, &VaultStore::gracePeriodMinutesChanged, [this] { return m_store.gracePeriodMinutes() > 0; });
    connect(away, &ControlledSwitch::toggleRequested, this, [this](bool wanted) {
        const qint64 current = m_store.gracePeriodMinutes();
        if (!wanted)
            m_store.setGracePeriodMinutes(0);
        else
            m_store.setGracePeriodMinutes(current == 0 ? defaultAwayMinutes : qMax<qint64>(current, 1));
    });
    m_awayMinutes = new QSpinBox(this);
    m_awayMinutes->setObjectName(QStringLiteral("awayMinutesStepper"));
    m_awayMinutes->setRange(1, maximumAwayMinutes);
    m_awayMinutes->setSuffix(QStringLiteral(" min"));
    m_awayMinutes->setFont(TextStyles::font(Style::body));
    connect(m_awayMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (minutes != m_store.gracePeriodMinutes())
            m_store.setGracePeriodMinutes(minutes);
    });
    m_awayCaption = captionLabel(QString(), this);
    m_awayCaption->setObjectName(QStringLiteral("awayTimerCaption"));
    auto* awayLine = new QHBoxLayout;
    awayLine->addWidget(away, 1);
    awayLine->addWidget(m_awayMinutes);
    auto* awayBlock = new QVBoxLayout;
    awayBlock->setSpacing(4);
    awayBlock->addLayout(awayLine);
    awayBlock->addWidget(m_awayCaption);
    m_awayTimerRow = section->addRow(awayBlock);
    m_awayTimerRow->setObjectName(QStringLiteral("awayTimerRow"));
    connect(&m_store, &VaultStore::gracePeriodMinutesChanged, this, &SettingsView::updateAwayTimer);
    connect(&m_store, &VaultStore::lockOnAppSwitchChanged, this, &SettingsView::updateAwayTimer);
    updateAwayTimer();

    section->addRow(settingSwitch("windowCloseSwitch", QStringLiteral("Auto-relock files & folders when window closes"),
                                  &VaultStore::relockOnWindowClose, &VaultStore::setRelockOnWindowClose,
                                  &VaultStore::relockOnWindowCloseChanged));
    section->addRow(settingSwitch("sleepSwitch", QStringLiteral("Lock everything when computer sleeps"),
                                  &VaultStore::lockOnSleep, &VaultStore::setLockOnSleep,
                                  &VaultStore::lockOnSleepChanged));
    m_closeApps = settingSwitch("closeAppsSwitch", QStringLiteral("Close (quit) protected apps on sleep"),
                                &VaultStore::closeAppsOnSleep, &VaultStore::setCloseAppsOnSleep,
                                &VaultStore::closeAppsOnSleepChanged);
    connect(&m_store, &VaultStore::lockOnSleepChanged, this,
            [this] { m_closeApps->setEnabled(m_store.lockOnSleep()); });
    m_closeApps->setEnabled(m_store.lockOnSleep());
    section->addRow(m_closeApps);
    section->addRow(settingSwitch("screenLockSwitch", QStringLiteral("Lock everything on Screen Lock / Screen Saver"),
                                  &VaultStore::lockOnScreenLock, &VaultStore::setLockOnScreenLock,
                                  &VaultStore::lockOnScreenLockChanged));

    auto* idle = new QHBoxLayout;
    QLabel* idleLabel = bodyLabel(QStringLiteral("Auto-lock after inactivity"), this);
    idle->addWidget(idleLabel);
    idle->addStretch(1);
    m_idlePicker = new QComboBox(this);
    m_idlePicker->setObjectName(QStringLiteral("idlePicker"));
    m_idlePicker->setFont(TextStyles::font(Style::body));
    for (const IdleChoice& choice : idleChoices)
        m_idlePicker->addItem(QString::fromLatin1(choice.title), choice.minutes);
    m_idlePicker->setAccessibleName(idleLabel->text());
    auto showIdle = [this] { m_idlePicker->setCurrentIndex(m_idlePicker->findData(m_store.idleAutoLockMinutes())); };
    showIdle();
    connect(&m_store, &VaultStore::idleAutoLockMinutesChanged, this, showIdle);
    connect(m_idlePicker, &QComboBox::activated, this,
            [this](int index) { m_store.setIdleAutoLockMinutes(m_idlePicker->itemData(index).toLongLong()); });
    idle->addWidget(m_idlePicker);
    section->addRow(idle);
    return section;
}

FormSection* SettingsView::intruderSection() {
    auto* section = new FormSection(QStringLiteral("Intruder Protection"), this);
    ControlledSwitch* intruder =
        makeSwitch("intruderSwitch", QStringLiteral("Snap webcam photo on wrong PIN / failed fingerprint"));
    intruder->follow(&m_store, &VaultStore::captureIntruderPhotosChanged,
                     [this] { return m_store.captureIntruderPhotos(); });
    QLabel* noCamera = captionLabel(QStringLiteral("No camera found"), this);
    noCamera->setObjectName(QStringLiteral("noCameraLabel"));
    noCamera->hide();
    connect(intruder, &ControlledSwitch::toggleRequested, this, [this, noCamera](bool wanted) {
        if (!wanted) {
            noCamera->hide();
            m_store.setCaptureIntruderPhotos(false);
            return;
        }
        // On only when the camera may be used; the switch shows off until the answer, and says when there is
        // no camera at all.
        startStoreTask(this, [&store = m_store](QPointer<SettingsView> view) -> QCoro::Task<> {
            const CameraAccess access = co_await IntruderCameraService::shared().cameraAccess();
            store.setCaptureIntruderPhotos(access == CameraAccess::authorized);
            if (view)
                view->findChild<QLabel*>(QStringLiteral("noCameraLabel"))->setVisible(access == CameraAccess::noCamera);
        });
    });
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(intruder);
    column->addWidget(noCamera);
    section->addRow(column);
    return section;
}

FormSection* SettingsView::recoverySection() {
    auto* section = new FormSection(QStringLiteral("Recovery & Backup"), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addLayout(titledCaption(QStringLiteral("Encrypted File & Vault Recovery Key"),
                                 captionLabel(QStringLiteral("Back up your keys so you can unlock .qkeep files if you "
                                                             "switch computers or reinstall Linux."),
                                              this),
                                 this),
                   1);
    auto* importButton = new KitButton(QStringLiteral("Import Key..."), ButtonStyles::bordered(), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    row->addWidget(importButton);
    auto* exportButton = new KitButton(QStringLiteral("Export Backup..."),
                                       ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    row->addWidget(exportButton);
    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    block->addLayout(row);
    // Every result in the one colour, failures included.
    m_recoveryMessage = TextStyles::label(QString(), TextStyles::font(Style::caption), &OmbrelBrand::success, this);
    m_recoveryMessage->setObjectName(QStringLiteral("recoveryMessageLabel"));
    m_recoveryMessage->setWordWrap(true);
    m_recoveryMessage->hide();
    block->addWidget(m_recoveryMessage);
    section->addRow(block);

    connect(importButton, &QPushButton::clicked, this, &SettingsView::chooseImportFile);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        // The window stays when this screen goes (another section chosen) while the gate asks: the export then
        // goes on over the window.
        const QPointer<QWidget> window = this->window();
        startStoreTask(this, [&store = m_store, window](QPointer<SettingsView> view) -> QCoro::Task<> {
            const QString reason = QStringLiteral("Export Quietkeep recovery key backup");
            const bool allowed = co_await store.authenticateAdminAction(reason);
            if (!allowed)
                co_return;
            if (view)
                view->chooseExportFile();
            else if (window)
                exportBackup(window, store);
        });
    });
    return section;
}

// The login item's state follows what the system then reports, until the two agree: a switch that the system
// did not take springs back (and the entry is removed again).
void SettingsView::changeLaunchAtLogin(bool value) {
    while (value != m_launchAtLogin) {
        m_launchAtLogin = value;
        m_store.setLaunchAtLogin(value);
        value = Autostart::isEnabled();
    }
    m_login->setOn(m_launchAtLogin);
}

void SettingsView::setHasPIN(bool hasPIN) {
    m_hasPIN = hasPIN;
    m_removePIN->setVisible(hasPIN);
    m_pinButton->setTitle(hasPIN ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"));
    m_fallback->setEnabled(hasPIN);
    updateBiometryTexts();
}

void SettingsView::updateBiometryTexts() {
    const QString label = biometry();
    m_protection->setLabel(QStringLiteral("Require %1 to pause Guard, remove apps, or quit").arg(label));
    m_touchID->setLabel(QStringLiteral("Use %1 to unlock").arg(label));
    if (m_hasPIN)
        m_pinStatus->setText(QStringLiteral("Active — unlock with PIN") +
                             (m_store.useTouchID() ? QStringLiteral(" or ") + label : QStringLiteral(" only")) + u'.');
    else
        m_pinStatus->setText(QStringLiteral("Not set — set a PIN to unlock without fingerprint or login password."));
}

void SettingsView::updateAwayTimer() {
    const qint64 minutes = m_store.gracePeriodMinutes();
    m_awayTimerRow->setVisible(!m_store.lockOnAppSwitch());
    m_awayMinutes->setVisible(minutes >= 1);
    if (minutes >= 1) {
        // Showing a stored value beyond the stepper's range writes nothing: only a step on the screen does.
        const QSignalBlocker quiet(m_awayMinutes);
        m_awayMinutes->setValue(int(qMin<qint64>(minutes, maximumAwayMinutes)));
        m_awayMinutes->setAccessibleName(m_awayMinutes->text());
    }
    m_awayCaption->setText(
        minutes > 0
            ? QStringLiteral("Starts counting only after you switch away from the app. Never interrupts while you're "
                             "using it.")
            : QStringLiteral("Off — app stays unlocked until you quit it, click Lock Now, or computer sleeps."));
}

void SettingsView::openPINSheet() {
    if (findChild<SetPINSheet*>())
        return;
    auto* sheet = new SetPINSheet([this] { setHasPIN(PINManager::hasPIN()); }, this);
    sheet->open();
}

// A window-modal file dialog, shown, for one file: to save (any name, no type enforced) or to open (an existing
// file). It deletes itself when closed.
QFileDialog* SettingsView::openFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode,
                                          const QString& prompt) {
    static NameOnlyIconProvider iconProvider;
    auto* dialog = new QFileDialog(parent);
    dialog->setIconProvider(&iconProvider);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDirectory(QDir::homePath());
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->open();
    return dialog;
}

void SettingsView::chooseExportFile() {
    if (m_fileDialog)
        return;
    m_fileDialog = exportBackup(this, m_store);
}

// The backup made, a save dialog over `parent`, the file written. The result line is the settings screen's that
// is shown at the end (`parent` itself or one in it), the banner's when none is.
QFileDialog* SettingsView::exportBackup(QWidget* parent, VaultStore& store) {
    const QPointer<QWidget> resultsIn(parent);
    const auto report = [resultsIn, &store](const QString& message) {
        SettingsView* screen = qobject_cast<SettingsView*>(resultsIn.data());
        if (!screen && resultsIn)
            screen = resultsIn->findChild<SettingsView*>();
        if (screen)
            screen->setRecoveryMessage(message);
        else
            store.setStatusBanner(message);
    };
    std::shared_ptr<QByteArray> backup;
    try {
        backup = wipedWhenReleased(OmbrelKeychain::exportRecoveryKeys());
    } catch (const Failure& error) {
        report(QStringLiteral("Export failed: ") + error.description());
        return nullptr;
    }
    QFileDialog* dialog = openFileDialog(parent, QStringLiteral("exportDialog"), QFileDialog::AcceptSave,
                                         QStringLiteral("Export Recovery Key"));
    dialog->selectFile(QStringLiteral("Quietkeep-Recovery.qkkey"));
    // The bytes go with the dialog when it is cancelled, and right after the write otherwise.
    connect(dialog, &QFileDialog::fileSelected, dialog, [report, backup](const QString& path) {
        try {
            RecoveryBackupFile::write(path, *backup);
        } catch (const Failure& error) {
            SecretMemory::wipe(*backup);
            report(QStringLiteral("Export failed: ") + error.description());
            return;
        }
        SecretMemory::wipe(*backup);
        report(QStringLiteral("Recovery key saved to %1. Store it offline or in a password manager.")
                   .arg(QFileInfo(path).fileName()));
    });
    return dialog;
}

void SettingsView::chooseImportFile() {
    if (m_fileDialog)
        return;
    QFileDialog* dialog = openFileDialog(this, QStringLiteral("importDialog"), QFileDialog::AcceptOpen,
                                         QStringLiteral("Import Recovery Key"));
    m_fileDialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, &SettingsView::importFrom);
}

void SettingsView::importFrom(const QString& path) {
    QByteArray backup;
    const WipeOnExit<QByteArray> wipe(backup);
    try {
        backup = RecoveryBackupFile::read(path);
        const int count = OmbrelKeychain::importRecoveryKeys(backup);
        setRecoveryMessage(QStringLiteral("Imported %1 recovery key(s) into local keystore.").arg(count));
    } catch (const Failure& error) {
        setRecoveryMessage(QStringLiteral("Import failed: ") + error.description());
    }
}

void SettingsView::setRecoveryMessage(const QString& message) {
    m_recoveryMessage->setText(message);
    m_recoveryMessage->show();
}
