// The app-lock screen.
#include "Shot.h"

#include "ui/screens/apps/AppLockView.h"

namespace {
const Shot screen("app-lock", QSize(660, 540), [](ShotContext& context) { return new AppLockView(context.store); });
} // namespace
