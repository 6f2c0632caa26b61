// The settings screen.
#include "Shot.h"

#include "ui/screens/settings/SettingsView.h"

namespace {
const Shot screen("settings", QSize(660, 540), [](ShotContext& context) { return new SettingsView(context.store); });
} // namespace
