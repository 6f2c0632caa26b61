#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

#include <optional>

class ControlledSwitch;
class QLabel;
class QLineEdit;
class SymbolView;
class VaultStore;

// The third step: fingerprint on or off, an optional Quietkeep PIN, blocking the login-password fallback (only
// with a saved PIN) and the recovery-key warning. Every choice takes effect at once; nothing here is required.
class UnlockMethodStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit UnlockMethodStep(VaultStore& store, QWidget* parent = nullptr);

    // The PIN card shows the saved state: a PIN is stored and the user has not asked to change it.
    bool pinSaved() const { return m_pinSaved; }
    std::optional<QString> pinError() const { return m_pinError; }

    // Stores the typed PIN when it has at least 4 characters as the user sees them; else, or when the secret
    // store cannot be written, the reason shows under the field and the text stays.
    void saveOnboardingPIN();
    void storePIN(const QString& typed);

private:
    void changePIN();
    void enterPINAgain();
    void saveAndContinue();
    void gateAnswered(bool allowed, const QString& typed);
    void showPINState();
    void showBiometryState();
    void showBiometryMethod();

    VaultStore& m_store;
    bool m_pinSaved;
    std::optional<QString> m_pinError;
    bool m_gateRunning = false;
    bool m_continueAfterGate = false;

    CardFrame* m_biometryCard;
    CardFrame* m_biometryDisc;
    SymbolView* m_biometrySymbol;
    QLabel* m_biometryTitle;
    QLabel* m_biometryDescription;
    CardFrame* m_pinCard;
    CardFrame* m_pinDisc;
    SymbolView* m_pinSymbol;
    QWidget* m_pinEntry;
    QWidget* m_pinSavedBox;
    QLineEdit* m_pinField;
    QLabel* m_pinHint;
    ControlledSwitch* m_fallbackSwitch;
    KitButton* m_skipButton;
};
