// The file lock screen over a real store on a private data folder, offscreen: what each state shows, found by
// object name, drops of real files and folders (sealed for real), and the card actions that need no password.
// The password dialog's cancel stands for a refused unlock; the accepted paths run in tst_file_lock_x11.
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ScreenTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "ui/models/ProtectedFilesModel.h"
#include "ui/screens/files/FileLockView.h"
#include "ui/style/CardList.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SearchField.h"
#include "ui/style/StatusBannerRow.h"
#include "ui/style/SymbolView.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>

using ScreenTest::named;
using ScreenTest::shows;

namespace {

const QString cardPrefix = QStringLiteral("fileCard-");

ProtectedFileItem record(const QString& name, const QString& folder, bool isDirectory = false, bool isLocked = true) {
    const QString original = folder + QLatin1Char('/') + name;
    return {QUuid::createUuid(), name,     original,       original + QStringLiteral(".qkeep"),
            isDirectory,         isLocked, Timestamp{1000}};
}

QWidget* cardOf(const FileLockView& view, const QUuid& id) {
    return named(&view, cardPrefix + uuidText(id));
}

QStringList shownNames(const FileLockView& view) {
    QStringList names;
    const auto* list = named<CardList>(&view, QStringLiteral("fileCards"));
    for (int row = 0; row < list->builtCount(); ++row)
        if (!list->cardAt(row)->isHidden())
            names << named<QLabel>(list->cardAt(row), QStringLiteral("nameLabel"))->text();
    return names;
}

QString labelText(const QWidget* parent, const QString& name) {
    const auto* label = named<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

QStringList shownButtons(const QWidget* card) {
    QStringList names;
    for (const char* name : {"spinner", "revealButton", "unlockButton", "openButton", "relockButton", "removeButton"})
        if (shows(named(card, QString::fromLatin1(name))))
            names << QString::fromLatin1(name);
    return names;
}

void click(QWidget* widget) {
    QVERIFY(widget);
    QTRY_VERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// A drag carrying `urls` entering `target` (a child of the screen, or the screen), then dropped or left there. As
// on screen, a drop or leave goes to the widget that accepted the drag's entry.
struct Drag {
    QMimeData data;
    QWidget* target;
    Drag(QWidget* widget, const QList<QUrl>& urls) : target(widget) { data.setUrls(urls); }
    bool enter() {
        QDragEnterEvent event(target->rect().center(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    bool move() {
        QDragMoveEvent event(target->rect().center(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(target->window(), &event);
    }
    Qt::DropAction drop() {
        QDropEvent event(QPointF(target->rect().center()), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
};

} // namespace

class FileLockViewTest : public QObject {
    Q_OBJECT

    QString m_files; // this case's real files

private Q_SLOTS:
    void init() {
        TestEnvironment::freshDataHome();
        m_files = TestEnvironment::root() + QStringLiteral("/files-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(m_files);
        AuthTestSupport::clearQueuedActions();
    }

    void emptyScreenStillSeals() {
        VaultStore store;
        ScreenTest::ShownScreen<FileLockView> screen(store);
        QCOMPARE(
            labelText(&screen.view, QStringLiteral("screenSubtitle")),
            QStringLiteral("Encrypts files/folders in-place as .qkeep. Double-click in the file manager to unlock."));
        const auto* empty = named<EmptyStateView>(&screen.view, QStringLiteral("emptyState"));
        QVERIFY(shows(empty));
        QCOMPARE(empty->title(), QStringLiteral("No Locked Files Yet"));
        QCOMPARE(empty->text(), QStringLiteral("Drop any file or folder above, or right-click in the file manager → "
                                               "Lock with Quietkeep."));
        QVERIFY(!empty->action());
        QVERIFY(!shows(named(&screen.view, QStringLiteral("searchField"))));
        QVERIFY(!shows(named(&screen.view, QStringLiteral("statusBanner"))));
        QVERIFY(!named(&screen.view, QStringLiteral("relockAllButton"))->isEnabled());
        QCOMPARE(labelText(&screen.view, QStringLiteral("dropZoneText")),
                 QStringLiteral("Drag & drop any file or folder here to seal as .qkeep — or click to browse"));

        const QString path = m_files + QStringLiteral("/notes.txt");
        TestFiles::writeOrFail(path, "plain");
        Drag drag(named(&screen.view, QStringLiteral("emptyState")), {QUrl::fromLocalFile(path)});
        QVERIFY(drag.enter());
        QCOMPARE(drag.drop(), Qt::CopyAction);
        QTRY_COMPARE(store.protectedFiles().size(), 1);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".qkeep")));
        QVERIFY(!shows(empty));
        QVERIFY(shows(named(&screen.view, QStringLiteral("searchField"))));
        QCOMPARE(shownNames(screen.view), QStringList{QStringLiteral("notes.txt")});
    }

    void searchFiltersByNameThenPath_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty shows all") << "" << QStringList{"Report.pdf", "Photos", "tax 2023.xlsx"};
        QTest::newRow("name, other case") << "REPORT" << QStringList{"Report.pdf"};
        QTest::newRow("folder path only") << "/work/" << QStringList{"Report.pdf", "tax 2023.xlsx"};
        QTest::newRow("a space is not empty") << " " << QStringList{"tax 2023.xlsx"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void searchFiltersByNameThenPath() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        VaultStore store;
        store.setProtectedFiles({record(QStringLiteral("Report.pdf"), QStringLiteral("/home/me/work")),
                                 record(QStringLiteral("Photos"), QStringLiteral("/home/me/pictures"), true),
                                 record(QStringLiteral("tax 2023.xlsx"), QStringLiteral("/home/me/work"))});
        ScreenTest::ShownScreen<FileLockView> screen(store);
        named<SearchField>(&screen.view, QStringLiteral("searchField"))->setText(query);
        QCOMPARE(shownNames(screen.view), names);
        QVERIFY(!shows(named(&screen.view, QStringLiteral("emptyState"))));
    }

    void cardShowsKindStateAndActions_data() {
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<bool>("isLocked");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("buttons");
        const QString sealed = QStringLiteral("Locked • AES-256-GCM (.qkeep)");
        const QString open = QStringLiteral("Unlocked in file manager");
        QTest::newRow("sealed file") << false << true << false << "lock.doc.fill" << sealed
                                     << QStringList{"revealButton", "unlockButton", "removeButton"};
        QTest::newRow("sealed folder") << true << true << false << "folder.fill.badge.minus" << sealed
                                       << QStringList{"revealButton", "unlockButton", "removeButton"};
        QTest::newRow("open file") << false << false << false << "doc.fill" << open
                                   << QStringList{"openButton", "relockButton", "removeButton"};
        QTest::newRow("open folder") << true << false << false << "folder.fill" << open
                                     << QStringList{"openButton", "relockButton", "removeButton"};
        QTest::newRow("busy") << false << true << true << "lock.doc.fill" << sealed
                              << QStringList{"spinner", "removeButton"};
    }
    void cardShowsKindStateAndActions() {
        QFETCH(bool, isDirectory);
        QFETCH(bool, isLocked);
        QFETCH(bool, busy);
        QFETCH(QString, symbol);
        QFETCH(QString, state);
        QFETCH(QStringList, buttons);
        VaultStore store;
        const ProtectedFileItem item =
            record(QStringLiteral("report.pdf"), QStringLiteral("/home/me/Documents"), isDirectory, isLocked);
        store.setProtectedFiles({item});
        ScreenTest::ShownScreen<FileLockView> screen(store);
        QWidget* card = cardOf(screen.view, item.id);
        QVERIFY(card);
        if (busy)
            store.setBusyFileIDs({item.id});
        QCOMPARE(cardOf(screen.view, item.id), card);
        QCOMPARE(named<SymbolView>(card, QStringLiteral("fileIcon"))->symbol(), symbol);
        QCOMPARE(labelText(card, QStringLiteral("nameLabel")), QStringLiteral("report.pdf"));
        QCOMPARE(labelText(card, QStringLiteral("stateLabel")), state);
        QCOMPARE(named<QLabel>(card, QStringLiteral("stateLabel"))->palette().color(QPalette::WindowText),
                 isLocked ? OmbrelBrand::accentSoft() : OmbrelBrand::success());
        QCOMPARE(labelText(card, QStringLiteral("locationLabel")), QStringLiteral("• /home/me/Documents"));
        QCOMPARE(shownButtons(card), buttons);
        QCOMPARE(named<KitButton>(card, QStringLiteral("removeButton"))->toolTip(),
                 QStringLiteral("Unlock & stop protecting this item"));
    }

    // Every control a user can reach is in the accessibility tree under the text it shows, or its help text.
    void everyControlIsNamed() {
        VaultStore store;
        store.setProtectedFiles(
            {record(QStringLiteral("a.txt"), m_files), record(QStringLiteral("b.txt"), m_files, false, false)});
        store.setStatusBanner(QStringLiteral("Item is already locked."));
        ScreenTest::ShownScreen<FileLockView> screen(store);
        QMultiMap<QString, QString> names;
        for (QWidget* control : ScreenTest::reachableControls(&screen.view))
            names.insert(control->objectName(), ScreenTest::accessibleName(control));
        const QString remove = QStringLiteral("Unlock & stop protecting this item");
        QCOMPARE(names, (QMultiMap<QString, QString>{
                            {"relockAllButton", "Re-lock All"},
                            {"lockFileButton", "Lock File / Folder"},
                            {"statusBannerDismiss", "Dismiss"},
                            {"dropZone", "Drag & drop any file or folder here to seal as .qkeep — or click to browse"},
                            {"searchFieldEdit", "Search locked files & folders..."},
                            {"revealButton", "Reveal"},
                            {"unlockButton", "Unlock"},
                            {"openButton", "Open"},
                            {"relockButton", "Re-lock"},
                            {"removeButton", remove},
                            {"removeButton", remove},
                        }));
    }

    void relockAllNeedsAnOpenItem() {
        VaultStore store;
        const ProtectedFileItem sealed = record(QStringLiteral("a.txt"), m_files);
        store.setProtectedFiles({sealed});
        ScreenTest::ShownScreen<FileLockView> screen(store);
        QWidget* relockAll = named(&screen.view, QStringLiteral("relockAllButton"));
        QVERIFY(!relockAll->isEnabled());
        ProtectedFileItem open = record(QStringLiteral("b.txt"), m_files, false, false);
        store.setProtectedFiles({sealed, open});
        QVERIFY(relockAll->isEnabled());

        // It seals the open item again; the item is gone meanwhile, so the banner tells why.
        click(relockAll);
        QTRY_VERIFY(store.statusBanner().has_value());
        QCOMPARE(*store.statusBanner(), QStringLiteral("Item not found at ") + open.originalPath);
        QVERIFY(shows(named(&screen.view, QStringLiteral("statusBanner"))));
        QCOMPARE(labelText(&screen.view, QStringLiteral("statusBannerText")), *store.statusBanner());
        click(named(&screen.view, QStringLiteral("statusBannerDismiss")));
        QVERIFY(!store.statusBanner());
        QVERIFY(!shows(named(&screen.view, QStringLiteral("statusBanner"))));
    }

    // Anything carrying local files over any part of the screen targets it; other URLs are refused.
    void dropsSealLocalItemsOnly_data() {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QStringList>("local");  // created below this case's folder: "name" a file, "name/" a folder
        QTest::addColumn<QStringList>("remote"); // other URLs in the same drag
        QTest::addColumn<QStringList>("sealed"); // names sealed afterwards (one task each: in no fixed order)
        QTest::newRow("two files over the list")
            << "fileCards" << QStringList{"a.txt", "b.txt"} << QStringList{} << QStringList{"a.txt", "b.txt"};
        QTest::newRow("a folder over the header")
            << "screenTitle" << QStringList{"Album/"} << QStringList{} << QStringList{"Album"};
        QTest::newRow("web and remote URLs")
            << "dropZone" << QStringList{} << QStringList{"https://example.org/a.txt", "file://server/share/a.txt"}
            << QStringList{};
        QTest::newRow("mixed: the local one") << "searchField" << QStringList{"c.txt"}
                                              << QStringList{"https://example.org/a.txt"} << QStringList{"c.txt"};
    }
    void dropsSealLocalItemsOnly() {
        QFETCH(QString, over);
        QFETCH(QStringList, local);
        QFETCH(QStringList, remote);
        QFETCH(QStringList, sealed);
        VaultStore store;
        store.setProtectedFiles({record(QStringLiteral("existing.txt"), m_files)});
        ScreenTest::ShownScreen<FileLockView> screen(store);
        QList<QUrl> urls;
        for (const QString& name : local) {
            const QString path = m_files + QLatin1Char('/') + name;
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path));
                TestFiles::writeOrFail(path + QStringLiteral("inside.txt"), "inside");
            } else {
                TestFiles::writeOrFail(path, name.toUtf8());
            }
            urls << QUrl::fromLocalFile(QDir::cleanPath(path));
        }
        for (const QString& url : remote)
            urls << QUrl(url);
        QWidget* target = named(&screen.view, over);
        QVERIFY(target);
        Drag drag(target, urls);
        const bool wanted = !local.isEmpty();
        QCOMPARE(drag.enter(), wanted);
        QCOMPARE(drag.move(), wanted); // a refused drag stays refused as it moves
        QCOMPARE(screen.view.isDropTargeted(), wanted);
        QCOMPARE(labelText(&screen.view, QStringLiteral("dropZoneText")),
                 wanted ? QStringLiteral("Release to seal with AES-256-GCM")
                        : QStringLiteral("Drag & drop any file or folder here to seal as .qkeep — or click to browse"));
        QCOMPARE(drag.drop(), wanted ? Qt::CopyAction : Qt::IgnoreAction);
        QVERIFY(!screen.view.isDropTargeted());
        QTRY_COMPARE(store.protectedFiles().size(), 1 + sealed.size());
        QStringList names;
        for (qsizetype i = 0; i < sealed.size(); ++i) {
            const ProtectedFileItem& item = store.protectedFiles().at(i);
            names << item.originalName;
            QCOMPARE(item.isDirectory, item.originalName == QLatin1String("Album"));
            QVERIFY(!QFileInfo::exists(item.originalPath));
            QVERIFY(QFileInfo(item.lockedPath).isFile());
        }
        names.sort();
        QCOMPARE(names, sealed);
        QVERIFY(!store.statusBanner());
    }

    // A drop of the folder that holds Quietkeep's data seals nothing and says why on the screen.
    void droppedQuietkeepDataIsRefused() {
        VaultStore store;
        const QString home = qEnvironmentVariable("XDG_DATA_HOME");
        TestFiles::writeOrFail(home + QStringLiteral("/notes.txt"), "notes");
        const QStringList before = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ScreenTest::ShownScreen<FileLockView> screen(store);
        Drag drag(&screen.view, {QUrl::fromLocalFile(home)});
        QVERIFY(drag.enter());
        QCOMPARE(drag.drop(), Qt::CopyAction);
        const QString refused = QStringLiteral("Quietkeep keeps its keys in this folder, so it cannot be sealed.");
        QTRY_COMPARE(store.statusBanner().value_or(QString()), refused);
        QTRY_VERIFY(shows(named(&screen.view, QStringLiteral("statusBanner"))));
        QCOMPARE(labelText(&screen.view, QStringLiteral("statusBannerText")), refused);
        QVERIFY(store.protectedFiles().isEmpty());
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!QFileInfo::exists(home + QStringLiteral(".qkeep")));
    }

    void dragLeavingRestoresTheDropZone() {
        VaultStore store;
        ScreenTest::ShownScreen<FileLockView> screen(store);
        Drag drag(&screen.view, {QUrl::fromLocalFile(m_files)});
        QVERIFY(drag.enter());
        QVERIFY(screen.view.isDropTargeted());
        drag.leave();
        QVERIFY(!screen.view.isDropTargeted());
        QCOMPARE(labelText(&screen.view, QStringLiteral("dropZoneText")),
                 QStringLiteral("Drag & drop any file or folder here to seal as .qkeep — or click to browse"));
    }

    // A dropped container is opened, whatever the case of its extension; an unknown one says so.
    void droppedContainerIsOpened() {
        VaultStore store;
        ScreenTest::ShownScreen<FileLockView> screen(store);
        const QString path = m_files + QStringLiteral("/Budget.xlsx.QKEEP");
        TestFiles::writeOrFail(path, "not a container");
        Drag drag(&screen.view, {QUrl::fromLocalFile(path)});
        QVERIFY(drag.enter());
        drag.drop();
        QTRY_VERIFY(store.statusBanner().has_value());
        QCOMPARE(*store.statusBanner(), QStringLiteral("Unknown .qkeep file: Budget.xlsx.QKEEP."));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(store.protectedFiles().isEmpty());
    }

    // Unlock shows the spinner while it waits; a cancelled password leaves the item sealed, with the banner.
    void cancelledUnlockLeavesTheItemSealed_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("unlock") << "unlockButton";
        QTest::newRow("remove") << "removeButton";
    }
    void cancelledUnlockLeavesTheItemSealed() {
        QFETCH(QString, button);
        VaultStore store;
        const QString path = m_files + QStringLiteral("/diary.txt");
        TestFiles::writeOrFail(path, "dear diary");
        ScreenTest::ShownScreen<FileLockView> screen(store);
        Drag drag(&screen.view, {QUrl::fromLocalFile(path)});
        QVERIFY(drag.enter());
        drag.drop();
        QTRY_COMPARE(store.protectedFiles().size(), 1);
        const ProtectedFileItem item = store.protectedFiles().first();
        QWidget* card = cardOf(screen.view, item.id);
        click(named(card, button));
        QTRY_VERIFY(AuthTestSupport::visibleAuthWindow());
        QCOMPARE(shownButtons(card), (QStringList{"spinner", "removeButton"}));
        AuthTestSupport::cancelNextAuthDialog();
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QCOMPARE(AuthTestSupport::lastReasonShown(), QStringLiteral("Unlock diary.txt"));
        QTRY_COMPARE(store.statusBanner().value_or(QString()), QStringLiteral("Authentication cancelled."));
        QCOMPARE(store.protectedFiles(), QList<ProtectedFileItem>{item});
        QCOMPARE(cardOf(screen.view, item.id), card);
        QCOMPARE(shownButtons(card), (QStringList{"revealButton", "unlockButton", "removeButton"}));
        QVERIFY(QFileInfo::exists(item.lockedPath));
    }

    // Removing an open item forgets it without a prompt; the plain item stays.
    void removingAnOpenItemKeepsThePlainItem() {
        VaultStore store;
        const ProtectedFileItem open = record(QStringLiteral("kept.txt"), m_files, false, false);
        TestFiles::writeOrFail(open.originalPath, "kept");
        store.setProtectedFiles({open});
        ScreenTest::ShownScreen<FileLockView> screen(store);
        click(named(cardOf(screen.view, open.id), QStringLiteral("removeButton")));
        QTRY_VERIFY(store.protectedFiles().isEmpty());
        QVERIFY(!cardOf(screen.view, open.id));
        QVERIFY(shows(named(&screen.view, QStringLiteral("emptyState"))));
        QCOMPARE(TestFiles::readFile(open.originalPath), QByteArray("kept"));
        QVERIFY(!AuthTestSupport::visibleAuthWindow());
    }
};

QK_TEST_MAIN(FileLockViewTest)
#include "tst_file_lock_view.moc"
