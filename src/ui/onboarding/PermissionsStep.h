#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

class ControlledSwitch;
class VaultStore;

// The fourth step: the file manager's window list for the relock sweep (nothing to grant), the intruder camera,
// starting at login and the panic shortcut. Every row is optional; a setting changes only through one of its
// switches.
class PermissionsStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit PermissionsStep(VaultStore& store, QWidget* parent = nullptr);

    bool launchAtLogin() const { return m_launchAtLogin; }

    // Reads whether the program starts at login again (each time the guide comes on screen).
    void refreshLaunchAtLogin();

private:
    void setLaunchAtLogin(bool wanted);

    VaultStore& m_store;
    bool m_launchAtLogin = false;
    ControlledSwitch* m_loginSwitch;
};
