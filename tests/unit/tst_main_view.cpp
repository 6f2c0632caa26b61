// The main window offscreen: the sidebar rows and their badges, the screens built per selection, Ctrl-click,
// tab requests (also one left before the window existed), the appearance menu, the theme on every show, the
// onboarding sheet; and the about screen it shows for its last row.
#include "store/VaultStore.h"
#include "support/ImageTestSupport.h"
#include "support/TestMain.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/screens/about/AboutStudioView.h"
#include "ui/screens/about/StudioCatalog.h"
#include "ui/shell/AppearanceMenu.h"
#include "ui/shell/MainView.h"
#include "ui/shell/SidebarRow.h"
#include "ui/style/AppTheme.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/OmbrelBrand.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>

Q_DECLARE_METATYPE(SidebarTab)
Q_DECLARE_METATYPE(AppThemeMode)
Q_DECLARE_METATYPE(ColorRef)

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

LockedApp app(const char* id, bool enabled) {
    return {QString::fromLatin1(id), QString::fromLatin1(id), QString(), enabled, false};
}

ProtectedFileItem sealedItem() {
    return {QUuid::createUuid(),
            QStringLiteral("a.txt"),
            QStringLiteral("/tmp/a.txt"),
            QStringLiteral("/tmp/a.txt.qkeep"),
            false,
            true,
            Timestamp::now()};
}

EncryptedVault vault() {
    return {QUuid::createUuid(), QStringLiteral("V"), QStringLiteral("/tmp/V.sparsebundle"), 1, Timestamp::now()};
}

// The badge's text, or "none" while hidden.
QString badgeOf(MainView& window, SidebarTab tab) {
    CapsuleBadge* badge = window.rowFor(tab)->badge();
    return badge->isVisibleTo(&window) ? badge->text() : QStringLiteral("none");
}

QList<SidebarTab> selectedRows(MainView& window) {
    QList<SidebarTab> selected;
    for (const SidebarTab tab : SidebarTabs::allCases())
        if (window.rowFor(tab)->isSelected())
            selected << tab;
    return selected;
}

} // namespace

class MainViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;

    std::unique_ptr<MainView> shownWindow() {
        auto window = std::make_unique<MainView>(*m_store);
        window->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
        return window;
    }

private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        m_store = std::make_unique<VaultStore>();
        m_store->setShowingOnboarding(false);
    }
    void cleanup() { m_store.reset(); }

    void theWindowsFrame() {
        MainView window(*m_store);
        QCOMPARE(window.minimumSize(), QSize(780, 520));
        auto* sidebar = window.findChild<QWidget*>(QStringLiteral("sidebar"));
        QVERIFY(sidebar);
        QCOMPARE(sidebar->minimumWidth(), 180);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(sidebar->width(), 200);
        QCOMPARE(window.selectedTab(), SidebarTab::apps);
        QCOMPARE(selectedRows(window), QList<SidebarTab>{SidebarTab::apps});
    }

    void eachRowShowsItsScreen_data() {
        QTest::addColumn<SidebarTab>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("accessiblePress");
        const std::tuple<SidebarTab, const char*, const char*> rows[] = {
            {SidebarTab::files, "File Lock", "fileLockView"},
            {SidebarTab::vaults, "Folder Vaults", "folderVaultView"},
            {SidebarTab::activity, "Activity", "activityLogView"},
            {SidebarTab::settings, "Settings", "settingsView"},
            {SidebarTab::studio, "Ombrelian", "aboutStudioView"},
            {SidebarTab::apps, "App Lock", "appLockView"},
        };
        for (const auto& [tab, title, screen] : rows) {
            for (const bool viaTree : {false, true})
                QTest::addRow("%s %s", title, viaTree ? "accessible press" : "click")
                    << tab << QString::fromLatin1(title) << QString::fromLatin1(screen) << viaTree;
        }
    }
    void eachRowShowsItsScreen() {
        QFETCH(SidebarTab, tab);
        QFETCH(QString, title);
        QFETCH(QString, screen);
        QFETCH(bool, accessiblePress);
        auto window = shownWindow();
        // Start from another section, so the row's screen is built by the click.
        window->setSelectedTab(tab == SidebarTab::activity ? SidebarTab::settings : SidebarTab::activity);
        SidebarRow* row = window->findChild<SidebarRow*>(MainView::rowName(tab));
        QVERIFY(row);
        QCOMPARE(row->title(), title);
        QAccessibleInterface* node = accessible(row);
        QCOMPARE(node->role(), QAccessible::PageTab);
        QCOMPARE(node->text(QAccessible::Name), title);
        QVERIFY(!node->state().selected);
        if (accessiblePress)
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        else
            QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(window->selectedTab(), tab);
        QCOMPARE(window->currentScreen()->objectName(), screen);
        QVERIFY(window->currentScreen()->isVisible());
        QCOMPARE(selectedRows(*window), QList<SidebarTab>{tab});
        QVERIFY(node->state().selected);
        QTRY_COMPARE(window->findChildren<QWidget*>(screen).size(), 1); // an earlier one is deleted later
    }

    void eachSelectionBuildsItsScreenAnew() {
        auto window = shownWindow();
        window->setSelectedTab(SidebarTab::files);
        QPointer<QWidget> first = window->currentScreen();
        window->setSelectedTab(SidebarTab::files); // the same section: nothing changes
        QCOMPARE(window->currentScreen(), first.data());
        window->setSelectedTab(SidebarTab::vaults);
        QTRY_VERIFY(!first); // the screen left behind is deleted
        window->setSelectedTab(SidebarTab::files);
        QVERIFY(window->currentScreen());
        QCOMPARE(window->currentScreen()->objectName(), QStringLiteral("fileLockView"));
    }

    void ctrlClickOnTheSelectedRowClearsTheSelection() {
        auto window = shownWindow();
        SidebarRow* activity = window->rowFor(SidebarTab::activity);
        QTest::mouseClick(activity, Qt::LeftButton, Qt::ControlModifier); // not selected: selects it
        QCOMPARE(window->selectedTab(), SidebarTab::activity);
        QTest::mouseClick(activity, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(window->selectedTab(), std::nullopt);
        QCOMPARE(window->currentScreen()->objectName(), QStringLiteral("appLockView"));
        QVERIFY(selectedRows(*window).isEmpty());
        // From App Lock itself, clearing keeps its screen.
        QTest::mouseClick(window->rowFor(SidebarTab::apps), Qt::LeftButton);
        QPointer<QWidget> appLock = window->currentScreen();
        QTest::mouseClick(window->rowFor(SidebarTab::apps), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(window->selectedTab(), std::nullopt);
        QCOMPARE(window->currentScreen(), appLock.data());
    }

    void arrowKeysMoveTheSelection() {
        auto window = shownWindow();
        window->rowFor(SidebarTab::apps)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->rowFor(SidebarTab::apps), Qt::Key_Down);
        QCOMPARE(window->selectedTab(), SidebarTab::files);
        QVERIFY(window->rowFor(SidebarTab::files)->hasFocus());
        QTest::keyClick(window->rowFor(SidebarTab::files), Qt::Key_Up);
        QTest::keyClick(window->rowFor(SidebarTab::apps), Qt::Key_Up);
        QCOMPARE(window->selectedTab(), SidebarTab::apps);
    }

    void badgesCountWhatTheStoreHolds() {
        auto window = shownWindow();
        QCOMPARE(badgeOf(*window, SidebarTab::apps), QStringLiteral("none"));
        QCOMPARE(badgeOf(*window, SidebarTab::files), QStringLiteral("none"));
        QCOMPARE(badgeOf(*window, SidebarTab::vaults), QStringLiteral("none"));

        m_store->setLockedApps({app("a", false), app("b", false)});
        QCOMPARE(badgeOf(*window, SidebarTab::apps), QStringLiteral("0")); // every app paused
        m_store->setLockedApps({app("a", true), app("b", false), app("c", true)});
        QCOMPARE(badgeOf(*window, SidebarTab::apps), QStringLiteral("2"));
        m_store->setProtectedFiles({sealedItem(), sealedItem(), sealedItem()});
        QCOMPARE(badgeOf(*window, SidebarTab::files), QStringLiteral("3"));
        m_store->setVaults({vault()});
        QCOMPARE(badgeOf(*window, SidebarTab::vaults), QStringLiteral("1"));
        for (const SidebarTab tab : {SidebarTab::activity, SidebarTab::settings, SidebarTab::studio})
            QCOMPARE(badgeOf(*window, tab), QStringLiteral("none"));

        // The number is read as text; white on the selected row, accent-tinted elsewhere.
        CapsuleBadge* files = window->rowFor(SidebarTab::files)->badge();
        QCOMPARE(accessible(files)->text(QAccessible::Name), QStringLiteral("3"));
        QCOMPARE(window->rowFor(SidebarTab::apps)->badge()->fill(), ColorRef(Qt::white, 0.26));
        QCOMPARE(window->rowFor(SidebarTab::apps)->badge()->textColor(), ColorRef(Qt::white));
        QCOMPARE(files->fill(), ColorRef(&OmbrelBrand::accent, 0.18));
        QCOMPARE(files->textColor(), ColorRef(&OmbrelBrand::accentSoft));
        window->setSelectedTab(SidebarTab::files);
        QCOMPARE(files->fill(), ColorRef(Qt::white, 0.26));

        m_store->setLockedApps({});
        QCOMPARE(badgeOf(*window, SidebarTab::apps), QStringLiteral("none"));
    }

    void tabRequests_data() {
        QTest::addColumn<bool>("beforeTheWindow");
        QTest::addColumn<QString>("request");
        QTest::addColumn<SidebarTab>("shown");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("a title") << false << "Settings" << SidebarTab::settings << true;
        QTest::newRow("the studio row") << false << "Ombrelian" << SidebarTab::studio << true;
        QTest::newRow("not a title: lower case") << false << "settings" << SidebarTab::files << false;
        QTest::newRow("not a title: empty") << false << "" << SidebarTab::files << false;
        QTest::newRow("left before the window was built") << true << "Settings" << SidebarTab::settings << true;
        QTest::newRow("invalid, before the window") << true << "Prefs" << SidebarTab::apps << false;
    }
    void tabRequests() {
        QFETCH(bool, beforeTheWindow);
        QFETCH(QString, request);
        QFETCH(SidebarTab, shown);
        QFETCH(bool, cleared);
        if (beforeTheWindow) {
            { MainView closed(*m_store); } // a window that was open before is gone now
            m_store->setRequestedTabRaw(request);
        }
        std::unique_ptr<MainView> window;
        if (beforeTheWindow) {
            window = shownWindow();
        } else {
            window = shownWindow();
            window->setSelectedTab(SidebarTab::files);
            m_store->setRequestedTabRaw(request);
        }
        QCOMPARE(window->selectedTab(), shown);
        QCOMPARE(selectedRows(*window), QList<SidebarTab>{shown});
        QCOMPARE(m_store->requestedTabRaw(), cleared ? std::nullopt : std::optional<QString>(request));
    }

    void theAppearanceMenu_data() {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("dark");
        QTest::newRow("system, desktop light") << AppThemeMode::system << "System" << false;
        QTest::newRow("light") << AppThemeMode::light << "Light" << false;
        QTest::newRow("dark") << AppThemeMode::dark << "Dark" << true;
    }
    void theAppearanceMenu() {
        QFETCH(AppThemeMode, mode);
        QFETCH(QString, label);
        QFETCH(bool, dark);
        m_store->setThemeMode(mode);
        auto window = shownWindow();
        AppearanceMenuButton* button = window->findChild<AppearanceMenuButton*>(QStringLiteral("appearanceMenuButton"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Switch appearance: System (follows desktop live), Light, or Dark"));
        QAccessibleInterface* node = accessible(button);
        QCOMPARE(node->role(), QAccessible::ButtonMenu);
        QCOMPARE(node->text(QAccessible::Name), label);
        QCOMPARE(node->text(QAccessible::Description), button->toolTip());

        QStringList titles, symbols;
        for (QAction* item : button->appearanceMenu()->actions()) {
            titles << item->text();
            symbols << item->property("symbol").toString();
            QCOMPARE(item->isChecked(), item->objectName() == QStringLiteral("appearanceItem-") + label);
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("System (Follow Desktop)"), QStringLiteral("Light Mode"),
                                      QStringLiteral("Dark Mode")}));
        QStringList expected{QStringLiteral("circle.lefthalf.filled"), QStringLiteral("sun.max.fill"),
                             QStringLiteral("moon.stars.fill")};
        expected[int(AppThemeModes::allCases().indexOf(mode))] = QStringLiteral("checkmark");
        QCOMPARE(symbols, expected);

        // The label in the scheme's colour, on its capsule.
        QCOMPARE(AppThemeModes::isDarkAppearance(), dark);
        const QColor labelColour = dark ? QColor(Qt::white) : QColor::fromRgbF(0.08f, 0.11f, 0.18f);
        QCOMPARE(button->labelColor(), labelColour);
        QCOMPARE(button->capsuleFill(), dark ? withOpacity(Qt::white, 0.14) : withOpacity(Qt::black, 0.07));
        QCOMPARE(button->capsuleBorder(), dark ? withOpacity(Qt::white, 0.28) : withOpacity(Qt::black, 0.16));
        QVERIFY(ImageTest::containsColour(button->grab().toImage(), labelColour));

        // Pressed in the tree, the menu opens; choosing an item sets the store's mode.
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(button->appearanceMenu()->isVisible());
        const AppThemeMode other = mode == AppThemeMode::dark ? AppThemeMode::light : AppThemeMode::dark;
        button->itemFor(other)->trigger();
        QCOMPARE(m_store->themeMode(), other);
        QTRY_VERIFY(!button->appearanceMenu()->isVisible());
        QCOMPARE(node->text(QAccessible::Name), AppThemeModes::rawValue(other));
        QVERIFY(button->itemFor(other)->isChecked());
        QCOMPARE(button->itemFor(other)->property("symbol").toString(), QStringLiteral("checkmark"));
        QCOMPARE(button->labelColor(),
                 other == AppThemeMode::dark ? QColor(Qt::white) : QColor::fromRgbF(0.08f, 0.11f, 0.18f));
    }

    void theStoredAppearanceIsAppliedOnEveryShow() {
        m_store->setThemeMode(AppThemeMode::dark);
        MainView window(*m_store);
        for (int show = 0; show < 2; ++show) {
            AppThemeModes::applyToApp(AppThemeMode::light); // someone else changed it meanwhile
            QVERIFY(!AppThemeModes::isDarkAppearance());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(AppThemeModes::isDarkAppearance());
            window.hide();
        }
    }

    void theOnboardingSheet_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the window manager's close") << "close";
        QTest::newRow("the flag turned false") << "flag";
        QTest::newRow("finished by the guide") << "finish";
    }
    void theOnboardingSheet() {
        QFETCH(QString, closing);
        m_store->setShowingOnboarding(true);
        auto window = shownWindow();
        QTRY_VERIFY(window->onboardingSheet() && window->onboardingSheet()->isVisible());
        QPointer<OnboardingView> sheet = window->onboardingSheet();
        QCOMPARE(sheet->parentWidget(), window.get());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->size(), QSize(680, 550));
        QCOMPARE(sheet->objectName(), QStringLiteral("onboardingView"));

        if (closing == QLatin1String("escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (closing == QLatin1String("close"))
            sheet->close();
        else if (closing == QLatin1String("flag"))
            m_store->setShowingOnboarding(false);
        else {
            m_store->setHasCompletedOnboarding(true);
            m_store->setShowingOnboarding(false);
            sheet->accept();
        }
        QVERIFY(!m_store->showingOnboarding());
        QTRY_VERIFY(!sheet); // gone, so the next presentation is a fresh one
        QCOMPARE(window->onboardingSheet(), nullptr);
        QCOMPARE(m_store->hasCompletedOnboarding(), closing == QLatin1String("finish"));

        // Replayed from the settings: a new sheet.
        m_store->setShowingOnboarding(true);
        QTRY_VERIFY(window->onboardingSheet() && window->onboardingSheet()->isVisible());
    }

    void theSheetWaitsForTheWindow() {
        m_store->setShowingOnboarding(true);
        MainView window(*m_store);
        QTest::qWait(50);
        QCOMPARE(window.onboardingSheet(), nullptr); // not shown yet: no sheet of its own
        window.show();
        QTRY_VERIFY(window.onboardingSheet() && window.onboardingSheet()->isVisible());
    }

    void theAboutScreenMarksTheRunningApp_data() {
        QTest::addColumn<QString>("currentAppID");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<ColorRef>("fill");
        QTest::addColumn<ColorRef>("text");
        QTest::newRow("this app") << "quietkeep"
                                  << "Active" << ColorRef(&OmbrelBrand::success, 0.16)
                                  << ColorRef(&OmbrelBrand::success);
        QTest::newRow("an id no row has")
            << "elsewhere"
            << "Installed" << ColorRef(Qt::white, 0.07) << ColorRef(&OmbrelBrand::mutedText);
    }
    void theAboutScreenMarksTheRunningApp() {
        QFETCH(QString, currentAppID);
        QFETCH(QString, badge);
        QFETCH(ColorRef, fill);
        QFETCH(ColorRef, text);
        const QList<OmbrelBrand::StudioApp>& catalog = OmbrelBrand::catalog();
        QCOMPARE(catalog.first().id, QStringLiteral("quietkeep"));
        AboutStudioView view(currentAppID);
        QWidget* card = view.findChild<QWidget*>(QStringLiteral("studioCard-quietkeep"));
        QVERIFY(card);
        auto* shownBadge = card->findChild<CapsuleBadge*>(QStringLiteral("studioBadge"));
        QCOMPARE(shownBadge->text(), badge);
        QCOMPARE(shownBadge->fill(), fill);
        QCOMPARE(shownBadge->textColor(), text);
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>())
            texts << label->text();
        for (const QString& expected :
             {QStringLiteral("Ombrelian"), QStringLiteral("Sharp, lightweight utilities for Linux."),
              QStringLiteral("Ombrelian Suite"), QStringLiteral("Quietkeep"),
              QStringLiteral("Lock apps & AES-256 folders with fingerprint.")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
    }
};

QK_TEST_MAIN(MainViewTest)
#include "tst_main_view.moc"
