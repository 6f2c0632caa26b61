// The workspace over X11: the window manager's client list and active window (EWMH) on our own connection to the
// display, each window mapped to its process and desktop entry, each process watched through a pidfd.
#include "platform/Workspace.h"

#include "platform/DesktopEntries.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString ownID = QStringLiteral("com.ombrelian.quietkeep");

// A focus change passes through "no active window" for a moment; only a gap longer than this is a deactivation.
constexpr int activeGapMilliseconds = 200;

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The desktop entries as the window matching needs them, read again when an application folder changes.
class EntryIndex {
public:
    void refreshIfChanged() {
        QList<QDateTime> stamps;
        const QStringList folders = DesktopEntries::applicationFolders();
        for (const QString& folder : folders)
            stamps << QFileInfo(folder).lastModified();
        if (m_loaded && folders == m_folders && stamps == m_stamps)
            return;
        m_loaded = true;
        m_folders = folders;
        m_stamps = stamps;
        m_entries = DesktopEntries::scan();
        std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        m_programs.clear();
        for (const DesktopEntries::Entry& entry : m_entries)
            m_programs << resolvedProgram(entry.exec);
    }

    bool hasID(const QString& id) const {
        return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const auto& e) { return e.id == id; });
    }

    // Every entry that claims a window, most trusted first: its application id, WM_CLASS against StartupWMClass,
    // WM_CLASS against the ids themselves, then the process's executable against Exec. Any desktop entry file can
    // claim a class, so all of them count, not just the first.
    QStringList matching(const QString& gtkID, const QString& instance, const QString& windowClass,
                         const QString& executable) const {
        QStringList ids;
        const auto add = [&ids](const QString& id) {
            if (!ids.contains(id))
                ids << id;
        };
        if (!gtkID.isEmpty() && hasID(gtkID))
            add(gtkID);
        for (const QString& name : {windowClass, instance})
            for (const DesktopEntries::Entry& entry : m_entries)
                if (!name.isEmpty() && entry.startupWMClass == name)
                    add(entry.id);
        for (const QString& name : {windowClass, instance})
            for (const DesktopEntries::Entry& entry : m_entries)
                if (!name.isEmpty() && entry.id.compare(name, Qt::CaseInsensitive) == 0)
                    add(entry.id);
        for (qsizetype i = 0; !executable.isEmpty() && i < m_entries.size(); ++i)
            if (m_programs.at(i) == executable)
                add(m_entries.at(i).id);
        return ids;
    }

    // The canonical path of the entry's program; empty when it is not found.
    QString programOf(const QString& id) const {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).id == id)
                return m_programs.at(i);
        return {};
    }

private:
    static QString resolvedProgram(const QString& program) {
        if (program.isEmpty())
            return {};
        const QString path = program.startsWith(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
        return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    }

    bool m_loaded = false;
    QStringList m_folders;
    QList<QDateTime> m_stamps;
    QList<DesktopEntries::Entry> m_entries;
    QStringList m_programs; // the canonical path of each entry's program, empty when not found
};

QString processExecutable(pid_t pid) {
    QString path = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

class Workspace::Backend {
public:
    explicit Backend(Workspace* owner);
    ~Backend();

    bool available() const { return m_connection != nullptr; }
    QList<RunningApplication> applications(const QString& id) const;
    void hide(const RunningApplication& app);
    void unhide(const RunningApplication& app);
    void activate(const RunningApplication& app);
    void askToQuit(const RunningApplication& app);
    pid_t processToSignal(const RunningApplication& app, const QString& entryID);

private:
    struct App {
        QString id;
        pid_t pid = 0;
        QStringList matching;
        bool pidFromServer = false;
        QList<xcb_window_t> windows;
        int pidfd = -1;
        QSocketNotifier* exitNotifier = nullptr;
    };
    enum class Notice { activated, launched, deactivated, terminated };

    // Everything a window says about its owner, read in one batch of requests.
    struct WindowFacts {
        xcb_window_t window = 0;
        QString id;
        QStringList matching; // `id` first
        pid_t pid = 0;
        bool pidFromServer = false;
    };

    bool connectToDisplay();
    void disconnect();
    void readEvents();
    void handle(xcb_generic_event_t* event);
    void refreshClientList();
    void refreshActiveWindow(bool gapEnded);
    QList<WindowFacts> identify(const QList<xcb_window_t>& windows);
    void addWindow(const WindowFacts& facts);
    void removeWindow(xcb_window_t window);
    void processEnded(App* app);
    void dropApp(App* app, bool notify);
    void setActive(App* app);
    App* find(const RunningApplication& app) const;
    static RunningApplication snapshot(const App* app);
    void post(Notice notice, const App* app);
    void deliver();
    xcb_atom_t atom(const char* name);
    QString textProperty(xcb_get_property_reply_t* reply) const;
    bool isIconified(xcb_window_t window);

    Workspace* q;
    xcb_connection_t* m_connection = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screen = 0;
    xcb_window_t m_root = 0;
    xcb_atom_t m_gtkApplicationID = 0, m_deleteWindow = 0, m_changeState = 0, m_wmState = 0;
    bool m_hasResourceExtension = false;
    QString m_hostName;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_activeGap;
    EntryIndex m_entries;

    std::vector<std::unique_ptr<App>> m_apps; // in the order first seen
    QHash<xcb_window_t, App*> m_windowApp;    // windows that belong to a tracked application
    QSet<xcb_window_t> m_listedWindows;       // every window of the last client list we handled
    App* m_active = nullptr;
    QList<std::pair<Notice, RunningApplication>> m_pending;
};

Workspace::Backend::Backend(Workspace* owner) : q(owner) {
    m_activeGap.setSingleShot(true);
    m_activeGap.setInterval(activeGapMilliseconds);
    QObject::connect(&m_activeGap, &QTimer::timeout, q, [this] {
        refreshActiveWindow(true);
        readEvents();
    });
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui && QGuiApplication::platformName() == QLatin1String("xcb"))
        connectToDisplay();
}

Workspace::Backend::~Backend() {
    for (const auto& app : m_apps) {
        delete app->exitNotifier;
        if (app->pidfd >= 0)
            ::close(app->pidfd);
    }
    disconnect();
}

bool Workspace::Backend::connectToDisplay() {
    m_connection = xcb_connect(nullptr, &m_screen);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    if (!xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_connection, &m_ewmh), nullptr)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    m_root = m_ewmh.screens[m_screen]->root;
    m_gtkApplicationID = atom("_GTK_APPLICATION_ID");
    m_deleteWindow = atom("WM_DELETE_WINDOW");
    m_changeState = atom("WM_CHANGE_STATE");
    m_wmState = atom("WM_STATE");
    m_hostName = QSysInfo::machineHostName();

    if (xcb_get_extension_data(m_connection, &xcb_res_id)->present) {
        auto version =
            owned(xcb_res_query_version_reply(m_connection, xcb_res_query_version(m_connection, 1, 2), nullptr));
        m_hasResourceExtension =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, q);
    QObject::connect(m_notifier, &QSocketNotifier::activated, q, [this] { readEvents(); });

    // What is already running is taken as it is: no launch or activation is reported for it.
    refreshClientList();
    refreshActiveWindow(true);
    m_pending.clear();
    xcb_flush(m_connection);
    QTimer::singleShot(0, q, [this] { readEvents(); });
    return true;
}

void Workspace::Backend::disconnect() {
    if (!m_connection)
        return;
    // Possibly called from the notifier's own signal: it goes once that has returned.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    xcb_ewmh_connection_wipe(&m_ewmh);
    xcb_disconnect(m_connection);
    m_connection = nullptr;
}

xcb_atom_t Workspace::Backend::atom(const char* name) {
    auto reply = owned(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void Workspace::Backend::readEvents() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        handle(event);
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The display went away: nothing runs any more as far as we can tell.
        m_activeGap.stop();
        disconnect();
    }
    deliver();
}

void Workspace::Backend::handle(xcb_generic_event_t* event) {
    // The server reuses the ids of a closed connection's windows, so a window is forgotten as soon as it is
    // destroyed: a new window with its id may be in the next client list already, and must count as new.
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        const xcb_window_t window = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
        if (m_listedWindows.remove(window)) {
            removeWindow(window);
            if (m_active)
                refreshActiveWindow(false);
        }
        return;
    }
    // Errors of requests on windows that vanished meanwhile arrive here as events; they need nothing.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (notify->window == m_root) {
        if (notify->atom == m_ewmh._NET_CLIENT_LIST)
            refreshClientList();
        else if (notify->atom == m_ewmh._NET_ACTIVE_WINDOW)
            refreshActiveWindow(false);
        return;
    }
    // A window iconified or shown again: whether it is the one in front may change with it, whatever the window
    // manager says about the active window.
    if (notify->atom == m_wmState || notify->atom == m_ewmh._NET_WM_STATE) {
        if (m_windowApp.contains(notify->window))
            refreshActiveWindow(false);
        return;
    }
    // A window that names its owner only after it was mapped is looked at again.
    if (notify->atom == m_ewmh._NET_WM_PID || notify->atom == XCB_ATOM_WM_CLASS || notify->atom == m_gtkApplicationID) {
        App* app = m_windowApp.value(notify->window);
        if (!app)
            return;
        const QList<WindowFacts> facts = identify({notify->window});
        if (!facts.isEmpty() && facts.first().id == app->id && facts.first().pid == app->pid &&
            facts.first().matching == app->matching)
            return;
        // The window changes hands; an application left without windows this way is no longer running as such.
        m_windowApp.remove(notify->window);
        app->windows.removeAll(notify->window);
        if (app->windows.isEmpty())
            dropApp(app, true);
        if (!facts.isEmpty()) {
            addWindow(facts.first());
            refreshActiveWindow(false);
        }
    }
}

void Workspace::Backend::refreshClientList() {
    xcb_ewmh_get_windows_reply_t list;
    QSet<xcb_window_t> listed;
    QList<xcb_window_t> order;
    if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, m_screen), &list, nullptr)) {
        for (uint32_t i = 0; i < list.windows_len; ++i) {
            if (!listed.contains(list.windows[i]))
                order << list.windows[i];
            listed.insert(list.windows[i]);
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    const QSet<xcb_window_t> gone = m_listedWindows - listed;
    for (xcb_window_t window : gone)
        removeWindow(window);
    QList<xcb_window_t> fresh;
    for (xcb_window_t window : order)
        if (!m_listedWindows.contains(window))
            fresh << window;
    m_listedWindows = listed;
    for (const WindowFacts& facts : identify(fresh)) {
        addWindow(facts);
        fresh.removeOne(facts.window);
    }
    // A list read just after a window was destroyed may still name it; should a new window get its id, the next
    // list must show that one as new.
    for (xcb_window_t window : fresh)
        m_listedWindows.remove(window);
    // Window managers may leave _NET_ACTIVE_WINDOW naming a window that is gone; that is no active window.
    if (!gone.isEmpty() && m_active)
        refreshActiveWindow(false);
}

void Workspace::Backend::refreshActiveWindow(bool gapEnded) {
    xcb_window_t window = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(&m_ewmh, xcb_ewmh_get_active_window(&m_ewmh, m_screen), &window, nullptr))
        window = XCB_NONE;
    if (window != XCB_NONE && !m_listedWindows.contains(window))
        refreshClientList(); // the active window may be announced before the client list that holds it
    App* app = m_windowApp.value(window);
    // Some window managers leave _NET_ACTIVE_WINDOW on a window they iconified: a hidden window is not in front.
    if (app && isIconified(window))
        app = nullptr;
    if (app) {
        m_activeGap.stop();
        setActive(app);
        return;
    }
    if (gapEnded)
        setActive(nullptr);
    else if (m_active && !m_activeGap.isActive())
        m_activeGap.start();
}

QList<Workspace::Backend::WindowFacts> Workspace::Backend::identify(const QList<xcb_window_t>& windows) {
    if (windows.isEmpty())
        return {};
    struct Cookies {
        xcb_get_property_cookie_t pid, windowClass, gtkID, machine;
        xcb_res_query_client_ids_cookie_t client{};
    };
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    QList<Cookies> cookies;
    for (xcb_window_t window : windows) {
        // Watch first, then read, so that a change made in between is not missed.
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        Cookies c;
        c.pid = xcb_get_property(m_connection, 0, window, m_ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);
        c.windowClass = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
        c.gtkID = xcb_get_property(m_connection, 0, window, m_gtkApplicationID, m_ewmh.UTF8_STRING, 0, 1024);
        c.machine = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_ANY, 0, 256);
        if (m_hasResourceExtension) {
            const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            c.client = xcb_res_query_client_ids(m_connection, 1, &spec);
        }
        cookies << c;
    }
    m_entries.refreshIfChanged();
    QList<WindowFacts> result;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const Cookies& c = cookies.at(i);
        auto pidReply = owned(xcb_get_property_reply(m_connection, c.pid, nullptr));
        auto classReply = owned(xcb_get_property_reply(m_connection, c.windowClass, nullptr));
        auto gtkReply = owned(xcb_get_property_reply(m_connection, c.gtkID, nullptr));
        auto machineReply = owned(xcb_get_property_reply(m_connection, c.machine, nullptr));
        pid_t serverPID = 0;
        if (m_hasResourceExtension) {
            auto ids = owned(xcb_res_query_client_ids_reply(m_connection, c.client, nullptr));
            if (ids) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem;
                     xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1)
                        serverPID = pid_t(*xcb_res_client_id_value_value(it.data));
                }
            }
        }
        if (!classReply || !pidReply || !gtkReply)
            continue; // the window is gone
        WindowFacts facts;
        facts.window = windows.at(i);

        // The process: the server's own answer for a local client, else _NET_WM_PID when the window was made on
        // this machine. A _NET_WM_PID that disagrees with the server names some other process.
        pid_t claimedPID = 0;
        if (pidReply->type == XCB_ATOM_CARDINAL && pidReply->format == 32 &&
            xcb_get_property_value_length(pidReply.get()) >= 4)
            claimedPID = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(pidReply.get())));
        const QString machine = textProperty(machineReply.get());
        facts.pidFromServer = serverPID > 0;
        if (serverPID > 0)
            facts.pid = serverPID;
        else if (claimedPID > 0 && (machine.isEmpty() || machine == m_hostName))
            facts.pid = claimedPID; // a claim: processToSignal() trusts it only for the entry's own program

        QString instance, windowClass;
        if (classReply->type == XCB_ATOM_STRING && classReply->format == 8) {
            const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(classReply.get())),
                                   xcb_get_property_value_length(classReply.get()));
            const QList<QByteArray> parts = bytes.split('\0');
            instance = parts.size() > 0 ? QString::fromLocal8Bit(parts.at(0)) : QString();
            windowClass = parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString();
        }
        const QString gtkID = textProperty(gtkReply.get());

        if (facts.pid > 0 && facts.pid == ::getpid())
            facts.matching = QStringList{ownID};
        else
            facts.matching = m_entries.matching(gtkID, instance, windowClass,
                                                facts.pid > 0 ? processExecutable(facts.pid) : QString());
        if (facts.matching.isEmpty() && !gtkID.isEmpty())
            facts.matching = QStringList{gtkID};
        facts.id = facts.matching.value(0);
        result << facts;
    }
    return result;
}

bool Workspace::Backend::isIconified(xcb_window_t window) {
    const xcb_get_property_cookie_t stateCookie = xcb_get_property(m_connection, 0, window, m_wmState, m_wmState, 0, 2);
    const xcb_get_property_cookie_t netStateCookie =
        xcb_get_property(m_connection, 0, window, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
    auto state = owned(xcb_get_property_reply(m_connection, stateCookie, nullptr));
    auto netState = owned(xcb_get_property_reply(m_connection, netStateCookie, nullptr));
    if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4 &&
        *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == XCB_ICCCM_WM_STATE_ICONIC)
        return true;
    if (netState && netState->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(netState.get()));
        const int count = xcb_get_property_value_length(netState.get()) / 4;
        for (int i = 0; i < count; ++i)
            if (atoms[i] == m_ewmh._NET_WM_STATE_HIDDEN)
                return true;
    }
    return false;
}

QString Workspace::Backend::textProperty(xcb_get_property_reply_t* reply) const {
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return {};
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    const QByteArray text = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    return reply->type == m_ewmh.UTF8_STRING ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

void Workspace::Backend::addWindow(const WindowFacts& facts) {
    App* app = nullptr;
    for (const auto& candidate : m_apps)
        if (candidate->id == facts.id && candidate->pid == facts.pid)
            app = candidate.get();
    const bool launched = !app;
    if (!app) {
        m_apps.push_back(std::make_unique<App>());
        app = m_apps.back().get();
        app->id = facts.id;
        app->pid = facts.pid;
        app->pidFromServer = facts.pidFromServer;
        if (facts.pid > 0 && facts.pid != ::getpid()) {
            app->pidfd = int(::syscall(SYS_pidfd_open, facts.pid, 0));
            if (app->pidfd >= 0) {
                app->exitNotifier = new QSocketNotifier(app->pidfd, QSocketNotifier::Read, q);
                QObject::connect(app->exitNotifier, &QSocketNotifier::activated, app->exitNotifier, [this, app] {
                    processEnded(app);
                    deliver();
                });
            }
        }
    }
    if (!app->windows.contains(facts.window))
        app->windows << facts.window;
    for (const QString& id : facts.matching)
        if (!app->matching.contains(id))
            app->matching << id;
    m_windowApp.insert(facts.window, app);
    if (launched)
        post(Notice::launched, app);
}

void Workspace::Backend::removeWindow(xcb_window_t window) {
    App* app = m_windowApp.take(window);
    if (!app)
        return;
    app->windows.removeAll(window);
    // An application whose process we cannot watch ends with its last window.
    if (app->windows.isEmpty() && app->pidfd < 0)
        dropApp(app, true);
}

void Workspace::Backend::processEnded(App* app) {
    for (xcb_window_t window : app->windows)
        m_windowApp.remove(window);
    dropApp(app, true);
}

void Workspace::Backend::dropApp(App* app, bool notify) {
    if (m_active == app)
        setActive(nullptr);
    if (notify)
        post(Notice::terminated, app);
    if (app->exitNotifier) {
        app->exitNotifier->setEnabled(false);
        app->exitNotifier->deleteLater();
    }
    if (app->pidfd >= 0)
        ::close(app->pidfd);
    std::erase_if(m_apps, [app](const auto& owned) { return owned.get() == app; });
}

void Workspace::Backend::setActive(App* app) {
    if (app == m_active)
        return;
    if (m_active)
        post(Notice::deactivated, m_active);
    m_active = app;
    if (app)
        post(Notice::activated, app);
}

RunningApplication Workspace::Backend::snapshot(const App* app) {
    RunningApplication running{app->id, app->pid, {}, app->matching, app->pidFromServer};
    for (xcb_window_t window : app->windows)
        running.windows << quint32(window);
    return running;
}

void Workspace::Backend::post(Notice notice, const App* app) {
    m_pending.append({notice, snapshot(app)});
}

// Signals go out only once the view is up to date; a slot that runs a nested event loop gets later notices from
// there, still in order.
void Workspace::Backend::deliver() {
    while (!m_pending.isEmpty()) {
        const auto [notice, app] = m_pending.takeFirst();
        switch (notice) {
        case Notice::activated:
            Q_EMIT q->activated(app);
            break;
        case Notice::launched:
            Q_EMIT q->launched(app);
            break;
        case Notice::deactivated:
            Q_EMIT q->deactivated(app);
            break;
        case Notice::terminated:
            Q_EMIT q->terminated(app);
            break;
        }
    }
}

Workspace::Backend::App* Workspace::Backend::find(const RunningApplication& app) const {
    for (const auto& candidate : m_apps)
        if (candidate->pid == app.pid && (candidate->id == app.id || candidate->matching.contains(app.id)))
            return candidate.get();
    return nullptr;
}

QList<RunningApplication> Workspace::Backend::applications(const QString& id) const {
    QList<RunningApplication> result;
    for (const auto& app : m_apps) {
        if (app->id == id || app->matching.contains(id)) {
            result << snapshot(app.get());
            result.last().id = id; // as this entry sees it: what is done to it is done on the entry's behalf
        }
    }
    return result;
}

pid_t Workspace::Backend::processToSignal(const RunningApplication& app, const QString& entryID) {
    if (app.pid <= 0 || app.pid == ::getpid())
        return 0;
    if (app.processFromServer)
        return app.pid;
    // Any client may write any number into _NET_WM_PID: the claim holds only for a process of the entry's program.
    m_entries.refreshIfChanged();
    const QString program = m_entries.programOf(entryID);
    return !program.isEmpty() && program == processExecutable(app.pid) ? app.pid : 0;
}

void Workspace::Backend::hide(const RunningApplication& running) {
    const App* app = m_connection ? find(running) : nullptr;
    if (!app)
        return;
    for (xcb_window_t window : app->windows) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_changeState;
        message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(m_connection);
    // Hidden, it is no longer in front, at once: a return within the gap is a new activation, so a locked
    // application shown again right after a relock never skips the guard.
    if (m_active == app) {
        m_activeGap.stop();
        setActive(nullptr);
        QTimer::singleShot(0, q, [this] { deliver(); });
    }
}

void Workspace::Backend::unhide(const RunningApplication& running) {
    const App* app = m_connection ? find(running) : nullptr;
    if (!app)
        return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    for (xcb_window_t window : app->windows) {
        xcb_map_window(m_connection, window);
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(m_connection);
}

void Workspace::Backend::activate(const RunningApplication& running) {
    const App* app = m_connection ? find(running) : nullptr;
    if (!app || app->windows.isEmpty())
        return;
    // Its topmost window in the window manager's stacking order.
    xcb_window_t target = app->windows.last();
    xcb_ewmh_get_windows_reply_t stacking;
    if (xcb_ewmh_get_client_list_stacking_reply(&m_ewmh, xcb_ewmh_get_client_list_stacking(&m_ewmh, m_screen),
                                                &stacking, nullptr)) {
        for (uint32_t i = 0; i < stacking.windows_len; ++i)
            if (app->windows.contains(stacking.windows[i]))
                target = stacking.windows[i];
        xcb_ewmh_get_windows_reply_wipe(&stacking);
    }
    xcb_window_t current = XCB_NONE;
    if (m_active && !m_active->windows.isEmpty())
        current = m_active->windows.first();
    xcb_ewmh_request_change_active_window(&m_ewmh, m_screen, target, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, current);
    xcb_flush(m_connection);
    // The replies read above may have queued events that the socket notifier will not announce.
    QTimer::singleShot(0, q, [this] { readEvents(); });
}

void Workspace::Backend::askToQuit(const RunningApplication& running) {
    const App* app = m_connection ? find(running) : nullptr;
    if (!app)
        return;
    bool asked = false;
    for (xcb_window_t window : app->windows) {
        xcb_icccm_get_wm_protocols_reply_t protocols;
        bool takesDelete = false;
        if (xcb_icccm_get_wm_protocols_reply(m_connection,
                                             xcb_icccm_get_wm_protocols(m_connection, window, m_ewmh.WM_PROTOCOLS),
                                             &protocols, nullptr)) {
            for (uint32_t i = 0; i < protocols.atoms_len; ++i)
                takesDelete = takesDelete || protocols.atoms[i] == m_deleteWindow;
            xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
        }
        if (!takesDelete)
            continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_ewmh.WM_PROTOCOLS;
        message.data.data32[0] = m_deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        asked = true;
    }
    xcb_flush(m_connection);
    if (const pid_t pid = asked ? 0 : processToSignal(running, running.id); pid > 0)
        ::kill(pid, SIGTERM);
    QTimer::singleShot(0, q, [this] { readEvents(); });
}

// Workspace

Workspace& Workspace::shared() {
    static QPointer<Workspace> instance;
    if (!instance) {
        instance = new Workspace;
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

Workspace::Workspace() : m_backend(std::make_unique<Backend>(this)) {}

Workspace::~Workspace() = default;

bool Workspace::isAvailable() const {
    return m_backend->available();
}

QList<RunningApplication> Workspace::runningApplications(const QString& id) const {
    return m_backend->applications(id);
}

void Workspace::hide(const RunningApplication& app) {
    m_backend->hide(app);
}

void Workspace::unhide(const RunningApplication& app) {
    m_backend->unhide(app);
}

void Workspace::activate(const RunningApplication& app) {
    m_backend->activate(app);
}

void Workspace::askToQuit(const RunningApplication& app) {
    m_backend->askToQuit(app);
}

pid_t Workspace::processToSignal(const RunningApplication& app, const QString& entryID) const {
    return m_backend->processToSignal(app, entryID);
}
