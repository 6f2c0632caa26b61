// The activity screen.
#include "Shot.h"

#include "ui/screens/activity/ActivityLogView.h"

namespace {
const Shot screen("activity", QSize(660, 540), [](ShotContext& context) { return new ActivityLogView(context.store); });
} // namespace
