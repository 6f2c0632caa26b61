// The kit's painted controls as a user and a screen reader meet them: the controlled switch, segments, buttons,
// cards, the spinner, the empty state, the banner row and the search field; and the task helper's error rule.
#include "store/VaultStore.h"
#include "support/TestMain.h"
#include "ui/models/LockedAppsModel.h"
#include "ui/models/SearchFilterModel.h"
#include "ui/style/AppTheme.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/CardList.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/ElidedLabel.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SearchField.h"
#include "ui/style/SegmentedControl.h"
#include "ui/style/Spinner.h"
#include "ui/style/StatusBannerRow.h"
#include "ui/style/StoreTask.h"
#include "ui/style/TextStyles.h"

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

void press(QWidget* widget, const QString& action = QAccessibleActionInterface::pressAction()) {
    QAccessibleActionInterface* actions = accessible(widget)->actionInterface();
    QVERIFY(actions);
    QVERIFY2(actions->actionNames().contains(action), qPrintable(action));
    actions->doAction(action);
}

// A shown window holding `widget`, so clicks, keys and focus behave as on screen.
struct Window {
    QWidget window;
    explicit Window(QWidget* widget) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(widget);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Cards that are labels with the app's name; `made` counts the cards built.
CardList::MakeCard namedCards(int& made) {
    return [&made](const QModelIndex& index) {
        ++made;
        return new QLabel(index.data(LockedAppsModel::NameRole).toString());
    };
}

} // namespace

class KitControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnvironment::freshDataHome(); }

    void aSwitchShowsOnlyWhatTheStoreHolds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("space") << "space";
        QTest::newRow("accessible press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("accessible toggle") << QAccessibleActionInterface::toggleAction();
    }
    void aSwitchShowsOnlyWhatTheStoreHolds() {
        QFETCH(QString, how);
        VaultStore store;
        store.setProtectQuietkeepControls(false);
        auto* control = new ControlledSwitch(ControlledSwitch::Size::small);
        control->setLabel(QStringLiteral("Guard"));
        control->follow(&store, &VaultStore::isGuardActiveChanged, [&store] { return store.isGuardActive(); });
        Window window(control);
        bool refuse = true;
        connect(control, &ControlledSwitch::toggleRequested, &store, [&](bool wanted) {
            if (!refuse)
                startStoreTask(control, store.setGuardActiveProtected(wanted));
        });
        QSignalSpy wishes(control, &ControlledSwitch::toggleRequested);
        auto act = [&] {
            if (how == QLatin1String("click"))
                QTest::mouseClick(control, Qt::LeftButton);
            else if (how == QLatin1String("space")) {
                control->setFocus();
                QTest::keyClick(control, Qt::Key_Space);
            } else
                press(control, how);
        };

        QVERIFY(control->isOn());
        // Refused: the wish is told, the switch springs back to what the store still holds.
        act();
        QCOMPARE(wishes.size(), 1);
        QCOMPARE(wishes.at(0).at(0).toBool(), false);
        QVERIFY(store.isGuardActive());
        QVERIFY(control->isOn());
        QVERIFY(accessible(control)->state().checked);
        // Granted: the store changes and the switch follows it.
        refuse = false;
        act();
        QTRY_VERIFY(!store.isGuardActive());
        QVERIFY(!control->isOn());
        QVERIFY(!accessible(control)->state().checked);
        // A change made elsewhere moves it too.
        store.setIsGuardActive(true);
        QVERIFY(control->isOn());
        QCOMPARE(control->size().height(), 18);
    }

    void aSwitchIsACheckBoxNamedByWhatItShows() {
        auto* control = new ControlledSwitch(ControlledSwitch::Size::regular);
        Window window(control);
        QCOMPARE(control->size(), QSize(38, 22));
        QAccessibleInterface* iface = accessible(control);
        QCOMPARE(iface->role(), QAccessible::CheckBox);
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        // Without a label the help text names it; a label or an accessible name comes first.
        control->setToolTip(QStringLiteral("Protection for Editor"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Protection for Editor"));
        control->setLabel(QStringLiteral("Auto-relock files & folders when window closes"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Auto-relock files & folders when window closes"));
        control->setAccessibleName(QStringLiteral("Decoy"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Decoy"));
        // A disabled switch offers nothing to press and wishes nothing.
        QSignalSpy wishes(control, &ControlledSwitch::toggleRequested);
        control->setEnabled(false);
        QVERIFY(iface->state().disabled);
        QVERIFY(iface->actionInterface()->actionNames().isEmpty());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(wishes.size(), 0);
    }

    void segmentsSelectOne() {
        auto* control = new SegmentedControl({QStringLiteral("2 GB"), QStringLiteral("5 GB"), QStringLiteral("10 GB")});
        control->setCurrentIndex(2);
        Window window(control);
        QSignalSpy changed(control, &SegmentedControl::currentIndexChanged);
        QSignalSpy activated(control, &SegmentedControl::activated);

        QTest::mouseClick(control->segment(0), Qt::LeftButton);
        QCOMPARE(control->currentIndex(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(activated.size(), 1);
        QVERIFY(!control->segment(2)->isChecked());

        // The arrow keys move the selection; setCurrentIndex changes it without an activation.
        control->segment(0)->setFocus();
        QTest::keyClick(control->segment(0), Qt::Key_Right);
        QCOMPARE(control->currentIndex(), 1);
        control->setCurrentIndex(2);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(activated.size(), 2);
        control->setCurrentIndex(7);
        QCOMPARE(control->currentIndex(), 2);

        // To a screen reader each segment is a radio button, checked when selected, pressable.
        QAccessibleInterface* first = accessible(control->segment(0));
        QCOMPARE(first->role(), QAccessible::RadioButton);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("2 GB"));
        QVERIFY(!first->state().checked);
        press(control->segment(0));
        QCOMPARE(control->currentIndex(), 0);
        QVERIFY(first->state().checked);
        QVERIFY(!accessible(control->segment(2))->state().checked);
    }

    void buttonsFollowTheSheetRule() {
        QDialog sheet;
        auto* layout = new QVBoxLayout(&sheet);
        auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonStyles::bordered(), &sheet);
        auto* other = new KitButton(QStringLiteral("Browse..."), ButtonStyles::bordered(), &sheet);
        auto* save = new KitButton(QStringLiteral("Save PIN"), ButtonStyles::prominent(), &sheet);
        save->makeDefault();
        for (QWidget* button :
             {static_cast<QWidget*>(cancel), static_cast<QWidget*>(other), static_cast<QWidget*>(save)})
            layout->addWidget(button);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!cancel->autoDefault());
        QVERIFY(!other->autoDefault());
        QVERIFY(save->isDefault());
        // Return with the focus on another button still presses only the confirming one.
        QSignalSpy saved(save, &QPushButton::clicked);
        QSignalSpy browsed(other, &QPushButton::clicked);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Return);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(browsed.size(), 0);
    }

    void buttonsAreNamedByTitleOrHelp() {
        auto* pill = new KitButton(QStringLiteral("Re-lock"), ButtonStyles::pill(true));
        auto* both = new KitButton(QStringLiteral("Drag & drop"), QStringLiteral("plus"), ButtonStyles::prominent());
        auto* trash = new KitButton(QString(), QStringLiteral("trash"), ButtonStyles::plainIcon(14, QColor(Qt::gray)));
        trash->setHelp(QStringLiteral("Remove from protected apps"));
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        for (QWidget* button : {static_cast<QWidget*>(pill), static_cast<QWidget*>(both), static_cast<QWidget*>(trash)})
            layout->addWidget(button);
        Window window(box);

        QCOMPARE(accessible(pill)->role(), QAccessible::Button);
        QCOMPARE(accessible(pill)->text(QAccessible::Name), QStringLiteral("Re-lock"));
        QCOMPARE(both->title(), QStringLiteral("Drag & drop")); // an ampersand is text, not a mnemonic
        QCOMPARE(accessible(both)->text(QAccessible::Name), QStringLiteral("Drag & drop"));
        QCOMPARE(accessible(trash)->text(QAccessible::Name), QStringLiteral("Remove from protected apps"));
        QCOMPARE(trash->toolTip(), QStringLiteral("Remove from protected apps"));
        QSignalSpy clicked(trash, &QPushButton::clicked);
        press(trash);
        QTRY_COMPARE(clicked.size(), 1); // a push button's press is an animated click
        // A pill is a capsule as tall as its 11-point text and 4 pixels above and below.
        QVERIFY(pill->sizeHint().height() >= 8 + QFontMetrics(pill->look().font).height());
        QVERIFY(pill->look().radius < 0);
    }

    void aClickableCardIsAButton() {
        auto* card = new CardFrame(9);
        Window window(card);
        card->resize(200, 40);
        QCOMPARE(accessible(card)->role(), QAccessible::Grouping);
        QVERIFY(accessible(card)->actionInterface()->actionNames().isEmpty());
        QSignalSpy clicked(card, &CardFrame::clicked);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(clicked.size(), 0);

        card->setClickable(true);
        card->setAccessibleName(QStringLiteral("Lock Everything Now"));
        QCOMPARE(accessible(card)->role(), QAccessible::Button);
        QCOMPARE(accessible(card)->text(QAccessible::Name), QStringLiteral("Lock Everything Now"));
        QTest::mouseClick(card, Qt::LeftButton);
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Space);
        press(card);
        QCOMPARE(clicked.size(), 3);
    }

    void aCountBadgeReadsItsNumber() {
        auto* badge = new CapsuleBadge(QStringLiteral("0"), TextStyles::system(10, QFont::Bold), QMargins(6, 2, 6, 2),
                                       ColorRef(&OmbrelBrand::accent, 0.18), &OmbrelBrand::accentSoft);
        Window window(badge);
        badge->setCount(12);
        QCOMPARE(badge->text(), QStringLiteral("12"));
        QCOMPARE(accessible(badge)->role(), QAccessible::StaticText);
        QCOMPARE(accessible(badge)->text(QAccessible::Name), QStringLiteral("12"));
        // The text colour follows the appearance.
        AppThemeModes::applyToApp(AppThemeMode::light);
        QCOMPARE(badge->palette().color(QPalette::WindowText), OmbrelBrand::accentSoftColor().light);
        AppThemeModes::applyToApp(AppThemeMode::dark);
        QCOMPARE(badge->palette().color(QPalette::WindowText), OmbrelBrand::accentSoftColor().dark);
    }

    void aNarrowedLabelEndsInAnEllipsis() {
        const QString name = QStringLiteral("Quarterly Report for the Board of Directors.pdf");
        auto* label = new ElidedLabel(name, TextStyles::system(12.5, QFont::DemiBold), &OmbrelBrand::primaryText);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->addWidget(label, 1);
        row->setFixedWidth(120);
        Window window(row);
        QVERIFY(label->width() < label->sizeHint().width());
        QVERIFY(label->isElided());
        QCOMPARE(label->text(), name);
        QCOMPARE(label->toolTip(), name);
        QCOMPARE(accessible(label)->text(QAccessible::Name), name);
        row->setFixedWidth(label->sizeHint().width() + 40);
        QTRY_VERIFY(!label->isElided());
        QVERIFY(label->toolTip().isEmpty());
    }

    // A file name is cut in the middle and keeps its extension; a dot that starts no short extension is cut like
    // any text.
    void aFileNameKeepsItsExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ending");
        QTest::newRow("words") << QStringLiteral("Quarterly Report for the Board of Directors and Staff.pdf")
                               << QStringLiteral(".pdf");
        QTest::newRow("one run") << QString(60, QLatin1Char('W')) + QStringLiteral(".tar.gz") << QStringLiteral(".gz");
        QTest::newRow("a path") << QStringLiteral("/usr/share/applications/org.example.Quarterly.Report.desktop")
                                << QStringLiteral(".desktop");
        QTest::newRow("no extension") << QStringLiteral("Quarterly Report for the Board of Directors and Staff")
                                      << QStringLiteral("Staff");
    }
    void aFileNameKeepsItsExtension() {
        QFETCH(QString, name);
        QFETCH(QString, ending);
        auto* label = new ElidedLabel(name, TextStyles::system(12.5), &OmbrelBrand::primaryText);
        label->setKeepsExtension(true);
        const int width = label->fontMetrics().horizontalAdvance(name) / 2;
        const QString drawn = label->elidedText(width);
        QVERIFY2(drawn.endsWith(ending), qPrintable(drawn));
        QVERIFY2(drawn.contains(QChar(0x2026)) && !drawn.startsWith(QChar(0x2026)), qPrintable(drawn));
        QVERIFY(label->fontMetrics().horizontalAdvance(drawn) <= width);
        QCOMPARE(label->elidedText(label->fontMetrics().horizontalAdvance(name)), name);
        delete label;
    }

    // A query hides the cards of the rows it leaves out and clearing it shows them again, in model order: no card is
    // built or deleted for a search, and a change of the model still reaches the filtered list.
    void aCardListFiltersInPlace() {
        VaultStore store;
        QList<LockedApp> apps;
        for (int i = 0; i < 40; ++i)
            apps.append({QStringLiteral("org.example.") + QString::number(i),
                         QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')), QString(), true, false});
        store.setLockedApps(apps);
        LockedAppsModel model(store);
        SearchFilterModel filter({LockedAppsModel::NameRole});
        filter.setSourceModel(&model);
        int made = 0;
        auto* list = new CardList;
        list->setModel(&model, namedCards(made), {}, &filter);
        Window window(list);
        QTRY_VERIFY(list->isComplete());
        const auto shown = [list] {
            QStringList names;
            for (int row = 0; row < list->builtCount(); ++row)
                if (!list->cardAt(row)->isHidden())
                    names << static_cast<QLabel*>(list->cardAt(row))->text();
            return names;
        };
        QCOMPARE(made, 40);
        filter.setQuery(QStringLiteral("3"));
        QTRY_COMPARE(shown(), (QStringList{"App 03", "App 13", "App 23", "App 30", "App 31", "App 32", "App 33",
                                           "App 34", "App 35", "App 36", "App 37", "App 38", "App 39"}));
        filter.setQuery(QStringLiteral("app 1"));
        QTRY_COMPARE(shown().size(), 10);
        QCOMPARE(shown().first(), QStringLiteral("App 10"));
        store.addLockedApp({QStringLiteral("org.example.new"), QStringLiteral("App 1a"), QString()});
        QCOMPARE(made, 41);
        QTRY_COMPARE(shown().size(), 11);
        store.addLockedApp({QStringLiteral("org.example.other"), QStringLiteral("Other"), QString()});
        QTRY_COMPARE(shown().size(), 11);
        filter.setQuery(QString());
        QTRY_COMPARE(shown().size(), 42);
        QCOMPARE(shown().first(), QStringLiteral("App 00"));
        QCOMPARE(made, 42);
        for (int row = 0; row < list->builtCount(); ++row)
            QVERIFY(list->isShown(row));
    }

    void aSpinnerIsBusyWhileShown() {
        auto* spinner = new Spinner;
        QVERIFY(!spinner->isSpinning());
        Window window(spinner);
        QVERIFY(spinner->isSpinning());
        QCOMPARE(spinner->size(), QSize(Spinner::smallSize, Spinner::smallSize));
        QCOMPARE(accessible(spinner)->role(), QAccessible::ProgressBar);
        QVERIFY(accessible(spinner)->state().busy);
        spinner->hide();
        QVERIFY(!spinner->isSpinning());
    }

    void theEmptyStateShowsItsTexts() {
        auto* empty = new EmptyStateView(QStringLiteral("lock.shield"), QStringLiteral("No Locked Apps Yet"),
                                         QStringLiteral("Add any app to require Fingerprint before opening."));
        Window window(empty);
        auto text = [empty](const char* name) { return empty->findChild<QLabel*>(QLatin1String(name))->text(); };
        QCOMPARE(text("emptyStateTitle"), QStringLiteral("No Locked Apps Yet"));
        QCOMPARE(text("emptyStateText"), QStringLiteral("Add any app to require Fingerprint before opening."));
        QVERIFY(empty->findChild<QWidget*>(QStringLiteral("emptyStateSymbol")));
        QVERIFY(!empty->findChild<KitButton*>(QStringLiteral("emptyStateButton")));
        empty->setText(QStringLiteral("Add any app to require Login Password before opening."));
        QCOMPARE(text("emptyStateText"), QStringLiteral("Add any app to require Login Password before opening."));

        KitButton* add = empty->setAction(QStringLiteral("Add Application"));
        QCOMPARE(empty->setAction(QStringLiteral("Add Application")), add); // one button
        QCOMPARE(empty->findChild<KitButton*>(QStringLiteral("emptyStateButton")), add);
        QVERIFY(add->isVisible());
        QCOMPARE(accessible(add)->text(QAccessible::Name), QStringLiteral("Add Application"));
        QCOMPARE(empty->findChild<QLabel*>(QStringLiteral("emptyStateTitle"))->font().pointSizeF(), 17 * 0.75);
    }

    void theBannerRowFollowsTheStore() {
        VaultStore store;
        auto* banner = new StatusBannerRow(store);
        Window window(banner);
        QVERIFY(!banner->isVisible());
        store.setStatusBanner(QStringLiteral("Could not lock Taxes: close open files first."));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->findChild<QLabel*>(QStringLiteral("statusBannerText"))->text(),
                 QStringLiteral("Could not lock Taxes: close open files first."));
        auto* dismiss = banner->findChild<KitButton*>(QStringLiteral("statusBannerDismiss"));
        QCOMPARE(accessible(dismiss)->text(QAccessible::Name), QStringLiteral("Dismiss"));
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QVERIFY(!store.statusBanner());
        QVERIFY(!banner->isVisible());
    }

    void theSearchFieldClearsAndTakesNoDrops() {
        auto* search = new SearchField(QStringLiteral("Search locked apps..."));
        Window window(search);
        auto* edit = search->findChild<QLineEdit*>(QStringLiteral("searchFieldEdit"));
        auto* clear = search->findChild<KitButton*>(QStringLiteral("searchFieldClear"));
        QCOMPARE(edit->placeholderText(), QStringLiteral("Search locked apps..."));
        QCOMPARE(accessible(edit)->text(QAccessible::Name), QStringLiteral("Search locked apps..."));
        QVERIFY(!clear->isVisible());
        QSignalSpy changed(search, &SearchField::textChanged);
        QTest::keyClicks(edit, QStringLiteral(" "));
        QVERIFY(clear->isVisible()); // a space is text
        QCOMPARE(changed.size(), 1);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(search->text(), QString());
        QCOMPARE(changed.last().at(0).toString(), QString());
        QVERIFY(!clear->isVisible());
        QVERIFY(!search->acceptDrops());
        QVERIFY(!edit->acceptDrops());
    }

    void aCardListFollowsItsModelLazily() {
        VaultStore store;
        QList<LockedApp> apps;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'));
            apps.append({QStringLiteral("org.example.") + QString::number(i), name, QString(), true, false});
        }
        store.setLockedApps(apps);
        LockedAppsModel model(store);
        int made = 0;
        auto* list = new CardList;
        list->setModel(&model, namedCards(made), [](QWidget* card, const QModelIndex& index) {
            static_cast<QLabel*>(card)->setText(
                index.data(LockedAppsModel::NameRole).toString() +
                (index.data(LockedAppsModel::FakeCrashRole).toBool() ? QStringLiteral(" (decoy)") : QString()));
        });
        // Before the first paint only the first cards exist; the rest follow in batches after it.
        QCOMPARE(list->builtCount(), CardList::firstBatch);
        Window window(list);
        QTRY_VERIFY(list->isComplete());
        QCOMPARE(made, 60);
        auto cardText = [list](int row) { return static_cast<QLabel*>(list->cardAt(row))->text(); };

        // Each change reaches only its card; a change updates the card in place.
        store.toggleFakeCrash(model.record(5));
        QCOMPARE(cardText(5), QStringLiteral("App 05 (decoy)"));
        QCOMPARE(made, 60);
        store.addLockedApp({QStringLiteral("org.example.new"), QStringLiteral("App 10a"), QString()});
        QCOMPARE(made, 61);
        QCOMPARE(cardText(11), QStringLiteral("App 10a"));
        QCOMPARE(cardText(12), QStringLiteral("App 11"));
        store.removeLockedApp(model.record(0));
        QCOMPARE(list->builtCount(), 60);
        QCOMPARE(cardText(0), QStringLiteral("App 01"));
        store.setLockedApps({});
        QCOMPARE(list->builtCount(), 0);
    }

    void aTaskLosesNoErrorAndOutlivesItsWidget() {
        auto* owner = new QWidget;
        bool ownerGone = false;
        bool finished = false;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("a task of QWidget failed: .*the store said no")));
        startStoreTask(owner, [&ownerGone, &finished](QPointer<QWidget> widget) -> QCoro::Task<> {
            QTimer timer;
            timer.start(20);
            co_await timer;
            ownerGone = widget.isNull();
            finished = true;
            throw std::runtime_error("the store said no");
        });
        delete owner;
        QTRY_VERIFY(finished);
        QVERIFY(ownerGone);
        // An operation that throws before its first suspension is caught as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: at once")));
        auto* second = new QWidget;
        startStoreTask(second, []() -> QCoro::Task<> {
            throw std::runtime_error("at once");
            co_return;
        }());
        delete second;
    }
};

QK_TEST_MAIN(KitControlsTest)
#include "tst_kit_controls.moc"
