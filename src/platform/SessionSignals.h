#pragma once

#include <QMetaType>
#include <QObject>

#include <memory>

class LoginManagerWatch;
class ScreenSaverServicesWatch;
class X11ScreenSaverWatch;

// Holds back the coming sleep while the program relocks. The sleep waits (within the login manager's own limit)
// until release() is called on any copy or the last copy is gone. An empty delay holds nothing.
class SleepDelay {
public:
    SleepDelay() = default;

    bool isHeld() const;
    void release();

private:
    friend class LoginManagerWatch;
    struct Hold;
    explicit SleepDelay(std::shared_ptr<Hold> hold) : m_hold(std::move(hold)) {}

    std::shared_ptr<Hold> m_hold;
};
Q_DECLARE_METATYPE(SleepDelay)

// The session events that relock everything: the computer is about to sleep, the screen was locked, the screen
// saver started. Each signal is accepted only from the current owner of the service that reports it. Watching
// starts with the constructor; started() follows once the first look-ups (service owners, our login session,
// the sleep delay) have been answered or have failed. Main thread only.
class SessionSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionSignals(QObject* parent = nullptr);
    ~SessionSignals() override;

    bool isStarted() const { return m_pendingStarts == 0; }

Q_SIGNALS:
    // Keep `delay` (a copy) until the relock is done; the sleep is held back until then.
    void willSleep(SleepDelay delay);
    void screenLocked();
    void screenSaverStarted();
    void started();

private:
    friend class LoginManagerWatch;
    friend class ScreenSaverServicesWatch;
    void startFinished();

    int m_pendingStarts = 0;
    LoginManagerWatch* m_loginManager = nullptr;
    ScreenSaverServicesWatch* m_screenSavers = nullptr;
    X11ScreenSaverWatch* m_x11ScreenSaver = nullptr;
};
