#pragma once

// The watches behind SessionSignals: the login manager on the system bus, the desktops' screen savers on the
// session bus and the X11 screen-saver extension.

#include "platform/SessionSignals.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

class QSocketNotifier;
struct ScreenSaverDisplay;

// The login manager's delay lock behind a SleepDelay: a file descriptor whose closing lets the sleep go on.
struct SleepDelay::Hold {
    explicit Hold(int descriptor) : fd(descriptor) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { close(); }
    void close();

    int fd = -1;
};

// The unique owners of some well-known bus names, followed through the bus's owner-change signals, so that a
// signal can be accepted only from the connection that owns the service name right now.
class BusNameOwners : public QObject {
    Q_OBJECT
public:
    BusNameOwners(const QDBusConnection& bus, const QStringList& names, QObject* parent);

    // Asks the bus for the current owners; owner changes seen meanwhile take precedence.
    QCoro::Task<> lookUp();
    // False while the owner is not known yet and when nobody owns the name.
    bool isOwner(const QString& name, const QString& sender) const;

Q_SIGNALS:
    void ownerChanged(const QString& name, const QString& owner); // owner empty: the name was released

private:
    QDBusConnection m_bus;
    QStringList m_names;
    QHash<QString, QString> m_owners; // name -> unique name, "" when unowned; absent while unknown
};

// org.freedesktop.login1: PrepareForSleep of the manager, Lock of our own session, and the sleep delay lock.
class LoginManagerWatch : public QObject {
    Q_OBJECT
public:
    explicit LoginManagerWatch(SessionSignals* sessionSignals);
    ~LoginManagerWatch() override;

    QCoro::Task<> start();

private Q_SLOTS:
    void onPrepareForSleep(bool starting, const QDBusMessage& message);
    void onSessionLock(const QDBusMessage& message);

private:
    void onOwnerChanged(const QString& owner);
    QCoro::Task<> followNewOwner();
    QCoro::Task<> findOurSession();
    QCoro::Task<> takeSleepDelay();
    void startTakingSleepDelay();

    SessionSignals* m_sessionSignals;
    QDBusConnection m_bus;
    BusNameOwners* m_owners;
    QString m_sessionPath;
    SleepDelay m_delay;
    bool m_takingDelay = false;
    bool m_preparingForSleep = false;
};

// ActiveChanged(true) of the screen-saver services of the common desktops, each from that service's own path.
class ScreenSaverServicesWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverServicesWatch(SessionSignals* sessionSignals);

    QCoro::Task<> start();

private Q_SLOTS:
    void onActiveChanged(bool active, const QDBusMessage& message);

private:
    SessionSignals* m_sessionSignals;
    QDBusConnection m_bus;
    BusNameOwners* m_owners;
};

// The X11 MIT-SCREEN-SAVER notify: the server's screen saver turned on.
class X11ScreenSaverWatch : public QObject {
    Q_OBJECT
public:
    explicit X11ScreenSaverWatch(SessionSignals* sessionSignals);
    ~X11ScreenSaverWatch() override;

private:
    void readEvents();

    SessionSignals* m_sessionSignals;
    std::unique_ptr<ScreenSaverDisplay> m_display;
    QSocketNotifier* m_notifier = nullptr;
};
