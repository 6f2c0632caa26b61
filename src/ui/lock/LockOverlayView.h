#pragma once

#include "guard/LockOverlay.h"
#include "records/Timestamp.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class KitButton;
class QLabel;
class QLineEdit;

// The unlock prompt of a locked application: its icon with a lock badge, the title and instruction, the PIN row
// when a PIN exists, a message line, "Cancel" (Escape) and the biometric or login-password attempt. It decides
// nothing itself: every choice goes to the callbacks it is built with. While the PIN check makes the next PIN wait
// (after too many wrong ones), the PIN row is off and the message counts the seconds down. GUI thread only.
//
// Child object names: "iconGroup", "titleLabel", "subtitleLabel", "pinField", "unlockButton", "messageLabel",
// "cancelButton", "attemptButton".
class LockOverlayView : public QWidget {
    Q_OBJECT
public:
    using BiometricAuthHandler = LockOverlay::BiometricAuthHandler;
    using VerifyPINHandler = LockOverlay::VerifyPINHandler;
    using CancelHandler = LockOverlay::CancelHandler;

    static constexpr int viewWidth = 390;
    static constexpr qreal cornerRadius = 18;
    // The card's background, without its translucency.
    static QColor cardFill();

    // `biometryLabel` is the name of the biometric method ("Fingerprint" or "Login Password").
    LockOverlayView(const QString& appName, const QString& appPath, bool useTouchID, bool hasPIN,
                    BiometricAuthHandler onBiometricAuth, VerifyPINHandler onVerifyPIN, CancelHandler onCancel,
                    const QString& biometryLabel, QWidget* parent = nullptr);

    bool isAuthenticating() const { return m_isAuthenticating; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString subtitleText() const;

    // Starts one attempt unless one is running.
    void triggerBiometrics();
    // Hands the PIN field's text to the PIN check, empties the field and shows the outcome.
    void submitPIN();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The attempt is the fingerprint, not the login password.
    bool usesFingerprint() const;
    static QCoro::Task<> runAttempt(QPointer<LockOverlayView> view, BiometricAuthHandler attempt);
    void finishAttempt(bool unlocked);
    void setErrorMessage(std::optional<QString> message);
    void updateAttemptButton();
    void appear();
    void waitBeforeNextPIN(std::chrono::milliseconds wait, bool afterWrongPIN);
    void updateWaiting();

    QString m_appName;
    QString m_appPath;
    bool m_useTouchID;
    bool m_hasPIN;
    BiometricAuthHandler m_onBiometricAuth;
    VerifyPINHandler m_onVerifyPIN;
    CancelHandler m_onCancel;
    QString m_biometryLabel;

    bool m_isAuthenticating = false;
    std::optional<QString> m_errorMessage;
    bool m_appeared = false;
    QTimer m_waitTicks;
    Timestamp m_nextPIN;
    bool m_waitAfterWrongPIN = false;

    QLineEdit* m_pinField = nullptr;
    KitButton* m_unlockButton = nullptr;
    QLabel* m_messageLabel = nullptr;
    KitButton* m_attemptButton = nullptr;
};
