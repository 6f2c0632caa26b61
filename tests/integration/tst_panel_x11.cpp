// The tray panel in a private X session with a real XEmbed tray (trayer), driven by real clicks and keys
// (xdotool): it opens under the icon, hovering a command fills it on the screen, the guard switch passes the real
// password dialog (PAM through pam_wrapper), a sealed item's row unseals and reseals it, "Settings..." brings the
// main window back on its settings section, the shortcut labels are no keys, Escape and a click elsewhere hide
// it, and quitting asks even while the guard is paused.
#include "app/QuietkeepApp.h"
#include "platform/Compositor.h"
#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/AwaitTask.h"
#include "support/ImageTestSupport.h"
#include "support/PanelTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/shell/MainView.h"
#include "ui/shell/MenuCommandRow.h"
#include "ui/style/OmbrelBrand.h"

#include <QCoro/QCoroTask>

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>

using namespace PanelTest;

namespace {

QString labelText(const QWidget* in, const char* name) {
    const auto* label = in ? in->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QString();
}

bool isOn(QWidget* control) {
    return QAccessible::queryAccessibleInterface(control)->state().checked;
}

} // namespace

class PanelX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<QuietkeepApp> m_app;
    QList<QUrl> m_opened;

    VaultStore& store() { return m_app->store(); }
    TrayPanelWindow& panel() { return m_app->trayPanel(); }
    template <typename T = QWidget> T* child(const char* name) {
        return PanelTest::child<T>(*m_app, QString::fromLatin1(name));
    }

    // What the screen shows of the panel at a point of `widget`.
    QColor onScreen(const QWidget* widget, const QPoint& at) {
        const QPoint inPanel = widget->mapTo(&panel(), at);
        const QImage grab = panel().screen()->grabWindow(panel().winId(), inPanel.x(), inPanel.y(), 1, 1).toImage();
        return grab.isNull() ? QColor() : grab.pixelColor(0, 0);
    }

private Q_SLOTS:
    void initTestCase() {
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        // Under a compositing manager (x11-session.sh --compositor), once it owns its selection.
        if (qEnvironmentVariableIsSet("QK_X11_COMPOSITOR"))
            QTRY_VERIFY_WITH_TIMEOUT(Compositor::isActive(), 10000);
        TestEnvironment::freshDataHome();
        UrlOpener::setHandlerForTesting([this](const QUrl& url) { m_opened.append(url); });
        m_app = makeApp();
        QVERIFY(waitForTheTray(*m_app));
    }
    void cleanupTestCase() {
        m_app.reset();
        UrlOpener::setHandlerForTesting(nullptr);
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        if (panel().isVisible()) {
            key(QStringLiteral("Escape"));
            QTRY_VERIFY(!panel().isVisible());
        }
    }

    void iconClickShowsThePanelUnderIt() {
        const QRect at = icon(*m_app).geometry();
        QVERIFY(openPanel(*m_app));
        QVERIFY(view(*m_app));
        const QRect placed = panel().cardGeometry();
        QCOMPARE(placed.width(), 312);
        QVERIFY2(placed.top() > at.bottom() && placed.left() <= at.center().x() && at.center().x() <= placed.right(),
                 "under the icon");
        QVERIFY(panel().screen()->geometry().contains(placed));
        QCOMPARE(labelText(view(*m_app), "guardTitle"), QStringLiteral("Guard Active"));
        QVERIFY(child("lockEverythingButton")->isVisible());
    }

    // With a compositor the card casts a soft shadow: just below it the screen is darker than farther down, over
    // the same background. Without one the window is the card, with nothing round it.
    void theCardCastsAShadowOnlyWhereACompositorRuns() {
        QVERIFY(openPanel(*m_app));
        const QRect card = panel().cardGeometry();
        if (!Compositor::isActive()) {
            QCOMPARE(panel().frameGeometry(), card);
            return;
        }
        QVERIFY(panel().frameGeometry().contains(card.adjusted(-20, -20, 20, 20)));
        const auto brightness = [&](int below) {
            const QImage strip = panel()
                                     .screen()
                                     ->grabWindow(0, card.left() + 40, card.bottom() + below, card.width() - 80, 4)
                                     .toImage();
            qreal sum = 0;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width(); ++x)
                    sum += strip.pixelColor(x, y).lightnessF();
            return sum / qMax(1, strip.width() * strip.height());
        };
        QTRY_VERIFY2(brightness(4) + 0.05 < brightness(60),
                     qPrintable(QStringLiteral("near %1, far %2").arg(brightness(4)).arg(brightness(60))));
    }

    void hoveringQuitFillsItWithTheDangerColour() {
        QVERIFY(openPanel(*m_app));
        auto* quit = child<MenuCommandRow>("quitButton");
        const QPoint inside(5, quit->height() / 2); // in the left padding, clear of text and border
        const QColor background = OmbrelBrand::bgBase();
        const QColor plain = ImageTest::over(OmbrelBrand::cardFill(), background);
        const QColor hovered = ImageTest::over(withOpacity(OmbrelBrand::danger(), 0.85), background);
        QVERIFY(moveTo(centreOf(child("panelHeader"))));
        QTRY_VERIFY2(ImageTest::near(onScreen(quit, inside), plain), qPrintable(onScreen(quit, inside).name()));

        QVERIFY(moveTo(centreOf(quit)));
        QTRY_VERIFY(quit->isHovered());
        QTRY_VERIFY2(ImageTest::near(onScreen(quit, inside), hovered), qPrintable(onScreen(quit, inside).name()));

        QVERIFY(moveTo(centreOf(child("panelHeader"))));
        QTRY_VERIFY(!quit->isHovered());
        QTRY_VERIFY(ImageTest::near(onScreen(quit, inside), plain));
    }

    // Pausing passes the admin gate: the password dialog comes up over the panel, which stays; a refused password
    // leaves the switch on, the right one pauses the guard.
    void theGuardSwitchAsksForThePassword_data() {
        QTest::addColumn<bool>("right");
        QTest::newRow("refused") << false;
        QTest::newRow("right password") << true;
    }
    void theGuardSwitchAsksForThePassword() {
        QFETCH(bool, right);
        QVERIFY(store().isGuardActive());
        QVERIFY(openPanel(*m_app));
        QWidget* guardSwitch = child("guardSwitch");
        QVERIFY(isOn(guardSwitch));
        QVERIFY(click(guardSwitch));
        QVERIFY(passwordDialogIsUp());
        if (right) {
            AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        } else {
            for (int attempt = 0; attempt < 3; ++attempt)
                AuthTestSupport::answerNextPasswordDialog(QStringLiteral("not the password"));
        }
        QVERIFY(AuthTestSupport::waitForQueuedActions(20000));
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Pause Quietkeep App Guard"));
        QTRY_VERIFY(!AuthTestSupport::visibleAuthWindow());
        QTRY_VERIFY2(panel().isVisible() && panel().isActive(), "the panel stays and is active again");
        if (right) {
            QTRY_VERIFY(!store().isGuardActive());
            QTRY_VERIFY(!isOn(guardSwitch));
            QCOMPARE(labelText(view(*m_app), "guardTitle"), QStringLiteral("Guard Paused"));
            QVERIFY(click(guardSwitch)); // switching on never asks
            QTRY_VERIFY(store().isGuardActive());
        } else {
            QTRY_VERIFY(store().statusBanner());
            QVERIFY(store().isGuardActive());
        }
        QVERIFY(isOn(guardSwitch));
        QCOMPARE(labelText(view(*m_app), "guardTitle"), QStringLiteral("Guard Active"));
    }

    // The row's buttons act on the item as the row shows it: "Unlock" asks and restores it, "Re-lock" seals it.
    void aSealedItemsRowUnsealsAndReseals() {
        const QString folder = TestEnvironment::root() + QStringLiteral("/items");
        QDir().mkpath(folder);
        const QString plain = folder + QStringLiteral("/plans.txt");
        TestFiles::writeOrFail(plain, "the plans");
        awaitTask(store().protectFileOrFolder(QUrl::fromLocalFile(plain)));
        QVERIFY(QFile::exists(plain + QStringLiteral(".qkeep")) && !QFile::exists(plain));
        const QString rowName = QStringLiteral("fileRow-") + uuidText(store().protectedFiles().first().id);

        QVERIFY(openPanel(*m_app));
        QVERIFY(click(child("filesTab")));
        QWidget* row = shownRow(*m_app, rowName);
        QVERIFY(row);
        QCOMPARE(labelText(row, "statusLabel"), QStringLiteral("AES-256-GCM (.qkeep)"));
        QVERIFY(click(row->findChild<QWidget*>(QStringLiteral("unlockButton"))));
        QVERIFY(passwordDialogIsUp());
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_COMPARE(TestFiles::readFile(plain), QByteArray("the plans"));
        QTRY_COMPARE(labelText(row, "statusLabel"), QStringLiteral("Unlocked in file manager"));
        QCOMPARE(m_opened.last(), QUrl::fromLocalFile(plain));

        QTRY_VERIFY2(panel().isVisible() && panel().isActive(), "the panel is back");
        QWidget* relock = nullptr;
        QTRY_VERIFY((relock = row->findChild<QWidget*>(QStringLiteral("relockButton"))) && relock->isVisible());
        QVERIFY(click(relock));
        QTRY_VERIFY(QFile::exists(plain + QStringLiteral(".qkeep")) && !QFile::exists(plain));
        QTRY_COMPARE(labelText(row, "statusLabel"), QStringLiteral("AES-256-GCM (.qkeep)"));
        QVERIFY(store().protectedFiles().first().isLocked);
    }

    // With the main window closed, "Settings..." builds it again, brings it to the front on its settings section.
    void settingsBringsTheMainWindowBack() {
        if (QPointer<QWidget> window = m_app->mainWindow()) {
            window->close();
            QTRY_VERIFY(!window);
        }
        store().setRequestedTabRaw(std::nullopt);
        QVERIFY(openPanel(*m_app));
        QVERIFY(click(child("settingsButton")));
        QTRY_VERIFY(m_app->mainWindow() && m_app->mainWindow()->isVisible());
        QTRY_COMPARE(X11Test::activeWindow(), quint32(m_app->mainWindow()->winId()));
        auto* window = qobject_cast<MainView*>(m_app->mainWindow());
        QVERIFY(window);
        QTRY_COMPARE(window->selectedTab(), std::optional<SidebarTab>(SidebarTab::settings));
        QCOMPARE(store().requestedTabRaw(), std::nullopt);
        QTRY_VERIFY2(!panel().isVisible(), "the panel went with the activation");
        m_app->mainWindow()->close();
        QTRY_VERIFY(!m_app->mainWindow());
    }

    void theShortcutLabelsAreNoKeys() {
        store().clearEvents();
        store().setRequestedTabRaw(std::nullopt);
        QVERIFY(!m_app->mainWindow());
        QVERIFY(openPanel(*m_app));
        for (const char* keys : {"ctrl+shift+l", "ctrl+o", "ctrl+comma", "ctrl+q"})
            QVERIFY(key(QString::fromLatin1(keys)));
        QTest::qWait(300); // what they would have started is under way by now
        QVERIFY(store().events().isEmpty());
        QVERIFY(!m_app->mainWindow());
        QCOMPARE(store().requestedTabRaw(), std::nullopt);
        QVERIFY(!AuthTestSupport::visibleAuthWindow());
        QVERIFY(!store().allowAuthorizedTermination());
        QVERIFY(panel().isVisible() && panel().isActive());
    }

    void escapeOrAClickElsewhereHidesIt_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("click elsewhere") << false;
    }
    void escapeOrAClickElsewhereHidesIt() {
        QFETCH(bool, escape);
        TestWindow other(TestWindow::Options{});
        if (!escape)
            QVERIFY(other.start());
        QVERIFY(openPanel(*m_app));
        if (escape) {
            QVERIFY(key(QStringLiteral("Escape")));
        } else {
            QVERIFY(X11Test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                                      QString::number(other.windows().first()), QStringLiteral("20"),
                                      QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")}));
            QTRY_COMPARE(X11Test::activeWindow(), other.windows().first());
        }
        QTRY_VERIFY(!panel().isVisible());
    }

    // The panel's and the tray menu's "Quit Quietkeep" ask for the password with the controls protected, also while
    // the guard is paused; cancelled, the program runs on.
    void quitAsksEvenWhileTheGuardIsPaused_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("panel") << false;
        QTest::newRow("tray menu") << true;
    }
    void quitAsksEvenWhileTheGuardIsPaused() {
        QFETCH(bool, fromMenu);
        store().setIsGuardActive(false);
        store().setStatusBanner(std::nullopt);
        AuthTestSupport::cancelNextAuthDialog();
        if (fromMenu) {
            QMenu& menu = m_app->trayIcon().menu();
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QVERIFY(click(icon(*m_app).geometry().center(), 3));
            QTRY_VERIFY(menu.isVisible());
            for (int i = 0; i < 4; ++i)
                QVERIFY(key(QStringLiteral("Down")));
            QVERIFY(key(QStringLiteral("Return")));
        } else {
            QVERIFY(openPanel(*m_app));
            QVERIFY(click(child("quitButton")));
        }
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Quit Quietkeep"));
        QTRY_COMPARE(store().statusBanner(),
                     std::optional<QString>(QStringLiteral("Authentication required: Authentication cancelled.")));
        QVERIFY(!store().allowAuthorizedTermination());
        store().setIsGuardActive(true);
    }
};

QK_TEST_MAIN(PanelX11Test)
#include "tst_panel_x11.moc"
