#include "platform/GlobalHotKey.h"

#include "platform/linux/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

namespace {

constexpr uint16_t panicModifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 /* Alt */ | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4 /* Super */;
constexpr uint16_t capsLock = XCB_MOD_MASK_LOCK;
constexpr uint16_t numLock = XCB_MOD_MASK_2;
constexpr uint16_t ignoredLocks[] = {0, capsLock, numLock, capsLock | numLock};

} // namespace

class GlobalHotKey::Grab : public QAbstractNativeEventFilter {
public:
    Grab(GlobalHotKey* owner, quint32 id) : m_owner(owner), m_id(id) {
        m_connection = qtX11Connection();
        if (!m_connection)
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_u);
        if (codes && codes[0] != XCB_NO_SYMBOL)
            m_keycode = codes[0];
        free(codes);
        xcb_key_symbols_free(symbols);
        if (!m_keycode)
            return;
        bool grabbed = true;
        for (const uint16_t locks : ignoredLocks) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, panicModifiers | locks,
                                                                  m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                grabbed = false; // another client holds the combination
                free(error);
            }
        }
        m_registered = grabbed;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Grab() override {
        if (!m_connection || !m_keycode)
            return;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const uint16_t locks : ignoredLocks)
            xcb_ungrab_key(m_connection, m_keycode, m_root, panicModifiers | locks);
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->detail != m_keycode || (key->state & panicModifiers) != panicModifiers)
            return false;
        const uint16_t extra = key->state & ~(panicModifiers | capsLock | numLock) & 0xff;
        if (extra)
            return false;
        Q_EMIT m_owner->pressed(m_id);
        return true;
    }

    bool registered() const { return m_registered; }

private:
    GlobalHotKey* m_owner;
    quint32 m_id;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
    bool m_registered = false;
};

GlobalHotKey::GlobalHotKey(quint32 id, QObject* parent) : QObject(parent), m_grab(std::make_unique<Grab>(this, id)) {}

GlobalHotKey::~GlobalHotKey() = default;

bool GlobalHotKey::isRegistered() const {
    return m_grab->registered();
}
