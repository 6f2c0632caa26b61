#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include <sys/types.h>

// One running application: the windows of one process that belong to one desktop entry.
struct RunningApplication {
    QString id;             // desktop-entry id; empty when no entry matches
    pid_t pid = 0;          // 0 when the process is unknown
    QList<quint32> windows; // its top-level windows, as they were when this value was taken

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

    // The running applications with this desktop-entry id, in the order they were first seen.
    QList<RunningApplication> runningApplications(const QString& id) const;

    // Each acts on the application's windows as they are now; an application that is gone is left alone.
    void hide(const RunningApplication& app);      // iconify every window
    void unhide(const RunningApplication& app);    // map and raise every window
    void activate(const RunningApplication& app);  // make its top window the active one
    void askToQuit(const RunningApplication& app); // WM_DELETE_WINDOW to each window; SIGTERM when none takes it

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
