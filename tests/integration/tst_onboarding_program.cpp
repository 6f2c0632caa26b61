// The real quietkeep program in a private X session: a first start shows the guide over the main window at its
// first step, a quit on the way shows it again from the first step, and once finished with real clicks a restart
// shows it no more. What the program shows is read from the screen: the guide's window and its wide step dot.
#include "store/VaultStore.h"
#include "support/ImageTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/style/Palette.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// Where the guide's pieces sit inside its window, measured on a guide of this process laid out off screen.
struct GuideLayout {
    QRect dots;
    QList<QPoint> forward; // the centre of each step's forward button ("Skip PIN" on the third)
    int dotPitch = 0;
};

GuideLayout measureGuide() {
    GuideLayout layout;
    auto store = std::make_unique<VaultStore>();
    OnboardingView view(*store);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    const QWidget* dots = view.findChild<QWidget*>(QStringLiteral("stepDots"));
    layout.dots = QRect(dots->mapTo(&view, QPoint(0, 0)), dots->size());
    layout.dotPitch = 7 + 6;
    const char* forward[] = {"getStartedButton", "continueButton", "skipPINButton", "continueButton",
                             "skipToDashboardButton"};
    for (int step = 0; step < OnboardingView::stepCount; ++step) {
        auto* button = view.stepView(step)->findChild<QPushButton*>(QLatin1String(forward[step]));
        layout.forward << button->mapTo(&view, button->rect().center());
        if (step + 1 < OnboardingView::stepCount)
            button->click();
    }
    return layout;
}

// The program's visible guide window on the screen: a window of the guide's fixed size.
std::optional<QRect> guideWindowOf(qint64 pid) {
    for (const QString& window : X11Test::visibleWindowsOf(pid)) {
        const QRect rect = X11Test::windowOnScreen(window);
        if (rect.size() == QSize(OnboardingView::sheetWidth, OnboardingView::sheetHeight))
            return rect;
    }
    return std::nullopt;
}

// The step whose dot is drawn wide and blue on the screen; -1 when none is.
int stepOnScreen(const QRect& window, const GuideLayout& layout) {
    const QRect dots = layout.dots.translated(window.topLeft());
    const QImage picture =
        QGuiApplication::primaryScreen()->grabWindow(0, dots.x(), dots.y(), dots.width(), dots.height()).toImage();
    const int middle = picture.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        if (ImageTest::containsColour(picture.copy(x, middle, 1, 1), OnboardingColors::accentBlue(), 40)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (first < 0 || last - first < 18) // the wide dot is 24 wide
        return -1;
    return qRound(double(first) / layout.dotPitch);
}

bool clickIn(const QRect& window, const QPoint& at) {
    const QPoint point = window.topLeft() + at;
    return X11Test::xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class OnboardingProgramTest : public QObject {
    Q_OBJECT

    GuideLayout m_layout;

    // The program's guide window once it shows `step`.
    std::optional<QRect> guideAt(const ProgramRun& program, int step) {
        std::optional<QRect> window;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = guideWindowOf(program.pid());
                return window && stepOnScreen(*window, m_layout) == step;
            },
            15000);
        return shown ? window : std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        QVERIFY(QFile::exists(qEnvironmentVariable("QK_PROGRAM")));
        TestEnvironment::freshDataHome();
        m_layout = measureGuide();
    }

    void theGuideShowsUntilItIsFinished() {
        TestEnvironment::freshDataHome(); // no state file: a first start
        {
            ProgramRun program;
            QVERIFY(program.start());
            std::optional<QRect> window = guideAt(program, 0);
            QVERIFY2(window, "the guide at its first step");
            QVERIFY(clickIn(*window, m_layout.forward.at(0)));
            QVERIFY2(guideAt(program, 1), "the guide at its second step");
            QVERIFY(program.quit()); // quit on the way
        }
        QVERIFY(!QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath()))
                     .object()
                     .value(QStringLiteral("hasCompletedOnboarding"))
                     .toBool());
        {
            ProgramRun program;
            QVERIFY(program.start());
            for (int step = 0; step < OnboardingView::stepCount; ++step) {
                std::optional<QRect> window = guideAt(program, step);
                QVERIFY2(window, qPrintable(QStringLiteral("the guide at step %1").arg(step)));
                QVERIFY(clickIn(*window, m_layout.forward.at(step)));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!guideWindowOf(program.pid()), 10000);
            QTRY_COMPARE(QJsonDocument::fromJson(TestFiles::readFile(VaultStore::stateFilePath()))
                             .object()
                             .value(QStringLiteral("hasCompletedOnboarding")),
                         QJsonValue(true));
            QVERIFY(program.quit());
        }
        {
            ProgramRun program;
            QVERIFY(program.start()); // its main window is up
            // A later start is answered once the running program has taken up its start, guide or none.
            QProcess later;
            later.start(qEnvironmentVariable("QK_PROGRAM"), {});
            QVERIFY(later.waitForFinished(20000));
            QVERIFY2(!guideWindowOf(program.pid()), "no guide once it was finished");
        }
    }
};

QK_TEST_MAIN(OnboardingProgramTest)
#include "tst_onboarding_program.moc"
