#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

#include <QDialog>
#include <QList>

class DemoStep;
class FirstLockStep;
class PermissionsStep;
class StepDots;
class UnlockMethodStep;
class VaultStore;
class WelcomeStep;

// The first-run guide, a fixed 680 × 550 sheet that always looks dark. The main window opens it window-modal with
// open() while the store's showingOnboarding is true; finishing the guide sets hasCompletedOnboarding, clears
// showingOnboarding and accepts the dialog; closing it any other way rejects it (the main window then clears
// showingOnboarding) and leaves hasCompletedOnboarding as it was. Its state lives as long as the dialog.
class OnboardingView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 550;
    static constexpr int stepCount = 5;

    explicit OnboardingView(VaultStore& store, QWidget* parent = nullptr);

    int step() const { return m_step; }
    // The step whose dot is the wide one.
    int wideDot() const;
    OnboardingStep* stepView(int step) const { return m_steps.value(step); }

    // Marks the guide done and closes it.
    void finishOnboarding();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void goToStep(int step, OnboardingStep::Animation animation);

    VaultStore& m_store;
    int m_step = 0;
    StepDots* m_dots;
    QWidget* m_stepArea;
    WelcomeStep* m_welcome;
    PermissionsStep* m_permissions;
    QList<OnboardingStep*> m_steps;
};
