// The file-lock screen.
#include "Shot.h"

#include "ui/screens/files/FileLockView.h"

namespace {
const Shot screen("file-lock", QSize(660, 540), [](ShotContext& context) { return new FileLockView(context.store); });
} // namespace
