#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class ControlledSwitch;
class FormSection;
class KitButton;
class QComboBox;
class QLabel;
class QSpinBox;
class VaultStore;

// The settings screen: one form of five sections over the store's settings, the PIN and the recovery-key backup.
// Every switch shows what the store holds (a refused authentication springs it back) and every change is the
// store's at once; the screen keeps only copies of the PIN's presence and the login item's state, and the last
// backup result. Built anew each time its section is selected, over the store alone.
//
// Children: the switches "loginSwitch", "taskbarSwitch", "protectionSwitch", "touchIDSwitch", "fallbackSwitch",
// "guardSwitch", "appSwitchSwitch", "awayTimerSwitch", "windowCloseSwitch", "sleepSwitch", "closeAppsSwitch",
// "screenLockSwitch", "intruderSwitch"; "panicShortcutKeys", "replayButton", "pinStatusLabel", "removePINButton",
// "pinButton", "awayTimerRow", "awayMinutesStepper", "awayTimerCaption", "idlePicker", "importButton",
// "exportButton", "recoveryMessageLabel"; while up, "setPINSheet", "exportDialog" and "importDialog".
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(VaultStore& store, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    FormSection* generalSection();
    FormSection* authenticationSection();
    FormSection* autoLockSection();
    FormSection* intruderSection();
    FormSection* recoverySection();
    ControlledSwitch* makeSwitch(const char* name, const QString& label);
    // A switch that shows a setting of the store and assigns the wish to it.
    ControlledSwitch* settingSwitch(const char* name, const QString& label, bool (VaultStore::*read)() const,
                                    void (VaultStore::*write)(bool), void (VaultStore::*changed)());

    void changeLaunchAtLogin(bool value);
    void setHasPIN(bool hasPIN);
    void updateBiometryTexts();
    void updateAwayTimer();
    void openPINSheet();
    static QFileDialog* openFileDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode,
                                       const QString& prompt);
    void chooseExportFile();
    static QFileDialog* exportBackup(QWidget* parent, VaultStore& store);
    void chooseImportFile();
    void importFrom(const QString& path);
    void setRecoveryMessage(const QString& message);

    VaultStore& m_store;
    bool m_hasPIN;
    bool m_launchAtLogin = false;

    ControlledSwitch* m_login = nullptr;
    ControlledSwitch* m_protection = nullptr;
    ControlledSwitch* m_touchID = nullptr;
    ControlledSwitch* m_fallback = nullptr;
    ControlledSwitch* m_closeApps = nullptr;
    QLabel* m_pinStatus = nullptr;
    KitButton* m_removePIN = nullptr;
    KitButton* m_pinButton = nullptr;
    QWidget* m_awayTimerRow = nullptr;
    QSpinBox* m_awayMinutes = nullptr;
    QLabel* m_awayCaption = nullptr;
    QComboBox* m_idlePicker = nullptr;
    QLabel* m_recoveryMessage = nullptr;
    QPointer<QFileDialog> m_fileDialog;
};
