// The real quietkeep program in a private X session without a tray and without a compositor (Xvfb + openbox),
// guarding xlogo: the PIN typed at the prompt reaches it while the no-tray notice is up and while the main window's
// search field has the keyboard, a wrong PIN first is logged as appDenied; the decoy gives way to the prompt; and
// just outside the rounded cards of the prompt and the decoy the screen shows what is behind their windows.
#include "secrets/PINManager.h"
#include "store/VaultStore.h"
#include "support/GuardTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/lock/FakeCrashAlertView.h"
#include "ui/lock/LockOverlayView.h"
#include "ui/shell/MainView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <optional>

#include <unistd.h>

namespace {

const QString logoID = QStringLiteral("xlogo");
const QString rightPIN = QStringLiteral("1357");
const QString mainWindowName = QStringLiteral("Quietkeep — by Ombrelian");
const QColor desktopColour(74, 122, 176);

// Where the main window's pieces sit inside it, measured on a main view of this process laid out off screen.
struct MainLayout {
    QPoint appsRow;
    QPoint searchField;
};

MainLayout measureMainWindow() {
    VaultStore store;
    MainView view(store);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    auto* row = view.findChild<QWidget*>(MainView::rowName(SidebarTab::apps));
    MainLayout layout;
    layout.appsRow = row->mapTo(&view, row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QWidget* field = nullptr;
    if (QTest::qWaitFor([&] {
            field = view.findChild<QWidget*>(QStringLiteral("searchFieldEdit"));
            return field && field->isVisible();
        }))
        layout.searchField = field->mapTo(&view, field->rect().center());
    return layout;
}

// The program's state: xlogo locked, asked for by PIN, the guide finished.
void prepareState(bool fakeCrash) {
    const QString home = TestEnvironment::freshDataHome();
    X11Test::writeDesktopEntry(home + QStringLiteral("/applications"), logoID, {"Name=Logo", "Exec=/usr/bin/xlogo"});
    VaultStore store;
    store.setUseTouchID(false);
    store.setHasCompletedOnboarding(true);
    for (const InstalledAppInfo& app : store.installedApps())
        if (app.id == logoID)
            store.addLockedApp(app);
    if (fakeCrash && !store.lockedApps().isEmpty())
        store.toggleFakeCrash(store.lockedApps().first());
    PINManager::setPIN(rightPIN);
}

int deniedEvents() {
    const QJsonArray events = QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath()))
                                  .object()
                                  .value(QStringLiteral("events"))
                                  .toArray();
    return int(std::count_if(events.begin(), events.end(), [](const QJsonValue& event) {
        return event.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("appDenied");
    }));
}

// The program's visible window of that width (the prompt's or the decoy's card), with its place on the screen.
std::optional<QRect> windowOfWidth(pid_t pid, int width) {
    for (const QString& window : X11Test::visibleWindowsOf(pid)) {
        const QRect rect = X11Test::windowOnScreen(window);
        if (rect.width() == width)
            return rect;
    }
    return std::nullopt;
}

std::optional<QRect> waitForWindowOfWidth(pid_t pid, int width) {
    std::optional<QRect> rect;
    const bool shown = QTest::qWaitFor(
        [&] {
            rect = windowOfWidth(pid, width);
            return rect.has_value();
        },
        15000);
    return shown ? rect : std::nullopt;
}

// The program's visible windows named exactly `name` (as xwininfo quotes it), as xdotool prints them.
QStringList windowsNamed(pid_t pid, const QString& name) {
    const QString quoted = u'"' + name + u'"';
    QStringList named;
    for (const QString& window : X11Test::visibleWindowsOf(pid)) {
        const QString info = X11Test::toolOutput(QStringLiteral("/usr/bin/xwininfo"), {QStringLiteral("-id"), window});
        if (QString::fromUtf8(info.toLatin1()).section(QLatin1Char('\n'), 1, 1).endsWith(quoted))
            named << window;
    }
    return named;
}

// The notices: message boxes titled "Quietkeep" (so are the overlay's windows, of their own sizes).
QStringList noticesOf(pid_t pid) {
    QStringList notices;
    for (const QString& window : windowsNamed(pid, QStringLiteral("Quietkeep"))) {
        const QRect rect = X11Test::windowOnScreen(window);
        if (rect.width() != LockOverlayView::viewWidth && rect.width() != FakeCrashAlertView::viewWidth &&
            rect.size() != QGuiApplication::primaryScreen()->size())
            notices << window;
    }
    return notices;
}

bool closeTo(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 10 && qAbs(a.green() - b.green()) <= 10 && qAbs(a.blue() - b.blue()) <= 10;
}

// Whether, at each corner of the window (the card's rounded outline leaves it out), the screen shows what lies
// beside the window there, and whether the window holds no run of pure black pixels along its edges.
QString outsideTheCardShowsWhatIsBehind(const QRect& window) {
    const QRect around = window.adjusted(-3, -3, 3, 3);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();

    const QList<std::pair<QPoint, QPoint>> corners{{window.topLeft() + QPoint(1, 1), around.topLeft()},
                                                   {window.topRight() + QPoint(-1, 1), around.topRight()},
                                                   {window.bottomLeft() + QPoint(1, -1), around.bottomLeft()},
                                                   {window.bottomRight() + QPoint(-1, -1), around.bottomRight()}};
    for (const auto& [inside, beside] : corners) {
        const QColor seen = screen.pixelColor(inside);
        const QColor behind = screen.pixelColor(beside);
        if (!closeTo(seen, behind))
            return QStringLiteral("at %1,%2: %3, beside the window: %4")
                .arg(inside.x())
                .arg(inside.y())
                .arg(seen.name(), behind.name());
    }
    int black = 0;
    for (int x = window.left(); x <= window.right(); ++x)
        for (const int y : {window.top() + 2, window.bottom() - 2})
            black += screen.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (const int x : {window.left() + 2, window.right() - 2})
            black += screen.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
    if (black > 0)
        return QStringLiteral("%1 pure black pixels along the window's edges").arg(black);
    return {};
}

bool typeText(const QString& text) {
    return X11Test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}) &&
           X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

bool clickAt(const QPoint& point) {
    return X11Test::xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
}

// xlogo, continued before it is killed.
class Logo {
public:
    ~Logo() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool start() {
        m_process.start(QStringLiteral("/usr/bin/xlogo"),
                        {QStringLiteral("-geometry"), QStringLiteral("200x200+60+60")});
        return m_process.waitForStarted(5000);
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

private:
    QProcess m_process;
};

} // namespace

class OverlayProgramTest : public QObject {
    Q_OBJECT

    // A wrong PIN, then the right one, typed at the prompt: the first is denied, the second resumes xlogo.
    void unlockByTyping(ProgramRun& program, Logo& logo) {
        QVERIFY(typeText(QStringLiteral("9999")));
        QTRY_COMPARE_WITH_TIMEOUT(deniedEvents(), 1, 10000);
        QVERIFY(GuardTest::isStopped(logo.pid()));
        QVERIFY(typeText(rightPIN));
        QTRY_VERIFY_WITH_TIMEOUT(GuardTest::isRunning(logo.pid()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!windowOfWidth(program.pid(), LockOverlayView::viewWidth), 10000);
        QCOMPARE(deniedEvents(), 1);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/xlogo")));
        // A desktop of one known colour, so that black around a window is never the desktop's own.
        QProcess::execute(QStringLiteral("/usr/bin/xsetroot"), {QStringLiteral("-solid"), desktopColour.name()});
    }

    void pinReachesThePrompt_data() {
        QTest::addColumn<bool>("searchFieldFocused"); // else the no-tray notice comes up over the main window
        QTest::newRow("no-tray notice up") << false;
        QTest::newRow("search field focused") << true;
    }
    void pinReachesThePrompt() {
        QFETCH(bool, searchFieldFocused);
        prepareState(false);
        const MainLayout layout = measureMainWindow(); // with xlogo listed, so with its search field
        QVERIFY(!layout.searchField.isNull());
        ProgramRun program;
        QVERIFY(program.start());
        Logo logo;
        if (searchFieldFocused) {
            // Every notice closed (the one of FUSE too, where /dev/fuse is missing), with the keyboard.
            const qsizetype notices = ::access("/dev/fuse", R_OK | W_OK) == 0 ? 1 : 2;
            QTRY_COMPARE_WITH_TIMEOUT(noticesOf(program.pid()).size(), notices, 15000);
            for (const QString& notice : noticesOf(program.pid())) {
                QVERIFY(X11Test::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), notice}));
                QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            }
            QTRY_VERIFY_WITH_TIMEOUT(noticesOf(program.pid()).isEmpty(), 10000);
            const QRect main = X11Test::windowOnScreen(windowsNamed(program.pid(), mainWindowName).value(0));
            QVERIFY(clickAt(main.topLeft() + layout.appsRow));
            QTest::qWait(300); // the screen is switched on the next turn of the program's event loop
            QVERIFY(clickAt(main.topLeft() + layout.searchField));
            QVERIFY(X11Test::xdotool({QStringLiteral("type"), QStringLiteral("lo")}));
            QVERIFY(logo.start());
        } else {
            // Locked at once: the no-tray notice comes up a little later, while the prompt is up.
            QVERIFY(logo.start());
            QVERIFY(waitForWindowOfWidth(program.pid(), LockOverlayView::viewWidth));
            const qsizetype before = noticesOf(program.pid()).size();
            QTRY_VERIFY_WITH_TIMEOUT(noticesOf(program.pid()).size() > before, 15000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(GuardTest::isStopped(logo.pid()), 10000);
        const std::optional<QRect> prompt = waitForWindowOfWidth(program.pid(), LockOverlayView::viewWidth);
        QVERIFY2(prompt, "the prompt");
        QTRY_VERIFY2_WITH_TIMEOUT(outsideTheCardShowsWhatIsBehind(*prompt).isEmpty(),
                                  qPrintable(outsideTheCardShowsWhatIsBehind(*prompt)), 5000);
        unlockByTyping(program, logo);
    }

    void decoyGivesWayToThePrompt() {
        prepareState(true);
        ProgramRun program;
        QVERIFY(program.start());
        Logo logo;
        QVERIFY(logo.start());
        QTRY_VERIFY_WITH_TIMEOUT(GuardTest::isStopped(logo.pid()), 10000);
        const std::optional<QRect> decoy = waitForWindowOfWidth(program.pid(), FakeCrashAlertView::viewWidth);
        QVERIFY2(decoy, "the decoy");
        QTRY_VERIFY2_WITH_TIMEOUT(outsideTheCardShowsWhatIsBehind(*decoy).isEmpty(),
                                  qPrintable(outsideTheCardShowsWhatIsBehind(*decoy)), 5000);

        // Alt-Return reveals the prompt in the same window, grown and re-shaped to the prompt's card.
        QVERIFY(X11Test::xdotool({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"),
                                  QStringLiteral("Return"), QStringLiteral("sleep"), QStringLiteral("0.4"),
                                  QStringLiteral("keyup"), QStringLiteral("alt")}));
        const std::optional<QRect> prompt = waitForWindowOfWidth(program.pid(), LockOverlayView::viewWidth);
        QVERIFY2(prompt, "the prompt after the reveal");
        QTRY_VERIFY2_WITH_TIMEOUT(outsideTheCardShowsWhatIsBehind(*prompt).isEmpty(),
                                  qPrintable(outsideTheCardShowsWhatIsBehind(*prompt)), 5000);
        unlockByTyping(program, logo);
    }
};

QK_TEST_MAIN(OverlayProgramTest)
#include "tst_overlay_program.moc"
