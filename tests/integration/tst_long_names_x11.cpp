// Long names under a real X session (tests/harness/x11-session.sh): one name of 150 characters (words, or one
// unbroken run) among normal items on the cards of the app lock, file lock and folder vault screens in the main
// window at its minimum size, on the rows of the app picker at its smallest size, and on the rows of each tab of
// the tray panel. Every control of every card and row stays inside the visible area of its window, and the long
// name is cut (a file name in the middle, its extension kept) with its whole text in the tool tip and the
// accessible name. Registered as it is, with QT_SCALE_FACTOR=1.25 and with fonts 25 % larger (QT_FONT_DPI=120).
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/NoShellCommands.h"
#include "support/ScreenDriver.h"
#include "support/ScreenTestSupport.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/shell/MainView.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/SidebarRow.h"
#include "ui/shell/TrayPanelWindow.h"
#include "ui/style/CardList.h"
#include "ui/style/ElidedLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

using ScreenTest::named;

namespace {

constexpr int longLength = 150;

enum class Kind { words, run };

// A name of exactly 150 characters ending in `ending`: words with spaces, or one unbroken run of letters.
QString longName(Kind kind, const QString& ending = QString()) {
    const QString words = QStringLiteral("Quarterly board meeting minutes with the annual budget review and notes "
                                         "from every regional office for the coming year ahead of schedule ");
    QString name;
    while (name.size() < longLength)
        name += kind == Kind::words ? words : QStringLiteral("Wm");
    name.truncate(longLength - ending.size());
    return name + ending;
}

QString where(const QWidget* widget, const QRect& inside) {
    QString names;
    for (const QWidget* part = widget; part && !part->isWindow(); part = part->parentWidget())
        if (!part->objectName().isEmpty())
            names.prepend(part->objectName() + QLatin1Char('/'));
    const QRect at(widget->mapTo(widget->window(), QPoint()), widget->size());
    return QStringLiteral("%1 at (%2,%3 %4x%5), visible area (%6,%7 %8x%9)")
        .arg(names)
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(inside.x())
        .arg(inside.y())
        .arg(inside.width())
        .arg(inside.height());
}

// Whether every control below `root` (but not below `besides`) lies whole inside `visible` (in its window's
// coordinates); the first one that does not is named in `failure`.
bool controlsInside(QWidget* root, const QRect& visible, QString& failure, const QWidget* besides = nullptr) {
    for (QWidget* control : ScreenTest::reachableControls(root)) {
        if (besides && besides->isAncestorOf(control))
            continue;
        const QRect at(control->mapTo(control->window(), QPoint()), control->size());
        if (!visible.contains(at)) {
            failure = where(control, visible);
            return false;
        }
    }
    return true;
}

// Whether every one-line label below `root` (but not below `besides`) that does not cut its text itself has the
// width of its text; the first one clipped is named in `failure`.
bool labelsWhole(QWidget* root, QString& failure, const QWidget* besides = nullptr) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if ((besides && besides->isAncestorOf(label)) || !label->isVisibleTo(label->window()) ||
            qobject_cast<ElidedLabel*>(label) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() != Qt::PlainText)
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (label->contentsRect().width() < needed) {
            failure = QStringLiteral("\"%1\" (%2 wide, needs %3): ")
                          .arg(label->text())
                          .arg(label->contentsRect().width())
                          .arg(needed) +
                      where(label, QRect());
            return false;
        }
    }
    return true;
}

// The part of `window` that is seen: its own rectangle, cut to the screen it is on.
QRect visibleAreaOf(const QWidget* window) {
    const QRect screen = window->screen()->geometry();
    const QRect onScreen = window->geometry().intersected(screen);
    return onScreen.translated(-window->geometry().topLeft());
}

// Each card of `list` scrolled into view in turn: its controls lie inside the list's viewport and the window.
bool cardsKeepTheirControls(CardList* list, QString& failure) {
    if (!QTest::qWaitFor([list] { return list->isComplete(); }, 5000)) {
        failure = QStringLiteral("the list was not built");
        return false;
    }
    QWidget* window = list->window();
    for (int row = 0; row < list->builtCount(); ++row) {
        QWidget* card = list->cardAt(row);
        list->ensureWidgetVisible(card, 0, 0);
        QCoreApplication::processEvents();
        const QRect viewport(list->viewport()->mapTo(window, QPoint()), list->viewport()->size());
        if (!controlsInside(card, viewport.intersected(visibleAreaOf(window)), failure) || !labelsWhole(card, failure))
            return false;
    }
    return true;
}

// The name label that shows `name` below `root`.
ElidedLabel* labelShowing(QWidget* root, const QString& name) {
    for (ElidedLabel* label : root->findChildren<ElidedLabel*>(QStringLiteral("nameLabel")))
        if (label->text() == name && label->isVisibleTo(root->window()))
            return label;
    return nullptr;
}

} // namespace

class LongNamesX11Test : public QObject {
    Q_OBJECT

    QString m_applications;

    // The long name is cut where it is shown, and read whole by the tool tip and assistive technology.
    void checkCut(QWidget* root, const QString& name, const QString& ending) {
        ElidedLabel* label = labelShowing(root, name);
        QVERIFY2(label, "no label shows the long name");
        QTRY_VERIFY(label->isElided());
        QCOMPARE(label->toolTip(), name);
        QCOMPARE(ScreenTest::accessibleName(label), name);
        const QString drawn = label->elidedText(label->contentsRect().width());
        QVERIFY2(drawn.contains(QChar(0x2026)), qPrintable(drawn));
        if (!ending.isEmpty())
            QVERIFY2(drawn.endsWith(ending), qPrintable(drawn));
    }

    // The main window at its minimum size, settled on the screen, with `tab` chosen by a click on its row.
    std::unique_ptr<MainView> mainWindowOn(VaultStore& store, SidebarTab tab) {
        auto window = std::make_unique<MainView>(store);
        window->resize(window->minimumSize());
        window->move(20, 20);
        window->show();
        if (!ScreenDriver::waitForWindow(window.get()))
            return nullptr;
        if (tab != SidebarTab::apps && !ScreenDriver::click(window->rowFor(tab)))
            return nullptr;
        if (!QTest::qWaitFor([&] { return window->selectedTab() == tab; }, 5000))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        // No applications of the system: only those the tests write.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(TestEnvironment::root() + QStringLiteral("/no-system-apps")));
    }

    void init() { m_applications = TestEnvironment::freshDataHome() + QStringLiteral("/applications"); }

    void screenCards_data() {
        QTest::addColumn<SidebarTab>("tab");
        QTest::addColumn<Kind>("kind");
        for (const auto& [tab, title] :
             {std::pair{SidebarTab::apps, "app lock"}, std::pair{SidebarTab::files, "file lock"},
              std::pair{SidebarTab::vaults, "folder vaults"}}) {
            QTest::addRow("%s, words", title) << tab << Kind::words;
            QTest::addRow("%s, one run", title) << tab << Kind::run;
        }
    }
    // The screens' cards in the main window at its minimum size.
    void screenCards() {
        QFETCH(SidebarTab, tab);
        QFETCH(Kind, kind);
        VaultStore store;
        store.setShowingOnboarding(false);
        const Timestamp now = Timestamp::now();
        QString name;
        QString ending;
        QString cardList;
        switch (tab) {
        case SidebarTab::apps: {
            name = longName(kind);
            const QString longId = QStringLiteral("org.example.") + longName(Kind::run).left(100);
            store.setLockedApps(
                {{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), QString(), true, false},
                 {longId, name, QString(), true, true},
                 {QStringLiteral("org.example.Viewer"), QStringLiteral("Viewer"), QString(), false, false}});
            // Unlocked, with the decoy alert on: every control a card can have.
            store.markAppUnlocked(longId, name);
            cardList = QStringLiteral("appCards");
            break;
        }
        case SidebarTab::files: {
            ending = QStringLiteral(".pdf");
            name = longName(kind, ending);
            const QString folder = QStringLiteral("/home/me/Documents/") + longName(Kind::run).left(80);
            const auto item = [&](const QString& fileName, bool sealed) {
                const QString path = folder + QLatin1Char('/') + fileName;
                return ProtectedFileItem{
                    QUuid::createUuid(), fileName, path, path + QStringLiteral(".qkeep"), false, sealed, now};
            };
            store.setProtectedFiles({item(QStringLiteral("notes.txt"), true), item(name, true), item(name, false),
                                     item(QStringLiteral("photo.jpg"), false)});
            cardList = QStringLiteral("fileCards");
            break;
        }
        default: {
            name = longName(kind);
            const auto vault = [&](const QString& vaultName) {
                return EncryptedVault{
                    QUuid::createUuid(), vaultName,
                    QStringLiteral("/nonexistent/Vaults/") + vaultName + QStringLiteral(".sparsebundle"), 100, now};
            };
            store.setVaults({vault(QStringLiteral("Private Docs")), vault(name), vault(QStringLiteral("Tax Files"))});
            cardList = QStringLiteral("vaultList");
            break;
        }
        }

        const std::unique_ptr<MainView> window = mainWindowOn(store, tab);
        QVERIFY(window);
        // The long name does not widen the window.
        QCOMPARE(window->size(), window->minimumSize());
        QWidget* screen = window->currentScreen();
        auto* list = named<CardList>(screen, cardList);
        QVERIFY(list);
        QString failure;
        QVERIFY2(cardsKeepTheirControls(list, failure), qPrintable(failure));
        // The controls around the list too.
        QVERIFY2(controlsInside(screen, visibleAreaOf(window.get()), failure, list), qPrintable(failure));
        QVERIFY2(labelsWhole(screen, failure, list), qPrintable(failure));
        checkCut(screen, name, ending);
    }

    void pickerRows_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("words") << Kind::words;
        QTest::newRow("one run") << Kind::run;
    }
    // The picker at its smallest size over the main window, opened by "Add App".
    void pickerRows() {
        QFETCH(Kind, kind);
        const QString name = longName(kind);
        const QString longEntry = QStringLiteral("org.example.") + longName(Kind::run).left(90);
        X11Test::writeDesktopEntry(m_applications, QStringLiteral("org.example.Editor"),
                                   {"Name=Editor", "Exec=/bin/true"});
        X11Test::writeDesktopEntry(m_applications, longEntry, {"Name=" + name.toUtf8(), "Exec=/bin/true"});
        X11Test::writeDesktopEntry(m_applications, QStringLiteral("org.example.Viewer"),
                                   {"Name=Viewer", "Exec=/bin/true"});
        VaultStore store;
        store.setShowingOnboarding(false);
        const std::unique_ptr<MainView> window = mainWindowOn(store, SidebarTab::apps);
        QVERIFY(window);
        auto* screen = qobject_cast<AppLockView*>(window->currentScreen());
        QVERIFY(screen);
        QVERIFY(ScreenDriver::click(named(screen, QStringLiteral("emptyState"))->findChild<QPushButton*>()));
        QTRY_VERIFY(screen->picker() && screen->picker()->isVisible());
        AppPickerSheet* picker = screen->picker();
        picker->resize(picker->minimumSizeHint());
        QVERIFY(ScreenDriver::waitForWindow(picker));
        QCOMPARE(picker->size(), picker->minimumSizeHint());
        auto* list = named<CardList>(picker, QStringLiteral("appList"));
        QTRY_COMPARE(list->builtCount(), 3);
        QString failure;
        QVERIFY2(cardsKeepTheirControls(list, failure), qPrintable(failure));
        QVERIFY2(controlsInside(picker, visibleAreaOf(picker), failure, list), qPrintable(failure));
        QVERIFY2(labelsWhole(picker, failure, list), qPrintable(failure));
        checkCut(picker, name, QString());
        // The entry's path is cut in the middle, its file name's extension kept.
        auto* path =
            named<ElidedLabel>(named(list, QStringLiteral("appRow-") + longEntry), QStringLiteral("pathLabel"));
        QVERIFY(path && path->isElided());
        QVERIFY(path->elidedText(path->contentsRect().width()).endsWith(QStringLiteral(".desktop")));
        picker->reject();
    }

    void panelRows_data() {
        QTest::addColumn<MenuBarView::Tab>("tab");
        QTest::addColumn<Kind>("kind");
        for (const auto& [tab, title] :
             {std::pair{MenuBarView::Tab::apps, "apps"}, std::pair{MenuBarView::Tab::files, "files"},
              std::pair{MenuBarView::Tab::vaults, "vaults"}}) {
            QTest::addRow("%s, words", title) << tab << Kind::words;
            QTest::addRow("%s, one run", title) << tab << Kind::run;
        }
    }
    // The tray panel's rows, its window placed under an icon at the top right of the screen.
    void panelRows() {
        QFETCH(MenuBarView::Tab, tab);
        QFETCH(Kind, kind);
        const QString ending = tab == MenuBarView::Tab::files ? QStringLiteral(".pdf") : QString();
        const QString name = longName(kind, ending);
        const Timestamp now = Timestamp::now();
        VaultStore store;
        store.setUseTouchID(true);
        const QString longId = QStringLiteral("org.example.") + longName(Kind::run).left(100);
        store.setLockedApps(
            {{longId, name, QString(), true, false},
             {QStringLiteral("org.example.Viewer"), QStringLiteral("Viewer"), QString(), false, false}});
        store.markAppUnlocked(longId, name);
        const QString path = QStringLiteral("/home/me/") + name;
        store.setProtectedFiles(
            {{QUuid::createUuid(), name, path, path + QStringLiteral(".qkeep"), false, false, now},
             {QUuid::createUuid(), QStringLiteral("notes.txt"), QStringLiteral("/home/me/notes.txt"),
              QStringLiteral("/home/me/notes.txt.qkeep"), false, true, now}});
        const EncryptedVault vault{QUuid::createUuid(), name, QStringLiteral("/nonexistent/v.sparsebundle"), 10, now};
        store.setVaults({vault,
                         {QUuid::createUuid(), QStringLiteral("Tax Files"),
                          QStringLiteral("/nonexistent/t.sparsebundle"), 10, now}});
        store.setMountedVaults({{vault.id, QStringLiteral("/nonexistent/mount")}});

        NoShellCommands commands;
        TrayPanelWindow panel;
        auto* view = new MenuBarView(store, commands);
        panel.setContent(view);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        panel.showAt(QRect(screen.right() - 40, screen.top(), 24, 24));
        QVERIFY(ScreenDriver::waitForWindow(&panel));
        const char* tabs[] = {"appsTab", "filesTab", "vaultsTab"};
        if (tab != MenuBarView::Tab::apps)
            QVERIFY(ScreenDriver::click(named(view, QString::fromLatin1(tabs[int(tab)]))));
        QTRY_COMPARE(
            named(view, QStringLiteral("tabContents"))->findChildren<ElidedLabel*>(QStringLiteral("nameLabel")).size(),
            2);
        QTRY_VERIFY(labelShowing(view, name));
        QString failure;
        QVERIFY2(controlsInside(view, visibleAreaOf(&panel), failure), qPrintable(failure));
        QVERIFY2(labelsWhole(view, failure), qPrintable(failure));
        checkCut(view, name, ending);
    }
};

QK_TEST_MAIN(LongNamesX11Test)
#include "tst_long_names_x11.moc"
