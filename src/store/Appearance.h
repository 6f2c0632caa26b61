#pragma once

#include "store/AppThemeMode.h"

#include <functional>

// Where the store's appearance choice goes: the user interface installs an applier once, before the store exists;
// without one (the engine on its own) the choice is only recorded.
namespace Appearance {

using Applier = std::function<void(AppThemeMode)>;

void installApplier(Applier applier);
void apply(AppThemeMode mode);

} // namespace Appearance
