#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

// One running application: the windows of one process that belong to one desktop entry.
struct RunningApplication {
    QString id;             // desktop-entry id; empty when no entry matches
    pid_t pid = 0;          // 0 when the process is unknown
    QList<quint32> windows; // its top-level windows, as they were when this value was taken
    // Every desktop entry that claims these windows, by application id, window class or the process's executable,
    // `id` first: another entry may claim the same class.
    QStringList matchingIDs;
    bool processFromServer = false; // the X server named the process; otherwise the windows' own claim did

    bool operator==(const RunningApplication& other) const { return id == other.id && pid == other.pid; }
};

// The desktop's running applications (X11, through an EWMH window manager). Signals arrive on the GUI thread,
// after the workspace has updated its own view, so a slot may call back into it. Without an X11 display (another
// Qt platform, no server) the workspace is empty and quiet. Windows of this process belong to
// "com.ombrelian.quietkeep".
class Workspace : public QObject {
    Q_OBJECT
public:
    static Workspace& shared(); // created on first use, on the GUI thread

    bool isAvailable() const;

    // The running applications this desktop entry claims (as their id or among their matching ids), in the order
    // they were first seen, each with this entry as its `id`.
    QList<RunningApplication> runningApplications(const QString& id) const;

    // The process of `app` as far as it may be sent signals on behalf of the entry `entryID`: the one the X server
    // named, or else the one the windows claim only when its executable is the entry's program; 0 otherwise.
    pid_t processToSignal(const RunningApplication& app, const QString& entryID) const;

    // Each acts on the application's windows as they are now; an application that is gone is left alone.
    void hide(const RunningApplication& app);     // iconify every window; it is no longer the active one
    void unhide(const RunningApplication& app);   // map and raise every window
    void activate(const RunningApplication& app); // make its top window the active one
    // WM_DELETE_WINDOW to each window; SIGTERM to processToSignal(app, app.id) when none takes it.
    void askToQuit(const RunningApplication& app);

    class Backend;

Q_SIGNALS:
    void activated(const RunningApplication& app);   // became the active application
    void launched(const RunningApplication& app);    // its first window appeared
    void deactivated(const RunningApplication& app); // stopped being the active application
    void terminated(const RunningApplication& app);  // its process ended (or, process unknown, its last window)

private:
    Workspace();
    ~Workspace() override;

    std::unique_ptr<Backend> m_backend;
};
