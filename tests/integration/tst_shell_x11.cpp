// The shell in a private X session with a real XEmbed tray (trayer): the tray icon and its panel, the glyph that
// follows the guard, the tray menu, and later starts of the real quietkeep program handing their paths or their
// wish for the main window to this process, the running instance. PAM answers through pam_wrapper.
#include "app/QuietkeepApp.h"
#include "platform/UrlOpener.h"
#include "secrets/BiometricAuth.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/AwaitTask.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/shell/MainView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QCoro/QCoroTask>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

// A later start of the program, in `folder`; the event loop runs while it waits for this instance's answer.
Run startProgram(const QStringList& arguments, const QString& folder,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(qEnvironmentVariable("QK_PROGRAM"), arguments);
    if (!process.waitForStarted(5000) ||
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

bool click(const QPoint& at, int button = 1) {
    return X11Test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QString::number(button)});
}

bool key(const QString& name) {
    return X11Test::xdotool({QStringLiteral("key"), name});
}

QList<QWidget*> visibleWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows.append(widget);
    return windows;
}

// The brightness of the icon on the screen at a point of the glyph's 18 × 18 design square (y upward).
int brightnessAt(const QImage& icon, qreal x, qreal y) {
    const qreal scale = icon.width() / 18.0;
    return qGray(
        icon.pixel(qBound(0, int(x * scale), icon.width() - 1), qBound(0, int((18 - y) * scale), icon.height() - 1)));
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QuietkeepApp> m_app;
    QList<QUrl> m_opened;
    QString m_work;

    QSystemTrayIcon& icon() { return m_app->trayIcon().systemTrayIcon(); }
    QImage iconOnScreen() {
        const QRect at = icon().geometry();
        return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
    }
    QString freshFolder(const QString& name) {
        const QString folder = m_work + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable() || qEnvironmentVariableIsEmpty("QK_X11_TRAY"))
            QSKIP("needs the X11 session of tests/harness/x11-session.sh --tray");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs tests/harness/pam-env.sh");
        m_work = TestEnvironment::root() + QStringLiteral("/work");
        TestEnvironment::freshDataHome();
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened.append(url); });
        std::optional<InstanceLock> lock = InstanceLock::tryAcquire();
        QVERIFY(lock);
        m_app = std::make_unique<QuietkeepApp>(std::move(lock));
        m_app->store().setUseTouchID(false);
        m_app->store().setHasCompletedOnboarding(true); // no guide over the main window
        m_app->store().setShowingOnboarding(false);
        m_app->start({});
        // Docked once it has its place in the tray, at the top right of the screen.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable() && icon().isVisible() &&
                                     !icon().geometry().isEmpty() && icon().geometry().x() > 0,
                                 10000);
        QTRY_VERIFY(m_app->mainWindow() && m_app->mainWindow()->isVisible());
    }
    void cleanupTestCase() {
        m_app.reset();
        UrlOpener::setHandlerForTesting(nullptr);
    }

    void iconClickOpensThePanelUnderIt() {
        QCOMPARE(icon().toolTip(), QStringLiteral("Quietkeep"));
        TrayPanelWindow& panel = m_app->trayPanel();
        const QRect at = icon().geometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();

        QVERIFY(click(at.center()));
        QTRY_VERIFY(panel.isVisible() && panel.isActive());
        QTRY_COMPARE(X11Test::activeWindow(), quint32(panel.winId()));
        const QRect placed = panel.frameGeometry();
        QCOMPARE(placed.width(), TrayPanelWindow::panelWidth);
        QVERIFY2(placed.top() > at.bottom() && placed.left() <= at.center().x() && at.center().x() <= placed.right(),
                 "under the icon");
        QVERIFY2(screen.contains(placed), "on the screen");

        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!panel.isVisible());

        QVERIFY(click(at.center()));
        QTRY_VERIFY(panel.isVisible() && panel.isActive());
        QVERIFY(click(at.center())); // the second click
        QTRY_VERIFY(!panel.isVisible());
        QTest::qWait(300);
        QVERIFY2(!panel.isVisible(), "the second click does not open it again");
    }

    void panelStaysWhileAnAuthenticationWindowIsUp() {
        TrayPanelWindow& panel = m_app->trayPanel();
        QVERIFY(click(icon().geometry().center()));
        QTRY_VERIFY(panel.isVisible() && panel.isActive());

        const QString reason = QStringLiteral("Unlock “notes.txt”");
        QCoro::Task<> authentication = [](QString why) -> QCoro::Task<> {
            try {
                co_await BiometricAuth::authenticate(why, true);
            } catch (...) {
            }
        }(reason);
        QTRY_VERIFY(AuthTestSupport::visibleAuthWindow() && AuthTestSupport::visibleAuthWindow()->isActiveWindow());
        QTest::qWait(200); // the panel has seen its deactivation by now
        QVERIFY(panel.isVisible());

        AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QTRY_VERIFY2(panel.isVisible() && panel.isActive(), "the panel is active again");
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!panel.isVisible());
    }

    void glyphFollowsTheGuard() {
        VaultStore& store = m_app->store();
        QVERIFY(store.isGuardActive());
        // Points of the drawing: one on the outer arc (active only), one on the slash (paused only). The white
        // glyph is brighter than trayer's light grey panel there.
        const auto arc = [](const QImage& image) { return brightnessAt(image, 6.46, 8.02); };
        const auto slash = [](const QImage& image) { return brightnessAt(image, 3.4, 3.4); };
        QImage active = iconOnScreen();
        QVERIFY(m_app->trayIcon().showsActiveGlyph());

        store.setIsGuardActive(false);
        QVERIFY(!m_app->trayIcon().showsActiveGlyph());
        QImage paused;
        QTRY_VERIFY((paused = iconOnScreen(), slash(paused) > slash(active) + 30));
        QVERIFY2(arc(active) > arc(paused) + 30, "the arcs are gone");

        store.setIsGuardActive(true);
        QTRY_COMPARE(iconOnScreen(), active);
    }

    void trayMenuCommands_data() {
        QTest::addColumn<int>("row"); // from the top of the menu
        QTest::newRow("Lock Everything Now") << 1;
        QTest::newRow("Settings...") << 3;
    }
    void trayMenuCommands() {
        QFETCH(int, row);
        VaultStore& store = m_app->store();
        store.clearEvents();
        store.setRequestedTabRaw(std::nullopt);
        QMenu& menu = m_app->trayIcon().menu();
        QTest::qWait(QApplication::doubleClickInterval() + 50); // else this click would end a double click
        QVERIFY(click(icon().geometry().center(), 3));
        QTRY_VERIFY(menu.isVisible());
        for (int i = 0; i < row; ++i)
            QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY(!menu.isVisible());
        if (row == 1) {
            QTRY_COMPARE(store.events().size(), 1);
            const AuditEvent& event = store.events().first();
            QCOMPARE(event.kind, AuditEvent::Kind::systemAutoLock);
            QCOMPARE(event.targetName, QStringLiteral("All Protected Items"));
            QCOMPARE(event.detail, QStringLiteral("Locked from tray"));
        } else {
            // The window takes the request up and shows its settings section.
            QTRY_VERIFY(m_app->mainWindow() && m_app->mainWindow()->isActiveWindow());
            auto* main = qobject_cast<MainView*>(m_app->mainWindow());
            QVERIFY(main);
            QTRY_COMPARE(main->selectedTab(), std::optional<SidebarTab>(SidebarTab::settings));
            QCOMPARE(store.requestedTabRaw(), std::nullopt);
        }
    }

    void laterStartLocksItsFiles() {
        const QString folder = freshFolder(QStringLiteral("lock"));
        TestFiles::writeOrFail(folder + QStringLiteral("/report.txt"), "quarterly numbers");
        QDir().mkpath(folder + QStringLiteral("/Photos"));
        TestFiles::writeOrFail(folder + QStringLiteral("/Photos/a.jpg"), "jpeg");

        const Run run =
            startProgram({QStringLiteral("--lock"), QStringLiteral("report.txt"), QStringLiteral("Photos")}, folder);
        QCOMPARE(run.exitCode, 0);
        const auto sealed = [this] {
            QStringList paths;
            for (const ProtectedFileItem& item : m_app->store().protectedFiles())
                paths.append(item.originalPath);
            return paths;
        };
        QTRY_VERIFY(sealed().contains(folder + QStringLiteral("/report.txt")) &&
                    sealed().contains(folder + QStringLiteral("/Photos")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/report.txt.qkeep")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/Photos.qkeep")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/report.txt")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Photos")));
    }

    // Quietkeep's own data handed over by a later start is refused like from any other entrance.
    void laterStartCannotLockQuietkeepsOwnData_data() {
        QTest::addColumn<QString>("variable"); // the item: the folder this environment variable names
        QTest::addColumn<QString>("below");
        QTest::newRow("a folder holding the data folder") << "XDG_DATA_HOME"
                                                          << "";
        QTest::newRow("the runtime folder") << "XDG_RUNTIME_DIR"
                                            << "/Quietkeep";
    }
    void laterStartCannotLockQuietkeepsOwnData() {
        QFETCH(QString, variable);
        QFETCH(QString, below);
        const QString item = qEnvironmentVariable(variable.toLatin1().constData()) + below;
        VaultStore& store = m_app->store();
        store.setStatusBanner(std::nullopt);
        const qsizetype items = store.protectedFiles().size();
        const QStringList before = QDir(item).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(!before.isEmpty());

        const Run run = startProgram({QStringLiteral("--lock"), item}, m_work);
        QCOMPARE(run.exitCode, 0);
        QTRY_COMPARE(store.statusBanner(), std::optional<QString>(QStringLiteral(
                                               "Quietkeep keeps its keys in this folder, so it cannot be sealed.")));
        QCOMPARE(store.protectedFiles().size(), items);
        QCOMPARE(QDir(item).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!QFileInfo::exists(item + QStringLiteral(".qkeep")));
    }

    void laterStartOpensAContainer() {
        const QString folder = freshFolder(QStringLiteral("open"));
        const QString plain = folder + QStringLiteral("/X");
        TestFiles::writeOrFail(plain, "the secret plan");
        VaultStore& store = m_app->store();
        awaitTask(store.protectFileOrFolder(QUrl::fromLocalFile(plain)));
        QVERIFY(QFile::rename(plain + QStringLiteral(".qkeep"), plain + QStringLiteral(".QKEEP")));
        m_opened.clear();

        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        const Run run = startProgram({plain + QStringLiteral(".QKEEP")}, folder);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_COMPARE(TestFiles::readFile(plain), QByteArray("the secret plan"));
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(plain)});
    }

    void laterStartSkipsAPlainFile() {
        const QString folder = freshFolder(QStringLiteral("plain"));
        TestFiles::writeOrFail(folder + QStringLiteral("/notes.txt"), "just notes");
        const QList<QWidget*> before = visibleWindows();
        const qsizetype items = m_app->store().protectedFiles().size();

        const Run run = startProgram({QStringLiteral("notes.txt")}, folder);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.contains(folder + QStringLiteral("/notes.txt")), qPrintable(run.errors));
        QTest::qWait(300); // anything it started would be up by now
        QCOMPARE(visibleWindows(), before);
        QCOMPARE(m_app->store().protectedFiles().size(), items);
        QCOMPARE(TestFiles::readFile(folder + QStringLiteral("/notes.txt")), QByteArray("just notes"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    }

    void startsThatDoNotRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says"); // on standard error
        QTest::newRow("unknown option") << QStringList{"--seal", "a"} << true << 2 << "Usage: quietkeep [options]";
        QTest::newRow("lock without a path") << QStringList{"--lock"} << true << 2 << "Usage: quietkeep [options]";
        QTest::newRow("no display") << QStringList{} << false << 1 << "Quietkeep needs a graphical X11 session";
    }
    void startsThatDoNotRun() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        // A runtime folder of its own: no running instance to hand over to.
        const QString runtime = freshFolder(QStringLiteral("runtime-") + QString::number(exitCode));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (!display) {
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        const Run run = startProgram(arguments, m_work, environment);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(says), qPrintable(run.errors));
    }

    void closedMainWindowComesBackWithALaterStart() {
        QPointer<QWidget> window = m_app->mainWindow();
        QVERIFY(window);
        window->close();
        QTRY_VERIFY(!window); // closing deletes it
        QVERIFY(!m_app->mainWindow());
        QVERIFY(icon().isVisible());

        const Run run = startProgram({}, m_work);
        QCOMPARE(run.exitCode, 0);
        QTRY_VERIFY(m_app->mainWindow() && m_app->mainWindow()->isVisible());
        QCOMPARE(m_app->mainWindow()->windowTitle(), QStringLiteral("Quietkeep — by Ombrelian"));
        QCOMPARE(m_app->mainWindow()->objectName(), QStringLiteral("main"));
        QTRY_COMPARE(X11Test::activeWindow(), quint32(m_app->mainWindow()->winId()));
    }

    // Five starts at once make one instance, wherever its socket cannot be made: the others hand their request
    // over, or say that they cannot reach it and end, never running a second guard over the same state.
    void startsAtOnceMakeOneInstance_data() {
        QTest::addColumn<QString>("socket"); // what stands in the way of the instance's socket
        QTest::addColumn<int>("exitCode");   // of every later start
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("a folder at the socket's path") << "folder" << 1;
        QTest::newRow("a path too long for a socket") << "long path" << 1;
    }
    void startsAtOnceMakeOneInstance() {
        QFETCH(QString, socket);
        QFETCH(int, exitCode);
        const QString home = freshFolder(QStringLiteral("instances-") + QString::fromLatin1(QTest::currentDataTag()));
        const QString runtime =
            home + (socket == QLatin1String("long path") ? QStringLiteral("/") + QString(120, u'r') : QString());
        QVERIFY(QDir().mkpath(runtime + QStringLiteral("/Quietkeep")));
        for (const QString& folder : {runtime, runtime + QStringLiteral("/Quietkeep")})
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (socket == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(runtime + QStringLiteral("/Quietkeep/instance.socket")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));

        std::vector<std::unique_ptr<QProcess>> starts;
        const auto stopAll = qScopeGuard([&] {
            for (const auto& process : starts) {
                if (process->state() != QProcess::NotRunning) {
                    process->terminate();
                    if (!process->waitForFinished(10000))
                        process->kill();
                    process->waitForFinished();
                }
            }
        });
        for (int i = 0; i < 5; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(environment);
            starts.back()->start(qEnvironmentVariable("QK_PROGRAM"), QStringList());
        }
        const auto running = [&] {
            return std::count_if(starts.cbegin(), starts.cend(),
                                 [](const auto& process) { return process->state() != QProcess::NotRunning; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(running() <= 1, 30000);
        // The one that runs stays; the lock it holds keeps every later start from becoming another.
        QVERIFY(!QTest::qWaitFor([&] { return running() == 0; }, 1000));
        for (const auto& process : starts) {
            if (process->state() != QProcess::NotRunning)
                continue;
            const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(process->exitCode() == exitCode, qPrintable(errors));
            if (exitCode != 0)
                QVERIFY2(errors.contains(QStringLiteral("Quietkeep is already running")), qPrintable(errors));
        }
    }
};

QK_TEST_MAIN(ShellTest)
#include "tst_shell_x11.moc"
