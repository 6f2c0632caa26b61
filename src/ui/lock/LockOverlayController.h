#pragma once

#include "guard/LockOverlay.h"
#include "ui/lock/LockOverlayView.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

// Puts a locked application behind the lock on screen: a dark, blurred shield on every screen and one prompt
// panel above them hosting the unlock prompt or the decoy crash alert. While the panel is up it holds the
// keyboard and pointer grab, so no key or click reaches another program, and it keeps the keyboard focus: no other
// window of ours gets a key or a click, except the password or fingerprint window of the prompt's own attempt. It
// decides nothing about locking: the user's choices go to the callbacks of show(). The guard owns one controller for
// the life of the process. GUI thread only.
class QScreen;

class LockOverlayController final : public QObject, public LockOverlay {
    Q_OBJECT
public:
    explicit LockOverlayController(QObject* parent = nullptr);
    ~LockOverlayController() override; // takes every window down

    void show(const QString& appName, const QString& appPath, bool fakeCrashMode, bool useTouchID, bool hasPIN,
              BiometricAuthHandler onBiometricAuth, VerifyPINHandler onVerifyPIN, CancelHandler onCancel) override;
    // Also gives the keyboard and pointer grab back, and cancels the prompt's attempt with its windows.
    void dismiss() override;

    // The windows now up: one shield per screen in the order of the screen list, and the panel (none when idle).
    QList<QWidget*> shieldWindows() const;
    QWidget* promptPanel() const { return m_promptPanel; }
    // Whether the keyboard and pointer grab was held at its last renewal (a quarter of a second at most ago).
    bool holdsInputGrab() const { return m_grabHeld; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFullScreenBlurShields();
    void keepInputGrab();
    bool ownsWindow(const QWidget* widget) const;
    // The window that takes the keys: the attempt's window while one is shown, else the panel; the one of the two
    // the user clicked last.
    QWidget* inputWindow() const;
    bool hasInputFocus() const;
    void takeInputFocus(QWidget* window = nullptr);

    QList<QPointer<QWidget>> m_shieldWindows;
    QPointer<QWidget> m_promptPanel;
    QHash<QScreen*, QImage> m_reusableBackdrops;
    QTimer m_grabKeeper;
    QMetaObject::Connection m_focusWatch;
    QPointer<QWidget> m_clickedWindow;
    QPointer<QWidget> m_clickedBeside;
    bool m_grabHeld = false;
    int m_grabFailures = 0;
};
