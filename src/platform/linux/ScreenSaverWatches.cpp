#include "platform/linux/SessionWatches.h"

#include "platform/linux/ScreenSaverX11.h"

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/screensaver.h>

#include <cstdlib>

namespace {
// Each service sends ActiveChanged on the interface that carries its own name, from this path.
struct ScreenSaverService {
    QString name;
    QString path;
};

const QList<ScreenSaverService>& screenSaverServices() {
    static const QList<ScreenSaverService> services{
        {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
        {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")},
        {QStringLiteral("org.xfce.ScreenSaver"), QStringLiteral("/org/xfce/ScreenSaver")},
        {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver")},
    };
    return services;
}

QStringList screenSaverServiceNames() {
    QStringList names;
    for (const ScreenSaverService& service : screenSaverServices())
        names.append(service.name);
    return names;
}
} // namespace

ScreenSaverServicesWatch::ScreenSaverServicesWatch(SessionSignals* sessionSignals)
    : QObject(sessionSignals), m_sessionSignals(sessionSignals), m_bus(QDBusConnection::sessionBus()),
      m_owners(new BusNameOwners(m_bus, screenSaverServiceNames(), this)) {
    if (!m_bus.isConnected())
        return;
    for (const ScreenSaverService& service : screenSaverServices())
        m_bus.connect(service.name, service.path, service.name, QStringLiteral("ActiveChanged"), this,
                      SLOT(onActiveChanged(bool, QDBusMessage)));
}

QCoro::Task<> ScreenSaverServicesWatch::start() {
    const QPointer<ScreenSaverServicesWatch> self(this);
    if (m_bus.isConnected()) {
        co_await m_owners->lookUp();
        if (!self)
            co_return;
    }
    m_sessionSignals->startFinished();
}

void ScreenSaverServicesWatch::onActiveChanged(bool active, const QDBusMessage& message) {
    if (!active)
        return;
    for (const ScreenSaverService& service : screenSaverServices()) {
        if (message.interface() == service.name && message.path() == service.path) {
            if (m_owners->isOwner(service.name, message.service()))
                Q_EMIT m_sessionSignals->screenLocked();
            return;
        }
    }
}

X11ScreenSaverWatch::X11ScreenSaverWatch(SessionSignals* sessionSignals)
    : QObject(sessionSignals), m_sessionSignals(sessionSignals), m_display(ScreenSaverDisplay::open()) {
    if (!m_display)
        return;
    xcb_screensaver_select_input(m_display->connection, m_display->root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    xcb_flush(m_display->connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_display->connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11ScreenSaverWatch::readEvents);
}

X11ScreenSaverWatch::~X11ScreenSaverWatch() {
    delete m_notifier;
}

void X11ScreenSaverWatch::readEvents() {
    xcb_connection_t* connection = m_display->connection;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        // Only the server's own notify counts: an event that another client sent has the high bit set.
        if (event->response_type == m_display->firstEvent + XCB_SCREENSAVER_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
            if (notify->state == XCB_SCREENSAVER_STATE_ON)
                Q_EMIT m_sessionSignals->screenSaverStarted();
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection))
        m_notifier->setEnabled(false);
}
