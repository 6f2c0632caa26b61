// The onboarding sheet: each step, the demonstration's protected looks, the PIN's error and saved states, and the
// first lock sealed and failed.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/onboarding/FirstLockStep.h"
#include "ui/onboarding/OnboardingView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

void click(QWidget* step, const char* name) {
    if (auto* button = step->findChild<QPushButton*>(QLatin1String(name)))
        button->click();
}

// The guide on `step`, walked there with its own forward buttons (at once, as it is not shown yet).
OnboardingView* guideAt(ShotContext& context, int step) {
    auto* view = new OnboardingView(context.store);
    const char* forward[] = {"getStartedButton", "continueButton", "skipPINButton", "continueButton"};
    for (int at = 0; at < step; ++at)
        click(view->stepView(at), forward[at]);
    return view;
}

void typePIN(OnboardingView* view, const QString& pin) {
    QWidget* step = view->stepView(2);
    step->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(pin);
    click(step, "savePINButton");
}

// Seals `name` (made in the shot's data folder) from the last step and waits for the outcome.
OnboardingView* firstLockWith(ShotContext& context, const QString& name) {
    context.store.setLockedApps({});
    OnboardingView* view = guideAt(context, 4);
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write("Tax return 2026");
    file.close();
    auto* step = static_cast<FirstLockStep*>(view->stepView(4));
    step->sealItems({QUrl::fromLocalFile(file.fileName())});
    const QDeadlineTimer deadline(10000);
    while (!step->lockedFirstItemName() && !step->sealFailure() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

const Shot welcome("onboarding-0-welcome", QSize(), [](ShotContext& context) { return guideAt(context, 0); });
const Shot demo("onboarding-1-demo", QSize(), [](ShotContext& context) { return guideAt(context, 1); });
const Shot demoProtected("onboarding-1-demo-protected", QSize(), [](ShotContext& context) {
    OnboardingView* view = guideAt(context, 1);
    click(view->stepView(1), "appDemoButton");
    click(view->stepView(1), "fileDemoButton");
    return view;
});
const Shot unlock("onboarding-2-unlock", QSize(), [](ShotContext& context) { return guideAt(context, 2); });
const Shot unlockError("onboarding-2-unlock-error", QSize(), [](ShotContext& context) {
    context.store.setUseTouchID(false);
    OnboardingView* view = guideAt(context, 2);
    typePIN(view, QStringLiteral("123"));
    return view;
});
const Shot unlockSaved("onboarding-2-unlock-saved", QSize(), [](ShotContext& context) {
    OnboardingView* view = guideAt(context, 2);
    typePIN(view, QStringLiteral("2468"));
    return view;
});
const Shot permissions("onboarding-3-permissions", QSize(), [](ShotContext& context) { return guideAt(context, 3); });
const Shot permissionsCameraOn("onboarding-3-permissions-camera-on", QSize(), [](ShotContext& context) {
    context.store.setCaptureIntruderPhotos(true);
    return guideAt(context, 3);
});
const Shot firstLock("onboarding-4-first-lock", QSize(), [](ShotContext& context) {
    context.store.setLockedApps({});
    return guideAt(context, 4);
});
const Shot firstLockWithApps("onboarding-4-first-lock-apps", QSize(),
                             [](ShotContext& context) { return guideAt(context, 4); });
const Shot firstLockSealed("onboarding-4-first-lock-sealed", QSize(), [](ShotContext& context) {
    return firstLockWith(context, QStringLiteral("tax-return-2026.pdf"));
});
const Shot firstLockFailed("onboarding-4-first-lock-failed", QSize(), [](ShotContext& context) {
    return firstLockWith(context, QStringLiteral("tax-return-2026.pdf.qkeep"));
});

} // namespace
