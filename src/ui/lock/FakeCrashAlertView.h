#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// The decoy: an alert that looks like the desktop's crash report for the locked application. "Reopen" run while
// Alt is held (a click or Return, the default action) reveals the real prompt; every other way out gives up.
// GUI thread only.
//
// Child object names: "titleLabel", "messageLabel", "ignoreButton", "reportButton", "reopenButton".
class FakeCrashAlertView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static constexpr int viewWidth = 430;
    static constexpr qreal cornerRadius = 14;

    FakeCrashAlertView(const QString& appName, Action onSecretUnlock, Action onDismiss, QWidget* parent = nullptr);

    // The "Reopen" action: the keyboard's modifier state at this moment (not the event's) decides.
    void reopen();
    // The card's background.
    QColor cardFill() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dismiss();

    Action m_onSecretUnlock;
    Action m_onDismiss;
};
