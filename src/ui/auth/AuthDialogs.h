#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Fingerprint {
class Verification;
enum class Result;
} // namespace Fingerprint

// The program's own authentication windows. Both stay above every other window (the guard's shields included)
// and report one decision through `decided`. Object names are stable: tests and the guard find them by name.
//   PasswordDialog  "quietkeepPasswordDialog": "reasonLabel", "passwordField", "statusLabel", "okButton",
//                   "cancelButton"
//   FingerprintPanel "quietkeepFingerprintPanel": "reasonLabel", "statusLabel", "passwordButton", "cancelButton"
// The property "readyForInput" is true while the window waits for the user.

class PasswordDialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool readyForInput READ isReadyForInput NOTIFY readyForInputChanged)
public:
    enum class Decision { submitted, cancelled };
    Q_ENUM(Decision)

    explicit PasswordDialog(const QString& reason, QWidget* parent = nullptr);

    // The entered password as UTF-8; the field and the intermediate text are wiped.
    QByteArray takePassword();
    // While the password is checked the window takes no input; afterwards it may show why it asks again.
    void setChecking(bool checking);
    void showRetry(const QString& message);
    bool isReadyForInput() const;
    // Hides the window and cancels: at once, or when the password being checked turns out wrong.
    void abandon();

Q_SIGNALS:
    void decided(PasswordDialog::Decision decision);
    void readyForInputChanged();

protected:
    void reject() override;

private:
    void submit();

    QLabel* m_status;
    QLineEdit* m_field;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_checking = false;
    bool m_decided = false;
    bool m_abandoned = false;
};

class FingerprintPanel : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool readyForInput READ isReadyForInput NOTIFY readyForInputChanged)
public:
    enum class Decision { matched, usePassword, cancelled, failed };
    Q_ENUM(Decision)

    // With `offerPassword` the panel has a "Use Login Password" button, and three fingers that do not match
    // lead to the password too; without it they fail.
    FingerprintPanel(const QString& reason, bool offerPassword, QWidget* parent = nullptr);
    ~FingerprintPanel() override;

    // Shows the panel and starts listening to the reader.
    void begin();
    bool isReadyForInput() const { return !m_decided; }

Q_SIGNALS:
    // `message` says why for Decision::failed.
    void decided(FingerprintPanel::Decision decision, const QString& message);
    void readyForInputChanged();

protected:
    void reject() override;

private:
    void onVerified(Fingerprint::Result result, const QString& message);
    void decide(Decision decision, const QString& message = {});

    QLabel* m_status;
    Fingerprint::Verification* m_verification;
    bool m_offerPassword;
    int m_misses = 0;
    bool m_decided = false;
};

// Shows a window above everything else and gives it the keyboard.
void presentAuthWindow(QWidget* window);

// The lock overlay's prompt window while it is up. The authentication windows presented meanwhile are its
// attempt's: they are placed below its card (beside it when the screen has no room below, never over its title),
// block no window of ours, and are cancelled and hidden at once when the owner is cleared or replaced.
namespace AuthWindowOwner {
void set(QWidget* prompt);
// Whether `window` (or the window it belongs to) is one of the current owner's authentication windows.
bool owns(const QWidget* window);
// The owner's authentication window now shown, if any.
QWidget* shownWindow();
} // namespace AuthWindowOwner
