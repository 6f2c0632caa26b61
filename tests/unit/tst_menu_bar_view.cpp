// The tray panel as the application builds it, offscreen: the header following the guard and its settings, the
// tab bar's counts, the first four entries of each list with their states and buttons, the empty texts, the command
// rows' look, and what each command does to the application and its store.
#include "app/QuietkeepApp.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ImageTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/shell/MainView.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/MenuCommandRow.h"
#include "ui/shell/TrayPanelWindow.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolView.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>

#include <memory>

namespace {

LockedApp lockedApp(int i, bool enabled = true) {
    return {QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i),
            QStringLiteral("/nonexistent/org.example.App%1.desktop").arg(i), enabled, false};
}

ProtectedFileItem item(const QString& name, bool isDirectory, bool isLocked) {
    const QString path = QStringLiteral("/home/sam/") + name;
    return {QUuid::createUuid(), name, path, path + QStringLiteral(".qkeep"), isDirectory, isLocked, Timestamp::now()};
}

EncryptedVault vault(const QString& name) {
    return {QUuid::createUuid(), name, QStringLiteral("/nonexistent/") + name + QStringLiteral(".sparsebundle"), 1,
            Timestamp::now()};
}

QString labelText(const QWidget* in, const char* name) {
    const auto* label = in->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The widget named `name` inside `in` unless it is hidden, or nullptr.
template <typename T = QWidget> T* shown(const QWidget* in, const QString& name) {
    T* widget = in->findChild<T*>(name);
    return widget && !widget->isHidden() ? widget : nullptr;
}

// The row's trailing control as "<badge text>" or "<button name>:<title>:solid|outlined".
QString trailingOf(const QWidget* row) {
    if (const auto* badge = shown<CapsuleBadge>(row, QStringLiteral("stateBadge")))
        return badge->text();
    for (const KitButton* button : row->findChildren<KitButton*>())
        if (!button->isHidden())
            return button->objectName() + u':' + button->title() + u':' +
                   (button->look().fill == ButtonStyles::pill(true).fill ? QStringLiteral("solid")
                                                                         : QStringLiteral("outlined"));
    return QStringLiteral("<none>");
}

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class MenuBarViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QuietkeepApp> m_app;

    VaultStore& store() { return m_app->store(); }
    TrayPanelWindow& panel() { return m_app->trayPanel(); }
    MenuBarView* view() { return qobject_cast<MenuBarView*>(panel().content()); }
    template <typename T = QWidget> T* child(const char* name) {
        return view()->findChild<T*>(QString::fromLatin1(name));
    }

    // The rows of the chosen tab, top to bottom.
    QList<QWidget*> rows() {
        QList<QWidget*> found;
        QLayout* column = child("tabContents")->layout();
        for (int i = 0; i < column->count(); ++i)
            if (QWidget* widget = column->itemAt(i)->widget(); widget->objectName().contains(QStringLiteral("Row-")))
                found.append(widget);
        return found;
    }
    QStringList rowNames() {
        QStringList names;
        for (QWidget* row : rows())
            names.append(row->objectName());
        return names;
    }
    QWidget* onlyRow() {
        const QList<QWidget*> all = rows();
        return all.size() == 1 ? all.first() : nullptr;
    }
    void choose(const char* tab) { QTest::mouseClick(child(tab), Qt::LeftButton); }

private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        m_app = std::make_unique<QuietkeepApp>();
        store().setHasCompletedOnboarding(true); // no guide over the main window
        store().setShowingOnboarding(false);
        QVERIFY(view());
        panel().showAt(QRect());
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
    }
    void cleanup() {
        AuthTestSupport::clearQueuedActions();
        m_app.reset();
    }

    void panelIsTheViewAtItsWidth() {
        QCOMPARE(view()->objectName(), QStringLiteral("menuBarView"));
        QCOMPARE(view()->width(), 312);
        QCOMPARE(panel().width(), 312);
        QCOMPARE(view()->selectedTab(), MenuBarView::Tab::apps);
    }

    void headerFollowsTheGuard_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("useTouchID");
        QTest::addColumn<bool>("lockOnAppSwitch");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("active") << true << true << true << "Guard Active"
                                << "Login Password • Lock on switch";
        QTest::newRow("PIN, manual") << true << false << false << "Guard Active"
                                     << "PIN • Manual lock";
        QTest::newRow("PIN, on switch") << true << false << true << "Guard Active"
                                        << "PIN • Lock on switch";
        QTest::newRow("paused") << false << true << true << "Guard Paused"
                                << "Protected apps open freely";
    }
    void headerFollowsTheGuard() {
        QFETCH(bool, active);
        QFETCH(bool, useTouchID);
        QFETCH(bool, lockOnAppSwitch);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QLabel* titleLabel = child<QLabel>("guardTitle");
        QWidget* guardSwitch = child("guardSwitch");
        store().setUseTouchID(useTouchID);
        store().setLockOnAppSwitch(lockOnAppSwitch);
        store().setIsGuardActive(active);
        QCOMPARE(child<QLabel>("guardTitle"), titleLabel); // the same widgets, updated in place
        QCOMPARE(labelText(view(), "guardTitle"), title);
        QCOMPARE(labelText(view(), "guardSubtitle"), subtitle);
        QCOMPARE(accessible(guardSwitch)->role(), QAccessible::CheckBox);
        QCOMPARE(accessible(guardSwitch)->state().checked, active);
        QCOMPARE(accessible(guardSwitch)->text(QAccessible::Name), title);
    }

    // Switching on never asks; switching off passes the admin gate, and a refusal leaves the switch on.
    void theSwitchShowsWhatTheStoreHolds() {
        store().setIsGuardActive(false);
        auto* guardSwitch = child("guardSwitch");
        QTest::mouseClick(guardSwitch, Qt::LeftButton);
        QTRY_VERIFY(store().isGuardActive());
        QVERIFY(accessible(guardSwitch)->state().checked);

        AuthTestSupport::cancelNextAuthDialog();
        QTest::mouseClick(guardSwitch, Qt::LeftButton);
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Pause Quietkeep App Guard"));
        QTRY_COMPARE(store().statusBanner(),
                     std::optional<QString>("Authentication required: Authentication cancelled."));
        QVERIFY(store().isGuardActive());
        QVERIFY(accessible(guardSwitch)->state().checked);
        QCOMPARE(labelText(view(), "guardTitle"), QStringLiteral("Guard Active"));
    }

    void tabsCountEveryEntryAndListTheFirstFour() {
        const int emptyHeight = panel().height();
        QList<LockedApp> apps;
        for (int i = 0; i < 6; ++i)
            apps.append(lockedApp(i, i % 2 == 0));
        store().setLockedApps(apps);
        store().setProtectedFiles({item(QStringLiteral("a.txt"), false, false)});
        QCOMPARE(child<QAbstractButton>("appsTab")->text(), QStringLiteral("Apps (6)"));
        QCOMPARE(child<QAbstractButton>("filesTab")->text(), QStringLiteral("Files (1)"));
        QCOMPARE(child<QAbstractButton>("vaultsTab")->text(), QStringLiteral("Vaults (0)"));
        QTRY_COMPARE(rowNames(), (QStringList{"appRow-org.example.App0", "appRow-org.example.App1",
                                              "appRow-org.example.App2", "appRow-org.example.App3"}));
        QVERIFY(!shown(view(), QStringLiteral("emptyText")));

        // The rows stay and show the records that move up.
        const QList<QWidget*> before = rows();
        apps.removeFirst();
        store().setLockedApps(apps);
        QCOMPARE(child<QAbstractButton>("appsTab")->text(), QStringLiteral("Apps (5)"));
        QTRY_COMPARE(rowNames(), (QStringList{"appRow-org.example.App1", "appRow-org.example.App2",
                                              "appRow-org.example.App3", "appRow-org.example.App4"}));
        QCOMPARE(rows(), before);
        QCOMPARE(labelText(rows().first(), "nameLabel"), QStringLiteral("App 1"));

        // The panel's height follows its rows.
        QTRY_VERIFY(panel().height() > emptyHeight);
        const int fourRows = panel().height();
        store().setLockedApps(apps.mid(0, 2));
        QCOMPARE(rows().size(), 2);
        QTRY_VERIFY(panel().height() < fourRows && panel().height() > emptyHeight);
    }

    void emptyTabsSayWhy_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("apps") << "appsTab"
                              << "Apps (0)"
                              << "No locked apps yet";
        QTest::newRow("files") << "filesTab"
                               << "Files (0)"
                               << "No locked .qkeep files yet";
        QTest::newRow("vaults") << "vaultsTab"
                                << "Vaults (0)"
                                << "No Folder Vaults yet";
    }
    void emptyTabsSayWhy() {
        QFETCH(QString, tab);
        QFETCH(QString, title);
        QFETCH(QString, text);
        store().setLockedApps({lockedApp(1)});
        store().setLockedApps({});
        choose(qPrintable(tab));
        QTRY_VERIFY(shown(view(), QStringLiteral("emptyText")));
        QCOMPARE(labelText(view(), "emptyText"), text);
        QVERIFY(rows().isEmpty());
        for (const char* name : {"appsTab", "filesTab", "vaultsTab"}) {
            QAccessibleInterface* button = accessible(child(name));
            QCOMPARE(button->role(), QAccessible::RadioButton);
            QCOMPARE(button->state().checked, tab == QLatin1String(name));
        }
        QCOMPARE(accessible(child(qPrintable(tab)))->text(QAccessible::Name), title);
    }

    void choosingATabSwitchesTheList() {
        store().setLockedApps({lockedApp(1)});
        const ProtectedFileItem sealed = item(QStringLiteral("Contracts"), true, true);
        store().setProtectedFiles({sealed});
        QCOMPARE(rowNames(), QStringList{"appRow-org.example.App1"});
        QTest::mouseClick(child("filesTab"), Qt::LeftButton);
        QCOMPARE(view()->selectedTab(), MenuBarView::Tab::files);
        QCOMPARE(rowNames(), QStringList{QStringLiteral("fileRow-") + uuidText(sealed.id)});
        QVERIFY(child<QAbstractButton>("filesTab")->isChecked());
        QVERIFY(!child<QAbstractButton>("appsTab")->isChecked());
    }

    void appRowsShowTheirState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("useTouchID");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("trailing");
        QTest::newRow("locked") << true << false << true << "Locked • Login Password"
                                << "Locked";
        QTest::newRow("locked, PIN in use") << true << false << false << "Locked • Login Password"
                                            << "Locked";
        QTest::newRow("paused") << false << false << true << "Paused"
                                << "Off";
        QTest::newRow("unlocked") << true << true << true << "Unlocked"
                                  << "lockNowButton:Lock Now:solid";
    }
    void appRowsShowTheirState() {
        QFETCH(bool, enabled);
        QFETCH(bool, unlocked);
        QFETCH(bool, useTouchID);
        QFETCH(QString, status);
        QFETCH(QString, trailing);
        store().setUseTouchID(useTouchID);
        store().setLockedApps({lockedApp(1, enabled)});
        if (unlocked)
            store().markAppUnlocked(QStringLiteral("org.example.App1"), QStringLiteral("App 1"));
        QWidget* row = onlyRow();
        QVERIFY(row);
        QCOMPARE(labelText(row, "nameLabel"), QStringLiteral("App 1"));
        QCOMPARE(labelText(row, "statusLabel"), status);
        QCOMPARE(trailingOf(row), trailing);
    }

    void lockNowRelocksWithoutAskingOrLogging() {
        store().setLockedApps({lockedApp(1)});
        store().markAppUnlocked(QStringLiteral("org.example.App1"), QStringLiteral("App 1"));
        const qsizetype events = store().events().size();
        QWidget* row = onlyRow();
        QTest::mouseClick(shown(row, QStringLiteral("lockNowButton")), Qt::LeftButton);
        QVERIFY(!store().isAppCurrentlyUnlocked(QStringLiteral("org.example.App1")));
        QCOMPARE(store().events().size(), events);
        QCOMPARE(onlyRow(), row);
        QCOMPARE(labelText(row, "statusLabel"), QStringLiteral("Locked • Login Password"));
        QCOMPARE(trailingOf(row), QStringLiteral("Locked"));
    }

    // An unlock window that runs out is seen on the next clock tick, with no other change.
    void appRowsFollowTheClockTick() {
        store().setLockOnAppSwitch(false);
        store().setGracePeriodMinutes(1);
        store().setLockedApps({lockedApp(1)});
        store().markAppUnlocked(QStringLiteral("org.example.App1"), QStringLiteral("App 1"));
        store().startAwayTimerIfConfigured(QStringLiteral("org.example.App1"));
        QCOMPARE(labelText(onlyRow(), "statusLabel"), QStringLiteral("Unlocked"));
        store().setNowTick(Timestamp::now().addingSeconds(61));
        QCOMPARE(labelText(onlyRow(), "statusLabel"), QStringLiteral("Locked • Login Password"));
        QCOMPARE(trailingOf(onlyRow()), QStringLiteral("Locked"));
    }

    void fileRowsShowTheirState_data() {
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<bool>("isLocked");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("trailing");
        QTest::newRow("sealed file") << false << true << "lock.doc.fill"
                                     << "AES-256-GCM (.qkeep)"
                                     << "unlockButton:Unlock:outlined";
        QTest::newRow("sealed folder") << true << true << "folder.fill.badge.minus"
                                       << "AES-256-GCM (.qkeep)"
                                       << "unlockButton:Unlock:outlined";
        QTest::newRow("opened file") << false << false << "doc.fill"
                                     << "Unlocked in file manager"
                                     << "relockButton:Re-lock:solid";
        QTest::newRow("opened folder") << true << false << "folder.fill"
                                       << "Unlocked in file manager"
                                       << "relockButton:Re-lock:solid";
    }
    void fileRowsShowTheirState() {
        QFETCH(bool, isDirectory);
        QFETCH(bool, isLocked);
        QFETCH(QString, symbol);
        QFETCH(QString, status);
        QFETCH(QString, trailing);
        const ProtectedFileItem record = item(QStringLiteral("Tax Return 2023.pdf"), isDirectory, isLocked);
        store().setProtectedFiles({record});
        choose("filesTab");
        QWidget* row = onlyRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("fileRow-") + uuidText(record.id));
        QCOMPARE(labelText(row, "nameLabel"), QStringLiteral("Tax Return 2023.pdf"));
        QCOMPARE(row->findChild<SymbolView*>(QStringLiteral("rowIcon"))->symbol(), symbol);
        QCOMPARE(labelText(row, "statusLabel"), status);
        QCOMPARE(trailingOf(row), trailing);
    }

    // "Unlock" unseals the item as the row shows it: it asks first.
    void unlockAsksForTheItem() {
        const QString path = TestEnvironment::root() + QStringLiteral("/notes-") +
                             QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".txt");
        TestFiles::writeOrFail(path, "plans");
        QCoro::waitFor(store().protectFileOrFolder(QUrl::fromLocalFile(path)));
        QCOMPARE(store().protectedFiles().size(), 1);
        choose("filesTab");
        AuthTestSupport::cancelNextAuthDialog();
        QTest::mouseClick(shown(onlyRow(), QStringLiteral("unlockButton")), Qt::LeftButton);
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock ") + QFileInfo(path).fileName());
        QTRY_VERIFY(store().busyFileIDs().isEmpty());
        QVERIFY(store().protectedFiles().first().isLocked);
        QCOMPARE(labelText(onlyRow(), "statusLabel"), QStringLiteral("AES-256-GCM (.qkeep)"));
    }

    void vaultRowsFollowTheMountTable() {
        const EncryptedVault record = vault(QStringLiteral("Private Docs"));
        store().setVaults({record});
        choose("vaultsTab");
        QWidget* row = onlyRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("vaultRow-") + uuidText(record.id));
        QCOMPARE(labelText(row, "nameLabel"), QStringLiteral("Private Docs"));
        const auto icon = [&row] { return row->findChild<SymbolView*>(QStringLiteral("rowIcon"))->symbol(); };
        QCOMPARE(icon(), QStringLiteral("lock.fill"));
        QCOMPARE(labelText(row, "statusLabel"), QStringLiteral("Encrypted Vault"));
        QCOMPARE(trailingOf(row), QStringLiteral("unlockButton:Unlock:outlined"));

        // Mounted by whoever: the same row turns.
        store().setMountedVaults({{record.id, QStringLiteral("/run/user/1000/Quietkeep/Volumes/Private Docs")}});
        QCOMPARE(onlyRow(), row);
        QCOMPARE(icon(), QStringLiteral("folder.fill"));
        QCOMPARE(labelText(row, "statusLabel"), QStringLiteral("Mounted in file manager"));
        QCOMPARE(trailingOf(row), QStringLiteral("lockButton:Lock:solid"));
    }

    void commandRowsAreLabelledButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("lock") << "lockEverythingButton"
                              << "lock.fill"
                              << "Lock Everything Now"
                              << "Ctrl+Shift+L";
        QTest::newRow("open") << "openQuietkeepButton"
                              << "arrow.up.forward.app"
                              << "Open Quietkeep"
                              << "Ctrl+O";
        QTest::newRow("settings") << "settingsButton"
                                  << "gearshape.fill"
                                  << "Settings..."
                                  << "Ctrl+,";
        QTest::newRow("quit") << "quitButton"
                              << "power"
                              << "Quit Quietkeep"
                              << "Ctrl+Q";
    }
    void commandRowsAreLabelledButtons() {
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(QString, shortcut);
        auto* row = view()->findChild<MenuCommandRow*>(name);
        QVERIFY(row);
        QCOMPARE(row->symbol(), symbol);
        QCOMPARE(row->title(), title);
        QCOMPARE(row->shortcutLabel(), shortcut);
        QVERIFY(row->shortcut().isEmpty());
        QCOMPARE(accessible(row)->role(), QAccessible::Button);
        QCOMPARE(accessible(row)->text(QAccessible::Name), title);
        QVERIFY(row->width() == view()->width() - 28);
    }

    // Fills painted over the panel's background, before and while the pointer is over the row.
    void commandRowsFillOnHover_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ColorRef>("fill");
        QTest::addColumn<ColorRef>("hovered");
        QTest::newRow("primary") << "lockEverythingButton" << ColorRef(&OmbrelBrand::accent)
                                 << ColorRef(&OmbrelBrand::accentDeep);
        QTest::newRow("ordinary") << "settingsButton" << ColorRef(&OmbrelBrand::cardFill)
                                  << ColorRef(&OmbrelBrand::accent, 0.85);
        QTest::newRow("destructive") << "quitButton" << ColorRef(&OmbrelBrand::cardFill)
                                     << ColorRef(&OmbrelBrand::danger, 0.85);
    }
    void commandRowsFillOnHover() {
        QFETCH(QString, name);
        QFETCH(ColorRef, fill);
        QFETCH(ColorRef, hovered);
        auto* row = view()->findChild<MenuCommandRow*>(name);
        const QPoint inside = row->mapTo(&panel(), QPoint(5, row->height() / 2));
        const auto painted = [this, inside] { return panel().grab().toImage().pixelColor(inside); };
        const QColor background = OmbrelBrand::bgBase();
        QVERIFY2(ImageTest::near(painted(), ImageTest::over(fill.resolve(), background)), qPrintable(painted().name()));

        QTest::mouseMove(row, QPoint(40, row->height() / 2));
        QTRY_VERIFY(row->isHovered());
        QVERIFY2(ImageTest::near(painted(), ImageTest::over(hovered.resolve(), background)),
                 qPrintable(painted().name()));
        QTest::mouseMove(child("tabBar"));
        QTRY_VERIFY(!row->isHovered());
        QVERIFY(ImageTest::near(painted(), ImageTest::over(fill.resolve(), background)));
    }

    // No key is registered for the shortcut labels: typed in the panel they do nothing.
    void shortcutLabelsAreNotKeys() {
        const qsizetype events = store().events().size();
        store().setRequestedTabRaw(std::nullopt);
        QWidget* window = m_app->mainWindow();
        QVERIFY(!window);
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
                                                              {Qt::Key_O, Qt::ControlModifier},
                                                              {Qt::Key_Comma, Qt::ControlModifier},
                                                              {Qt::Key_Q, Qt::ControlModifier}};
        for (const auto& [key, modifiers] : keys)
            QTest::keyClick(&panel(), Qt::Key(key), modifiers);
        QTest::qWait(50);
        QCOMPARE(store().events().size(), events);
        QVERIFY(!m_app->mainWindow());
        QCOMPARE(store().requestedTabRaw(), std::nullopt);
        QVERIFY(!store().allowAuthorizedTermination());
        QVERIFY(panel().isVisible());
    }

    void lockEverythingWithNothingToLockStillRecordsIt() {
        QTest::mouseClick(child("lockEverythingButton"), Qt::LeftButton);
        QTRY_COMPARE(store().events().size(), 1);
        const AuditEvent& event = store().events().first();
        QCOMPARE(event.kind, AuditEvent::Kind::systemAutoLock);
        QCOMPARE(event.targetName, QStringLiteral("All Protected Items"));
        QCOMPARE(event.detail, QStringLiteral("Locked from tray"));
        QCOMPARE(event.photoPath, std::nullopt);
        QVERIFY2(panel().isVisible(), "no command closes the panel");
    }

    // The window is built anew; "Settings..." leaves it a request that it takes up for its settings section.
    void openAndSettingsShowTheMainWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SidebarTab>("section");
        QTest::newRow("open") << "openQuietkeepButton" << SidebarTab::apps;
        QTest::newRow("settings") << "settingsButton" << SidebarTab::settings;
    }
    void openAndSettingsShowTheMainWindow() {
        QFETCH(QString, name);
        QFETCH(SidebarTab, section);
        QVERIFY(!m_app->mainWindow());
        QTest::mouseClick(view()->findChild<QWidget*>(name), Qt::LeftButton);
        auto* window = qobject_cast<MainView*>(m_app->mainWindow());
        QVERIFY(window && window->isVisible());
        QTRY_COMPARE(window->selectedTab(), std::optional<SidebarTab>(section));
        QCOMPARE(store().requestedTabRaw(), std::nullopt);
    }

    // Quitting passes the admin gate whenever the controls are protected, also while the guard is paused.
    void quitAsksWhileTheControlsAreProtected_data() {
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("guardActive");
        QTest::addColumn<bool>("asks");
        QTest::newRow("protected") << true << true << true;
        QTest::newRow("protected, guard paused") << true << false << true;
        QTest::newRow("not protected") << false << true << false;
    }
    void quitAsksWhileTheControlsAreProtected() {
        QFETCH(bool, protect);
        QFETCH(bool, guardActive);
        QFETCH(bool, asks);
        store().setProtectQuietkeepControls(protect);
        store().setIsGuardActive(guardActive);
        if (asks)
            AuthTestSupport::cancelNextAuthDialog();
        QTest::mouseClick(child("quitButton"), Qt::LeftButton);
        if (asks) {
            QVERIFY(AuthTestSupport::waitForQueuedActions());
            QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Quit Quietkeep"));
            QTRY_VERIFY(store().statusBanner());
            QVERIFY(!store().allowAuthorizedTermination());
        } else {
            QTRY_VERIFY(store().allowAuthorizedTermination());
        }
    }
};

QK_TEST_MAIN(MenuBarViewTest)
#include "tst_menu_bar_view.moc"
