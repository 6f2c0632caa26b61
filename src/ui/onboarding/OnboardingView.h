#pragma once

#include <QDialog>

class VaultStore;

// The first-run guide, a fixed 680 × 550 sheet in the dark appearance. The main window opens it window-modal with
// open() while the store's showingOnboarding is true; finishing the guide sets hasCompletedOnboarding and
// showingOnboarding and accepts the dialog; closing it any other way rejects it (the main window then sets
// showingOnboarding to false).
class OnboardingView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 550;

    explicit OnboardingView(VaultStore& store, QWidget* parent = nullptr);

private:
    VaultStore& m_store;
};
