#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The windows through which authentication asks the user. The engine decides what to ask and checks the answers;
// the user interface installs the windows once at start (ui/auth). Without them every prompt is cancelled at once.
// GUI thread only.

// One password window, open until it is destroyed.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The next password the user submits, as UTF-8 (the window's copy is wiped), or nothing when they cancel.
    // While the password is checked the window takes no input.
    virtual QCoro::Task<std::optional<QByteArray>> nextPassword() = 0;
    // Shows why the window asks again and takes input once more.
    virtual void showRetry(const QString& message) = 0;
    virtual void close() = 0;
};

// What became of a fingerprint prompt.
struct FingerprintOutcome {
    enum class Decision { matched, usePassword, cancelled, failed };
    Decision decision;
    QString message; // why, for `failed`
};

class AuthPrompts {
public:
    virtual ~AuthPrompts() = default;

    // A shown password window stating `reason`.
    virtual std::unique_ptr<PasswordPrompt> openPasswordPrompt(const QString& reason) = 0;
    // Shows a panel stating `reason` and verifies a finger on the reader. With `offerPassword` the user can turn
    // to the password, and three fingers that do not match lead there too; without it they fail.
    virtual QCoro::Task<FingerprintOutcome> verifyFingerprint(const QString& reason, bool offerPassword) = 0;
    // Asks for the Quietkeep PIN for `reason`; nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> askForAdminPIN(const QString& reason) = 0;

    // The prompts in use; the application installs them before anything authenticates. Not owned.
    static void install(AuthPrompts* prompts);
    static AuthPrompts* installed();
};
