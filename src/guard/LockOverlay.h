#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// What the guard puts on screen over a locked application: shields over every screen and one prompt, or the decoy
// crash alert. It decides nothing about locking: the user's choices go to the callbacks of show(). The user
// interface installs the factory once at start (ui/lock); without one the overlay shows nothing. GUI thread only.
class LockOverlay {
public:
    // One biometric or password attempt; true when the application has been unlocked (the caller has removed the
    // overlay by then). The prompt awaits it however long it takes; the callable is kept alive until its task
    // ends, even when the prompt goes away meanwhile.
    using BiometricAuthHandler = std::function<QCoro::Task<bool>()>;
    // What the PIN check answered.
    struct PINVerdict {
        PINVerdict(bool isUnlocked = false) : unlocked(isUnlocked) {}
        PINVerdict(bool isUnlocked, bool wasChecked, std::chrono::milliseconds wait)
            : unlocked(isUnlocked), checked(wasChecked), retryAfter(wait) {}

        bool unlocked = false;                   // the caller has removed the overlay by then
        bool checked = true;                     // false: refused unchecked, too soon after too many wrong PINs
        std::chrono::milliseconds retryAfter{0}; // until the next PIN is checked; 0 when at once
    };
    // The entered PIN.
    using VerifyPINHandler = std::function<PINVerdict(const QString& pin)>;
    using CancelHandler = std::function<void()>;
    using Factory = std::function<std::unique_ptr<LockOverlay>()>;

    virtual ~LockOverlay() = default;

    // Removes whatever is up, then shows the decoy (`fakeCrashMode`, no shields) or shields and the prompt.
    // `onBiometricAuth` and `onVerifyPIN` reach the prompt unchanged; `onCancel` runs after every overlay window
    // is gone (Cancel, Escape, "Ignore", "Report..." or a plain "Reopen").
    virtual void show(const QString& appName, const QString& appPath, bool fakeCrashMode, bool useTouchID, bool hasPIN,
                      BiometricAuthHandler onBiometricAuth, VerifyPINHandler onVerifyPIN, CancelHandler onCancel) = 0;
    // Removes the prompt and every shield; harmless when nothing is up.
    virtual void dismiss() = 0;

    static void installFactory(Factory factory);
    // A new overlay from the installed factory; one that shows nothing when none is installed.
    static std::unique_ptr<LockOverlay> create();
};
