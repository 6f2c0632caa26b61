// The main window under Xvfb with openbox, walked as a user does: every sidebar row, the badges, the appearance
// menu with its checkmark and label colours in both schemes, a tab request left while no window was open, and the
// onboarding sheet shown and dismissed. Built twice: once clicking with xdotool, once (QK_WALK_THROUGH_TREE)
// pressing the rows and the menu through the accessibility tree over AT-SPI (tests/integration/atspi-walk.py).
#include "store/VaultStore.h"
#include "support/ImageTestSupport.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/AppearanceMenu.h"
#include "ui/shell/MainView.h"
#include "ui/shell/SidebarRow.h"
#include "ui/style/AppTheme.h"
#include "ui/style/CapsuleBadge.h"

#include <QMenu>
#include <QProcess>
#include <QScreen>

#ifndef QK_WALK_THROUGH_TREE
#define QK_WALK_THROUGH_TREE 0
#endif

Q_DECLARE_METATYPE(SidebarTab)

namespace {

constexpr bool throughTree = QK_WALK_THROUGH_TREE;

QString arg(const QPoint& point, bool y) {
    return QString::number(y ? point.y() : point.x());
}

bool clickAt(const QPoint& global, const QStringList& heldKeys = {}) {
    QStringList arguments{QStringLiteral("mousemove"), arg(global, false), arg(global, true)};
    for (const QString& key : heldKeys)
        arguments << QStringLiteral("keydown") << key;
    arguments << QStringLiteral("click") << QStringLiteral("1");
    for (const QString& key : heldKeys)
        arguments << QStringLiteral("keyup") << key;
    return X11Test::xdotool(arguments);
}

QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// Whether the screen shows `colour` where `widget` is.
bool onScreen(const QWidget* widget, const QColor& colour) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QImage shot =
        widget->screen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
    return ImageTest::containsColour(shot, colour);
}

const QColor lightLabel = QColor::fromRgbF(0.08f, 0.11f, 0.18f);

} // namespace

class MainWindowWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<MainView> m_window;

    // One command of atspi-walk.py against this program; its standard output, or a null text on failure.
    QString walk(const QStringList& command) {
        QProcess script;
        script.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{qEnvironmentVariable("QK_SOURCE_DIR") + QStringLiteral("/tests/integration/atspi-walk.py"),
                        QCoreApplication::applicationName()} +
                command);
        // Our event loop answers the script's questions meanwhile.
        if (!QTest::qWaitFor([&script] { return script.state() == QProcess::NotRunning; }, 20000)) {
            script.kill();
            script.waitForFinished();
        }
        const QString output = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            qWarning() << "atspi-walk" << command << "failed:" << script.readAllStandardError();
            if (command.first() != QLatin1String("tree"))
                qWarning().noquote() << walk({QStringLiteral("tree"), QStringLiteral("-")});
            return QString();
        }
        return output.isNull() ? QStringLiteral("") : output;
    }

    bool press(SidebarTab tab) {
        if (throughTree)
            return !walk({QStringLiteral("press"), SidebarTabs::title(tab), QStringLiteral("page tab")}).isNull();
        return clickAt(centreOf(m_window->rowFor(tab)));
    }

    // Opens the appearance menu and chooses `mode` in it.
    bool chooseAppearance(AppThemeMode mode) {
        AppearanceMenuButton* button = m_window->appearanceMenu();
        QMenu* menu = button->appearanceMenu();
        const QString item = AppearanceMenuButton::itemTitle(mode);
        if (throughTree) {
            if (walk({QStringLiteral("press"), button->text(), QStringLiteral("push button")}).isNull())
                return false;
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
                return false;
            // The checkmark, as the tree tells it: checked on the current mode only.
            const QString current =
                walk({QStringLiteral("describe"), AppearanceMenuButton::itemTitle(m_store->themeMode()),
                      QStringLiteral("menu item")});
            if (!current.contains(QLatin1String("checked")))
                return false;
            return !walk({QStringLiteral("press"), item, QStringLiteral("menu item")}).isNull();
        }
        if (!clickAt(centreOf(button)) || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
            return false;
        QTest::qWait(100); // the pop-up's grab
        const QRect geometry = menu->actionGeometry(button->itemFor(mode));
        return clickAt(menu->mapToGlobal(geometry.center()));
    }

    void showWindow() {
        m_window = std::make_unique<MainView>(*m_store);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(X11Test::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_window->winId())}));
        QTRY_VERIFY(m_window->isActiveWindow());
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("no X server");
        m_store = std::make_unique<VaultStore>();
        m_store->setShowingOnboarding(false);
        m_store->setThemeMode(AppThemeMode::dark);
        m_store->setLockedApps({{QStringLiteral("org.example.A"), QStringLiteral("A"), QString(), false, false},
                                {QStringLiteral("org.example.B"), QStringLiteral("B"), QString(), false, false}});
        QList<EncryptedVault> vaults;
        for (int i = 0; i < 3; ++i)
            vaults.append({QUuid::createUuid(), QStringLiteral("V%1").arg(i), QStringLiteral("/nonexistent/V%1").arg(i),
                           1, Timestamp::now()});
        m_store->setVaults(vaults);
        showWindow();
    }
    void cleanupTestCase() {
        m_window.reset();
        m_store.reset();
    }

    void everyRowShowsItsScreen_data() {
        QTest::addColumn<SidebarTab>("tab");
        QTest::addColumn<QString>("screen");
        QTest::newRow("File Lock") << SidebarTab::files << "fileLockView";
        QTest::newRow("Folder Vaults") << SidebarTab::vaults << "folderVaultView";
        QTest::newRow("Activity") << SidebarTab::activity << "activityLogView";
        QTest::newRow("Settings") << SidebarTab::settings << "settingsView";
        QTest::newRow("Ombrelian") << SidebarTab::studio << "aboutStudioView";
        QTest::newRow("App Lock") << SidebarTab::apps << "appLockView";
    }
    void everyRowShowsItsScreen() {
        QFETCH(SidebarTab, tab);
        QFETCH(QString, screen);
        QVERIFY(press(tab));
        QTRY_COMPARE(m_window->selectedTab(), tab);
        QCOMPARE(m_window->currentScreen()->objectName(), screen);
        QTRY_VERIFY(m_window->currentScreen()->isVisible());
        for (const SidebarTab each : SidebarTabs::allCases())
            QCOMPARE(m_window->rowFor(each)->isSelected(), each == tab);
        if (throughTree) {
            const QString row = walk({QStringLiteral("describe"), SidebarTabs::title(tab), QStringLiteral("page tab")});
            QVERIFY2(row.startsWith(QLatin1String("page tab|")) && row.contains(QLatin1String("selected")),
                     qPrintable(row));
        }
    }

    void ctrlClickOnTheSelectedRowClearsTheSelection() {
        if (throughTree)
            QSKIP("a modifier click has no counterpart in the tree; pressing there always selects");
        QVERIFY(press(SidebarTab::activity));
        QTRY_COMPARE(m_window->selectedTab(), SidebarTab::activity);
        QVERIFY(clickAt(centreOf(m_window->rowFor(SidebarTab::activity)), {QStringLiteral("ctrl")}));
        QTRY_COMPARE(m_window->selectedTab(), std::nullopt);
        QTRY_COMPARE(m_window->currentScreen()->objectName(), QStringLiteral("appLockView"));
        for (const SidebarTab each : SidebarTabs::allCases())
            QVERIFY(!m_window->rowFor(each)->isSelected());
        QVERIFY(press(SidebarTab::apps));
        QTRY_COMPARE(m_window->selectedTab(), SidebarTab::apps);
    }

    void badgesCountWhatTheStoreHolds() {
        // Two paused apps: 0; no sealed items: no badge; three vaults: 3.
        const auto badge = [this](SidebarTab tab) {
            CapsuleBadge* shown = m_window->rowFor(tab)->badge();
            return shown->isVisible() ? shown->text() : QStringLiteral("none");
        };
        QCOMPARE(badge(SidebarTab::apps), QStringLiteral("0"));
        QCOMPARE(badge(SidebarTab::files), QStringLiteral("none"));
        QCOMPARE(badge(SidebarTab::vaults), QStringLiteral("3"));
        if (throughTree) {
            const QString apps =
                walk({QStringLiteral("describe"), QStringLiteral("App Lock"), QStringLiteral("page tab")});
            QVERIFY2(apps.endsWith(QLatin1String("|0")), qPrintable(apps));
            const QString vaults =
                walk({QStringLiteral("describe"), QStringLiteral("Folder Vaults"), QStringLiteral("page tab")});
            QVERIFY2(vaults.endsWith(QLatin1String("|3")), qPrintable(vaults));
        }
    }

    void theAppearanceMenuSwitchesTheScheme() {
        AppearanceMenuButton* button = m_window->appearanceMenu();
        QCOMPARE(button->text(), QStringLiteral("Dark"));
        QTRY_VERIFY(onScreen(button, Qt::white));

        QVERIFY(chooseAppearance(AppThemeMode::light));
        QTRY_COMPARE(m_store->themeMode(), AppThemeMode::light);
        QTRY_VERIFY(!button->appearanceMenu()->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Light"));
        QVERIFY(button->itemFor(AppThemeMode::light)->isChecked());
        QCOMPARE(button->itemFor(AppThemeMode::light)->property("symbol").toString(), QStringLiteral("checkmark"));
        QTRY_VERIFY(onScreen(button, lightLabel));
        QVERIFY(!onScreen(button, Qt::white));

        QVERIFY(chooseAppearance(AppThemeMode::dark));
        QTRY_COMPARE(m_store->themeMode(), AppThemeMode::dark);
        QTRY_VERIFY(onScreen(button, Qt::white));
        QVERIFY(!onScreen(button, lightLabel));
        QCOMPARE(button->itemFor(AppThemeMode::dark)->property("symbol").toString(), QStringLiteral("checkmark"));
    }

    void aTabRequestWhileTheWindowIsClosed() {
        m_window->close();
        m_window.reset();
        m_store->setRequestedTabRaw(QStringLiteral("Settings")); // the tray panel's "Settings..."
        showWindow();
        QCOMPARE(m_window->selectedTab(), SidebarTab::settings);
        QTRY_VERIFY(m_window->currentScreen()->isVisible());
        QCOMPARE(m_window->currentScreen()->objectName(), QStringLiteral("settingsView"));
        QCOMPARE(m_store->requestedTabRaw(), std::nullopt);
        if (throughTree) {
            const QString row =
                walk({QStringLiteral("describe"), QStringLiteral("Settings"), QStringLiteral("page tab")});
            QVERIFY2(row.contains(QLatin1String("selected")), qPrintable(row));
        }
    }

    void theOnboardingSheetShowsAndIsDismissed() {
        m_store->setShowingOnboarding(true);
        QTRY_VERIFY(m_window->onboardingSheet() && m_window->onboardingSheet()->isVisible());
        QPointer<OnboardingView> sheet = m_window->onboardingSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        if (throughTree)
            QVERIFY(
                !walk({QStringLiteral("exists"), QStringLiteral("Quietkeep — by Ombrelian"), QStringLiteral("label")})
                     .isNull());
        // The sheet blocks the window beneath it.
        QVERIFY(clickAt(centreOf(m_window->rowFor(SidebarTab::files))));
        QTest::qWait(200);
        QCOMPARE(m_window->selectedTab(), SidebarTab::settings);

        QVERIFY(X11Test::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(sheet->winId())}));
        QTRY_VERIFY(sheet->isActiveWindow());
        QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!sheet);
        QVERIFY(!m_store->showingOnboarding());
        QVERIFY(!m_store->hasCompletedOnboarding());
    }
};

QK_TEST_MAIN(MainWindowWalk)
#include "tst_mainwindow_walk.moc"
