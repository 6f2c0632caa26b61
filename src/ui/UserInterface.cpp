#include "ui/UserInterface.h"

#include "guard/LockOverlay.h"
#include "secrets/AuthPrompts.h"
#include "store/Appearance.h"
#include "ui/auth/WidgetAuthPrompts.h"
#include "ui/lock/LockOverlayController.h"
#include "ui/style/AppTheme.h"

namespace UserInterface {

void install() {
    static WidgetAuthPrompts prompts;
    AuthPrompts::install(&prompts);
    LockOverlay::installFactory([] { return std::make_unique<LockOverlayController>(); });
    Appearance::installApplier(&AppThemeModes::applyToApp);
}

} // namespace UserInterface
