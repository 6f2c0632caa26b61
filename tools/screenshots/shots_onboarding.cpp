// The onboarding sheet.
#include "Shot.h"

#include "ui/onboarding/OnboardingView.h"

namespace {
const Shot sheet("onboarding", QSize(), [](ShotContext& context) { return new OnboardingView(context.store); });
} // namespace
