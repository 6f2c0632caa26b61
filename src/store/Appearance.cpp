#include "store/Appearance.h"

namespace Appearance {

namespace {
Applier& installed() {
    static Applier applier;
    return applier;
}
} // namespace

void installApplier(Applier applier) {
    installed() = std::move(applier);
}

void apply(AppThemeMode mode) {
    if (installed())
        installed()(mode);
}

} // namespace Appearance
