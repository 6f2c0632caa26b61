#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

// The second step: two cards whose previews switch between an open and a protected look. A picture only: nothing
// is locked, sealed, changed or logged.
class DemoStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit DemoStep(QWidget* parent = nullptr);

    bool appDemoLocked() const { return m_appLocked; }
    bool fileDemoLocked() const { return m_fileLocked; }

private:
    class DemoCard;
    bool m_appLocked = false;
    bool m_fileLocked = false;
};
