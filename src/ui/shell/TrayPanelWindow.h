#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The window the tray icon opens: frameless, always on top, a tool window that skips the taskbar, placed under
// the icon (above it on a bottom panel) and made the active window. It hides when it stops being the active
// window, on Escape and on a second click of the icon, but stays while an authentication window is up, and takes
// the activation back when that closes. Fixed width; the height follows its content. Where a compositor runs, the
// panel's card casts a soft shadow into a transparent margin round it.
class TrayPanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 312;

    explicit TrayPanelWindow(QWidget* parent = nullptr);

    // Replaces the content (the panel takes it over; the one before is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Shows the panel at the icon whose global geometry is `anchor` (empty when the tray gives none: then at the
    // pointer), or hides it when it is up or has just been hidden by the click that led here.
    void toggle(const QRect& anchor);
    void showAt(const QRect& anchor);

    // Where the panel's top-left corner goes: centred under `anchor`, or above it when `anchor` is in the lower
    // half of `screen`; at `pointer` without an anchor; always inside `screen`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen, const QPoint& pointer);

    // Whether the panel is the active window (it has the window manager's focus).
    bool isActive() const;

    // The panel as the user sees it, in global coordinates: the window less its shadow's margin.
    QRect cardGeometry() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void deactivated();
    bool waitForAuthenticationWindow(); // true when one is up: the panel stays until it closes
    void hideNow();
    QMargins shadowMargins() const; // round the card: none without a compositor

    QWidget* m_card; // the panel as the user sees it, holding the content
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QPointer<QWidget> m_authWindow; // the authentication window up while the panel waits
    QElapsedTimer m_hiddenByDeactivation;
    bool m_watchingActivation = false;
    bool m_activatedSinceShown = false;
    const bool m_composited;
};
