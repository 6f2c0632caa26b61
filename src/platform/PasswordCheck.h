#pragma once

#include <QByteArray>
#include <QString>

// Checks the current user's login password with PAM (service "quietkeep"; PAM itself falls back to "other"
// where the system has no such service file). Blocking: call it off the GUI thread.
namespace PasswordCheck {

enum class Verdict {
    accepted, // the password is the user's
    rejected, // wrong password, or PAM does not know the user
    error,    // PAM could not check it (no service, no backend, too many tries); see `message`
};

struct Outcome {
    Verdict verdict = Verdict::error;
    QString message; // PAM's own text for `error`
};

// Checks `password` (UTF-8) and overwrites its bytes with zeros before returning, whatever the outcome.
Outcome checkLoginPassword(QByteArray& password);

// The name of the user running the program.
QString currentUserName();

// Overwrites a buffer that held a secret.
void wipe(QByteArray& bytes);
void wipe(QString& text);

} // namespace PasswordCheck
