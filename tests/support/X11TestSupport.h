#pragma once

// Helpers for tests that run inside tests/harness/x11-session.sh (a private Xvfb with openbox): the test window
// program, desktop entries for it, xdotool with a time bound, and window state read straight from the X server.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace X11Test {

// True when DISPLAY names a server that answers.
bool displayAvailable();

// Writes "<folder>/<id>.desktop": a [Desktop Entry] of Type=Application with the given "Key=value" lines.
QString writeDesktopEntry(const QString& folder, const QString& id, const QStringList& lines);

// The test window program (tests/fixtures/qk-test-window), from QK_TEST_WINDOW.
QString testWindowProgram();

// The standard output of an X tool run by absolute path, killed after 5 s.
QString toolOutput(const QString& tool, const QStringList& arguments);
// Where a window's inside is on the screen, as the X server says (xwininfo's absolute position and size);
// `window` as xdotool prints it.
QRect windowOnScreen(const QString& window);
// The visible windows of process `pid`, as xdotool prints them.
QStringList visibleWindowsOf(pid_t pid);

// Runs /usr/bin/xdotool with the arguments; it is killed after `seconds`. True when it exited with 0.
bool xdotool(const QStringList& arguments, int seconds = 5);
// The same, and what it printed on standard output (empty when it failed).
QString xdotoolOutput(const QStringList& arguments, int seconds = 5);
// The same while the event loop runs, so the program handles each event as it comes (as for a person's input).
bool xdotoolWhileRunning(const QStringList& arguments, int seconds = 5);

quint32 activeWindow();          // _NET_ACTIVE_WINDOW of the root window, 0 when none
bool isIconic(quint32 window);   // its WM_STATE is IconicState
bool isViewable(quint32 window); // mapped on the screen
// _NET_FRAME_EXTENTS (left, right, top, bottom) as the window manager set them; empty when it set none.
QList<quint32> frameExtents(quint32 window);
// Where the X server has the window: its inside, on the root window.
QRect rootGeometry(quint32 window);
// Replaces a root-window property of type WINDOW (as a misbehaving client or window manager could).
void setRootWindowList(const char* property, const QList<quint32>& windows);

} // namespace X11Test

// One run of the quietkeep program (QK_PROGRAM, from $<TARGET_FILE:quietkeep>); killed (and reaped) when destroyed.
class ProgramRun {
public:
    ProgramRun() = default;
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts it without arguments and waits up to 15 s for one of its windows to be mapped.
    bool start();
    // Ends it with SIGTERM, its own clean quit; true when it exited normally within 10 s.
    bool quit();
    pid_t pid() const { return pid_t(m_process.processId()); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// One run of the test window program; killed (and reaped) when destroyed.
class TestWindow {
public:
    struct Options {
        int windows = 1;
        bool netWmPid = false;
        pid_t claimedPid = 0; // written into _NET_WM_PID instead of its own

        QString wmInstance, wmClass; // WM_CLASS only when wmClass is set
        QString gtkID;
        bool deleteProtocol = true;
    };

    explicit TestWindow(Options options);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool start(); // waits up to 5 s for its windows to be made; they are mapped right after
    pid_t pid() const;
    const QList<quint32>& windows() const { return m_windows; }
    void command(const QByteArray& line); // see the program's usage text
    bool waitForExit(int milliseconds = 5000);

private:
    Options m_options;
    QProcess m_process;
    QList<quint32> m_windows;
};
