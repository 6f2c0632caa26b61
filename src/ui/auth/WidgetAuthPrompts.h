#pragma once

#include "secrets/AuthPrompts.h"

// The authentication prompts as the program's own windows: PasswordDialog, FingerprintPanel and AdminPinDialog.
class WidgetAuthPrompts final : public AuthPrompts {
public:
    std::unique_ptr<PasswordPrompt> openPasswordPrompt(const QString& reason) override;
    QCoro::Task<FingerprintOutcome> verifyFingerprint(const QString& reason, bool offerPassword) override;
    QCoro::Task<std::optional<QString>> askForAdminPIN(const QString& reason) override;
};
