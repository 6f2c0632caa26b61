#pragma once

#include "ui/onboarding/OnboardingBlocks.h"

class QSequentialAnimationGroup;

// The first step: the hero card with four floating tiles around the breathing logo, the headline, the capability
// pills and "Get Started →".
class WelcomeStep : public OnboardingStep {
    Q_OBJECT
public:
    explicit WelcomeStep(QWidget* parent = nullptr);

    // The logo breathes from now on, 2.6 s each way; a second call changes nothing.
    void startPulse();
    // The logo's current scale, between 0.99 and 1.035.
    qreal logoScale() const;

private:
    class LogoBadge;
    LogoBadge* m_badge;
};
