// The folder-vaults screen.
#include "Shot.h"

#include "ui/screens/vaults/FolderVaultView.h"

namespace {
const Shot screen("folder-vaults", QSize(660, 540),
                  [](ShotContext& context) { return new FolderVaultView(context.store); });
} // namespace
