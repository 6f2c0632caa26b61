// The sheets of the main window under Xvfb with openbox, opened with real clicks: the onboarding, the PIN sheet,
// the create-vault sheet and the app picker are each window-modal on the main window (a click on the window below
// changes nothing), carry no window frame of their own, name themselves once, and sit centred over the main
// window's content area, also after that window has moved.
#include "store/VaultStore.h"
#include "support/ScreenDriver.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/shell/MainView.h"
#include "ui/shell/SidebarRow.h"

#include <QDebug>
#include <QLabel>
#include <QWindow>

#include <memory>

Q_DECLARE_METATYPE(SidebarTab)

namespace {

bool clickAt(const QPoint& global) {
    return ScreenDriver::xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
}

// Whether the window manager drew no frame round `window`: no frame extents, or all of them 0.
bool frameless(quint32 window) {
    const QList<quint32> extents = X11Test::frameExtents(window);
    return std::all_of(extents.begin(), extents.end(), [](quint32 extent) { return extent == 0; });
}

bool centredOver(const QRect& sheet, const QRect& content) {
    const QPoint offset = sheet.center() - content.center();
    return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
}

} // namespace

class SheetsX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<VaultStore> m_store;
    std::unique_ptr<MainView> m_window;

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
    }
    void init() { TestEnvironment::freshDataHome(); }
    void cleanup() {
        m_window.reset();
        m_store.reset();
    }

    void eachSheetIsASheetOfTheMainWindow_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<SidebarTab>("tab"); // where its button is
        QTest::addColumn<QString>("button"); // empty: it comes by itself
        QTest::newRow("onboarding") << "onboardingView"
                                    << "Welcome Setup" << SidebarTab::apps << "";
        QTest::newRow("PIN") << "setPINSheet"
                             << "Set Quietkeep PIN" << SidebarTab::settings << "pinButton";
        QTest::newRow("vault") << "createVaultSheet"
                               << "New AES-256 Folder Vault" << SidebarTab::vaults << "newVaultButton";
        QTest::newRow("app picker") << "appPickerSheet"
                                    << "Choose App to Lock" << SidebarTab::apps << "addAppButton";
    }
    void eachSheetIsASheetOfTheMainWindow() {
        QFETCH(QString, sheetName);
        QFETCH(QString, title);
        QFETCH(SidebarTab, tab);
        QFETCH(QString, button);
        m_store = std::make_unique<VaultStore>();
        if (!button.isEmpty()) {
            m_store->setHasCompletedOnboarding(true);
            m_store->setShowingOnboarding(false);
            m_store->setProtectQuietkeepControls(false);
        }
        m_window = std::make_unique<MainView>(*m_store);
        m_window->move(120, 90);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (!button.isEmpty()) {
            QVERIFY(ScreenDriver::waitForWindow(m_window.get()));
            m_window->setSelectedTab(tab);
            QWidget* opener = nullptr;
            QTRY_VERIFY((opener = ScreenDriver::shown(m_window.get(), button)));
            QVERIFY(ScreenDriver::click(opener));
        }
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = ScreenDriver::visibleWindowNamed(sheetName)));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_VERIFY(sheet->isActiveWindow());

        // Window-modal on the main window.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->windowHandle()->transientParent(), m_window->windowHandle());

        // The window manager frames the main window, not the sheet; the sheet names itself once.
        QVERIFY(!frameless(quint32(m_window->winId())));
        QTRY_VERIFY(!X11Test::frameExtents(quint32(sheet->winId())).isEmpty());
        QVERIFY(frameless(quint32(sheet->winId())));
        QCOMPARE(sheet->windowTitle(), title);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quietkeep — by Ombrelian"));
        int naming = 0;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            naming += label->isVisible() && label->text() == title;
        QVERIFY(naming <= 1);

        // Centred over the main window's content area, as the X server has them, also after the window moved.
        const auto contentArea = [&] { return X11Test::rootGeometry(quint32(m_window->winId())); };
        const auto sheetArea = [&] { return X11Test::rootGeometry(quint32(sheet->winId())); };
        const auto placement = [&] {
            QString text;
            QDebug(&text) << "sheet" << sheetArea() << "window" << contentArea();
            return text;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(centredOver(sheetArea(), contentArea()), qPrintable(placement()), 20000);
        // The move reaches the X server first; until then both are where they were, centred.
        const QRect before = contentArea();
        m_window->move(m_window->pos() + QPoint(70, 40));
        QTRY_VERIFY_WITH_TIMEOUT(contentArea().topLeft() != before.topLeft(), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(centredOver(sheetArea(), contentArea()), qPrintable(placement()), 20000);

        // A click on the window below, beside the sheet, reaches nothing there; the sheet stays up.
        SidebarRow* activity = m_window->rowFor(SidebarTab::activity);
        const QPoint beside = activity->mapToGlobal(QPoint(6, activity->height() / 2));
        QVERIFY(!sheetArea().contains(beside));
        QVERIFY(clickAt(beside));
        QVERIFY(sheet->isVisible());
        QTRY_VERIFY(sheet->isActiveWindow());
        QCOMPARE(m_window->selectedTab(), std::optional<SidebarTab>(tab));
        QVERIFY(X11Test::isViewable(quint32(sheet->winId())));
    }
};

QK_TEST_MAIN(SheetsX11Test)
#include "tst_sheets_x11.moc"
