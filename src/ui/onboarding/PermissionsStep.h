#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

class ControlledSwitch;
class VaultStore;

// The fourth step: the file manager's window list for the relock sweep, the intruder camera, starting at login and
// the panic shortcut. Every row is optional; a setting changes only through one of its switches.
class PermissionsStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit PermissionsStep(VaultStore& store, QWidget* parent = nullptr);

    bool fileManagerRequested() const { return m_fileManagerRequested; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    // Reads whether the program starts at login again (each time the guide comes on screen).
    void refreshLaunchAtLogin();

private:
    void requestFileManagerWindows();
    void setLaunchAtLogin(bool wanted);
    void showFileManagerState();

    VaultStore& m_store;
    bool m_fileManagerRequested = false;
    bool m_launchAtLogin = false;
    KitButton* m_allowButton;
    ControlledSwitch* m_loginSwitch;
};
