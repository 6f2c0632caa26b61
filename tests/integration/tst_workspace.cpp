// The workspace layer against a real X server and window manager (run inside tests/harness/x11-session.sh).
#include "platform/Workspace.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"

#include <QSignalSpy>
#include <QWidget>

#include <unistd.h>

namespace {

const QString gtkApp = QStringLiteral("org.quietkeep.test.Gtk");
const QString startupClassApp = QStringLiteral("org.quietkeep.test.StartupClass");
const QString classApp = QStringLiteral("qk-by-class");
const QString execApp = QStringLiteral("org.quietkeep.test.Exec");

TestWindow::Options gtkWindow() {
    TestWindow::Options options;
    options.netWmPid = true;
    options.gtkID = gtkApp;
    return options;
}

TestWindow::Options classWindow() {
    TestWindow::Options options;
    options.wmInstance = classApp;
    options.wmClass = QStringLiteral("Qk-by-class");
    return options;
}

} // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT

    QStringList m_log;

    void clearLog() { m_log.clear(); }

    // Waits until the log holds `expected`, then a little longer to catch duplicates.
    bool logSettlesAt(const QStringList& expected) {
        for (int i = 0; i < 250 && m_log.size() < expected.size(); ++i)
            QTest::qWait(20);
        QTest::qWait(300);
        if (m_log != expected)
            qWarning() << "got" << m_log << "expected" << expected;
        return m_log == expected;
    }

    static bool start(TestWindow& window) {
        if (!window.start())
            return false;
        // Once its windows are known to the workspace, the test may act on them.
        for (int i = 0; i < 250; ++i) {
            for (const RunningApplication& app : runningAll())
                if (app.pid == window.pid() && app.windows.size() == window.windows().size())
                    return true;
            QTest::qWait(20);
        }
        return false;
    }

    static QList<RunningApplication> runningAll() {
        QList<RunningApplication> all;
        for (const QString& id : {gtkApp, startupClassApp, classApp, execApp, QStringLiteral("unlisted.app")})
            all << Workspace::shared().runningApplications(id);
        return all;
    }

    static RunningApplication only(const QString& id) { return Workspace::shared().runningApplications(id).value(0); }

    static std::optional<RunningApplication> runningWith(pid_t pid) {
        for (const RunningApplication& app : runningAll())
            if (app.pid == pid)
                return app;
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        // Only our own entries: an empty system data folder and the private data home of the test.
        const QString system = TestEnvironment::root() + QStringLiteral("/system-data");
        QDir().mkpath(system + QStringLiteral("/applications"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        X11Test::writeDesktopEntry(folder, gtkApp, {"Name=Gtk Test", "Exec=/bin/false"});
        X11Test::writeDesktopEntry(folder, startupClassApp,
                                   {"Name=Startup Class Test", "Exec=/bin/false", "StartupWMClass=QkStartup"});
        X11Test::writeDesktopEntry(folder, classApp, {"Name=Class Test", "Exec=/bin/false"});
        X11Test::writeDesktopEntry(folder, execApp,
                                   {"Name=Exec Test", "Exec=\"" + X11Test::testWindowProgram() + "\" --windows 1"});
        QVERIFY(Workspace::shared().isAvailable());

        Workspace& workspace = Workspace::shared();
        connect(&workspace, &Workspace::activated, this,
                [this](const RunningApplication& app) { m_log << QStringLiteral("activated ") + app.id; });
        connect(&workspace, &Workspace::launched, this,
                [this](const RunningApplication& app) { m_log << QStringLiteral("launched ") + app.id; });
        connect(&workspace, &Workspace::deactivated, this,
                [this](const RunningApplication& app) { m_log << QStringLiteral("deactivated ") + app.id; });
        connect(&workspace, &Workspace::terminated, this,
                [this](const RunningApplication& app) { m_log << QStringLiteral("terminated ") + app.id; });
    }

    void init() { clearLog(); }

    // What a test started has ended before the next one looks.
    void cleanup() { QTRY_VERIFY_WITH_TIMEOUT(runningAll().isEmpty(), 10000); }

    // Which application a window belongs to, in the order: _GTK_APPLICATION_ID, WM_CLASS against StartupWMClass,
    // WM_CLASS against the ids, the process's executable against Exec; the process from _NET_WM_PID or the server.
    void identifiesWindows_data() {
        QTest::addColumn<bool>("netWmPid");
        QTest::addColumn<QString>("wmInstance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("gtkID");
        QTest::addColumn<QString>("expected");
        QTest::newRow("application id") << true << "other"
                                        << "QkStartup" << gtkApp << gtkApp;
        QTest::newRow("startup class") << false << "qkstartup"
                                       << "QkStartup"
                                       << "" << startupClassApp;
        QTest::newRow("startup class as instance") << true << "QkStartup"
                                                   << "Other"
                                                   << "" << startupClassApp;
        QTest::newRow("class is the id") << false << "qk-by-class"
                                         << "Qk-by-class"
                                         << "" << classApp;
        QTest::newRow("unlisted application id, class") << true << "x"
                                                        << "QkStartup"
                                                        << "unlisted.app" << startupClassApp;
        QTest::newRow("executable only") << false << ""
                                         << ""
                                         << "" << execApp;
        QTest::newRow("executable, unknown class") << true << "nothing"
                                                   << "Nothing"
                                                   << "" << execApp;
    }
    void identifiesWindows() {
        QFETCH(bool, netWmPid);
        QFETCH(QString, wmInstance);
        QFETCH(QString, wmClass);
        QFETCH(QString, gtkID);
        QFETCH(QString, expected);
        TestWindow::Options options;
        options.netWmPid = netWmPid;
        options.wmInstance = wmInstance;
        options.wmClass = wmClass;
        options.gtkID = gtkID;
        TestWindow window(options);
        QVERIFY(start(window));
        const auto app = runningWith(window.pid());
        QVERIFY(app);
        QCOMPARE(app->id, expected);
        QCOMPARE(app->windows, window.windows());
        QCOMPARE(Workspace::shared().runningApplications(expected).size(), 1);
    }

    void ownWindowsAreQuietkeep() {
        QWidget widget;
        widget.setWindowTitle(QStringLiteral("own"));
        widget.resize(200, 100);
        widget.show();
        const QString own = QStringLiteral("com.ombrelian.quietkeep");
        QTRY_COMPARE(Workspace::shared().runningApplications(own).size(), 1);
        const RunningApplication app = Workspace::shared().runningApplications(own).first();
        QCOMPARE(app.pid, ::getpid());
        QVERIFY(app.windows.contains(quint32(widget.winId())));
        widget.close();
        QTRY_VERIFY(Workspace::shared().runningApplications(own).isEmpty());
    }

    // Each notice arrives once, in the order a user sees it, naming the right application.
    void launchActivateDeactivateTerminate() {
        TestWindow a(gtkWindow());
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + gtkApp, "activated " + gtkApp}));
        clearLog();

        TestWindow b(classWindow());
        QVERIFY(start(b));
        QVERIFY(logSettlesAt({"launched " + classApp, "deactivated " + gtkApp, "activated " + classApp}));
        clearLog();

        QVERIFY(X11Test::xdotool({"windowactivate", "--sync", QString::number(a.windows().first())}));
        QVERIFY(logSettlesAt({"deactivated " + classApp, "activated " + gtkApp}));
        clearLog();

        b.command("quit");
        QVERIFY(b.waitForExit());
        QVERIFY(logSettlesAt({"terminated " + classApp}));
        QVERIFY(Workspace::shared().runningApplications(classApp).isEmpty());
        clearLog();

        a.command("quit");
        QVERIFY(a.waitForExit());
        QVERIFY(logSettlesAt({"deactivated " + gtkApp, "terminated " + gtkApp}));
    }

    void hideUnhideActivate() {
        TestWindow a(gtkWindow());
        QVERIFY(start(a));
        TestWindow b(classWindow());
        QVERIFY(start(b));
        const quint32 window = a.windows().first();
        const RunningApplication app = only(gtkApp);

        Workspace::shared().hide(app);
        QTRY_VERIFY(X11Test::isIconic(window));
        QVERIFY(!X11Test::isViewable(window));

        Workspace::shared().activate(app);
        QTRY_COMPARE(X11Test::activeWindow(), window);
        QTRY_VERIFY(X11Test::isViewable(window));
        QVERIFY(!X11Test::isIconic(window));

        Workspace::shared().hide(app);
        QTRY_VERIFY(X11Test::isIconic(window));
        Workspace::shared().unhide(app);
        QTRY_VERIFY(X11Test::isViewable(window));
        QVERIFY(!X11Test::isIconic(window));
    }

    void askToQuit_data() {
        QTest::addColumn<bool>("deleteProtocol");
        QTest::addColumn<int>("windows");
        QTest::newRow("WM_DELETE_WINDOW to each window") << true << 2;
        QTest::newRow("SIGTERM without it") << false << 1;
    }
    void askToQuit() {
        QFETCH(bool, deleteProtocol);
        QFETCH(int, windows);
        TestWindow::Options options = gtkWindow();
        options.deleteProtocol = deleteProtocol;
        options.windows = windows;
        TestWindow a(options);
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + gtkApp, "activated " + gtkApp}));
        clearLog();
        Workspace::shared().askToQuit(only(gtkApp));
        QVERIFY(a.waitForExit());
        QVERIFY(logSettlesAt({"deactivated " + gtkApp, "terminated " + gtkApp}));
    }

    // A process lives on after one of its windows closes; the application ends with the process.
    void windowsOfOneProcess() {
        TestWindow::Options options = gtkWindow();
        options.windows = 2;
        TestWindow a(options);
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + gtkApp, "activated " + gtkApp}));
        clearLog();
        a.command("close 1");
        QTRY_COMPARE(only(gtkApp).windows, QList<quint32>{a.windows().first()});
        a.command("close 0");
        QTRY_VERIFY(only(gtkApp).windows.isEmpty());
        QCOMPARE(only(gtkApp).pid, a.pid());
        QVERIFY(logSettlesAt({"deactivated " + gtkApp}));
        a.command("quit");
        QVERIFY(a.waitForExit());
        QVERIFY(logSettlesAt({"deactivated " + gtkApp, "terminated " + gtkApp}));
    }

    // Focus passes through "no window" on its way; only a lasting gap is a deactivation. Repeated property values,
    // windows that do not exist and list entries for them change nothing.
    void toleratesWhatSessionsDo() {
        TestWindow a(gtkWindow());
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + gtkApp, "activated " + gtkApp}));
        clearLog();
        const quint32 window = a.windows().first();

        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {0});
        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {window});
        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {window});
        QVERIFY(logSettlesAt({}));

        const quint32 missing = 0x3fffff0;
        X11Test::setRootWindowList("_NET_CLIENT_LIST", {window, missing});
        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {missing});
        QVERIFY(logSettlesAt({"deactivated " + gtkApp}));
        clearLog();

        X11Test::setRootWindowList("_NET_CLIENT_LIST", {window});
        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {window});
        QVERIFY(logSettlesAt({"activated " + gtkApp}));
        clearLog();

        // A window gone before it could be looked at: whatever was announced is also ended.
        TestWindow brief(classWindow());
        QVERIFY(brief.start());
        brief.command("quit");
        QVERIFY(brief.waitForExit());
        QTest::qWait(500);
        QCOMPARE(m_log.count("launched " + classApp), m_log.count("terminated " + classApp));
        QVERIFY(Workspace::shared().runningApplications(classApp).isEmpty());
    }

    // Hiding an application ends its front status at once; while it is iconified it is not in front, even where the
    // window manager leaves _NET_ACTIVE_WINDOW on it, and it is again once it is shown.
    void anIconifiedWindowIsNotInFront() {
        TestWindow a(gtkWindow());
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + gtkApp, "activated " + gtkApp}));
        clearLog();
        const quint32 window = a.windows().first();

        Workspace::shared().hide(only(gtkApp));
        QVERIFY(logSettlesAt({"deactivated " + gtkApp}));
        QTRY_VERIFY(X11Test::isIconic(window));
        clearLog();
        X11Test::setRootWindowList("_NET_ACTIVE_WINDOW", {window});
        QVERIFY(logSettlesAt({}));

        Workspace::shared().unhide(only(gtkApp));
        QVERIFY(logSettlesAt({"activated " + gtkApp}));
        QVERIFY(X11Test::isViewable(window));
    }

    // A window that names its application only after it was mapped moves to that application.
    void lateApplicationID() {
        TestWindow a(TestWindow::Options{});
        QVERIFY(start(a));
        QVERIFY(logSettlesAt({"launched " + execApp, "activated " + execApp}));
        clearLog();
        a.command("gtk-id " + gtkApp.toUtf8());
        QVERIFY(logSettlesAt(
            {"deactivated " + execApp, "terminated " + execApp, "launched " + gtkApp, "activated " + gtkApp}));
        QCOMPARE(only(gtkApp).pid, a.pid());
    }
};

QK_TEST_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
