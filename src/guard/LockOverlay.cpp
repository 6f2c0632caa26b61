#include "guard/LockOverlay.h"

namespace {

LockOverlay::Factory& installedFactory() {
    static LockOverlay::Factory factory;
    return factory;
}

class NoLockOverlay final : public LockOverlay {
public:
    void show(const QString&, const QString&, bool, bool, bool, BiometricAuthHandler, VerifyPINHandler,
              CancelHandler) override {}
    void dismiss() override {}
};

} // namespace

void LockOverlay::installFactory(Factory factory) {
    installedFactory() = std::move(factory);
}

std::unique_ptr<LockOverlay> LockOverlay::create() {
    if (installedFactory())
        return installedFactory()();
    return std::make_unique<NoLockOverlay>();
}
