// The file lock screen as a user meets it in a real X session (tests/harness/x11-session.sh): a file dragged onto
// it from another X client through XDND, folders and files chosen in the file dialog by typing, "Reveal" reaching
// a file manager on the session bus (python3-dbusmock owning org.freedesktop.FileManager1) or, without one, the
// folder opening, and "Open" going through the desktop's opener (xdg-open with a private default application). The
// unlock's password dialog is answered through real PAM (tests/harness/pam-env.sh).
#include "records/Text.h"
#include "store/VaultStore.h"
#include "support/AuthTestSupport.h"
#include "support/ScreenDriver.h"
#include "support/ScreenTestSupport.h"
#include "support/SealingTestSupport.h"
#include "support/SessionBusTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/X11TestSupport.h"
#include "ui/screens/files/FileLockView.h"
#include "ui/style/FileOrFolderDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

using ScreenDriver::click;
using ScreenTest::named;

namespace {

const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");

// The pointer moved to `at` on the screen, then `buttonAction` ("mousedown", "mouseup") if any.
bool pointerTo(const QPoint& at, const QString& buttonAction = QString()) {
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    if (!buttonAction.isEmpty())
        arguments << buttonAction << QStringLiteral("1");
    return ScreenDriver::xdotool(arguments);
}

} // namespace

class FileLockX11Test : public QObject {
    Q_OBJECT

    QString m_opened; // what the desktop's opener was asked to open, one path a line
    QString m_files;

private Q_SLOTS:
    void initTestCase() {
        if (!X11Test::displayAvailable())
            QSKIP("needs the X11 session of tests/harness/x11-session.sh");
        if (AuthTestSupport::loginPassword().isEmpty())
            QSKIP("needs the PAM harness of tests/harness/pam-env.sh");
        if (!QFileInfo(QStringLiteral("/usr/bin/xdg-open")).isExecutable())
            QSKIP("needs xdg-open (xdg-utils)");
        // The desktop's opener (xdg-open, which QDesktopServices runs) with one default application for files and
        // folders: a script that writes down what it was given.
        const QString root = TestEnvironment::root();
        m_opened = root + QStringLiteral("/opened.log");
        const QString script = root + QStringLiteral("/record-open.sh");
        TestFiles::writeOrFail(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + m_opened.toUtf8() + "'\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString data = root + QStringLiteral("/opener-data");
        X11Test::writeDesktopEntry(data + QStringLiteral("/applications"), QStringLiteral("qk-record-open"),
                                   {"Name=Record Open", "Exec=" + script.toUtf8() + " %f", "NoDisplay=true"});
        TestFiles::writeOrFail(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                               "[Default Applications]\ntext/plain=qk-record-open.desktop\n"
                               "inode/directory=qk-record-open.desktop\n");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data + QStringLiteral(":/usr/share")));
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        // PAM is answered in this process only; the opener's helper processes would each set pam_wrapper up again
        // (and trip over other test runs doing the same).
        qunsetenv("LD_PRELOAD");
    }

    void init() {
        TestEnvironment::freshDataHome();
        m_files = TestEnvironment::root() + QStringLiteral("/files-") + QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(QDir().mkpath(m_files));
        QFile::remove(m_opened);
        AuthTestSupport::clearQueuedActions();
    }

    // Another program drags onto the screen: while over it the drop zone is targeted; a dropped file is sealed, a
    // dragged web address is refused.
    void draggedFromAnotherClient_data() {
        QTest::addColumn<bool>("local");
        QTest::newRow("a local file") << true;
        QTest::newRow("a web address") << false;
    }
    void draggedFromAnotherClient() {
        QFETCH(bool, local);
        const QString path = m_files + QStringLiteral("/dragged.txt");
        TestFiles::writeOrFail(path, "dragged over");
        VaultStore store;
        ScreenTest::ShownScreen<FileLockView> screen(store, true);
        QProcess source;
        const auto end = qScopeGuard([&source] {
            source.kill();
            source.waitForFinished(5000);
        });
        source.start(qEnvironmentVariable("QK_DRAG_SOURCE"),
                     {local ? QUrl::fromLocalFile(path).toString() : QStringLiteral("https://example.org/a.txt")});
        QVERIFY(source.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&source] { return source.canReadLine(); }, 10000));
        const QList<QByteArray> ready = source.readLine().trimmed().split(' ');
        QCOMPARE(ready.value(0), QByteArray("ready"));

        // From the source's window over the empty list area, in a few steps as a hand would.
        QVERIFY(pointerTo(QPoint(ready.value(1).toInt(), ready.value(2).toInt()), QStringLiteral("mousedown")));
        QWidget* empty = named(&screen.view, QStringLiteral("emptyState"));
        const QPoint target = empty->mapToGlobal(empty->rect().center());
        for (const int step : {30, 8, 0})
            QVERIFY(pointerTo(target + QPoint(step, step)));
        QTRY_COMPARE(screen.view.isDropTargeted(), local);
        QVERIFY(pointerTo(target, QStringLiteral("mouseup")));
        QVERIFY(QTest::qWaitFor([&source] { return source.canReadLine(); }, 10000));
        QCOMPARE(source.readLine().trimmed(), local ? QByteArray("dropped copy") : QByteArray("dropped none"));
        // The source may end its drag before the drop reaches this program (it does not wait long for the answer).
        QTRY_VERIFY(!screen.view.isDropTargeted());
        if (!local) {
            QVERIFY(store.protectedFiles().isEmpty());
            return;
        }
        QTRY_COMPARE(store.protectedFiles().size(), 1);
        QVERIFY2(!store.statusBanner(), qPrintable(store.statusBanner().value_or(QString())));
        QCOMPARE(store.protectedFiles().first().originalPath, path);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo(path + QStringLiteral(".qkeep")).isFile());
        QVERIFY(named(&screen.view, QStringLiteral("fileCard-") + uuidText(store.protectedFiles().first().id)));
    }

    // The file dialog: a path ending in "/" goes to that folder; names typed there choose a folder and a file
    // together, and "Lock with AES-256" seals both.
    void chosenInTheFileDialog() {
        QVERIFY(QDir().mkpath(m_files + QStringLiteral("/Album")));
        TestFiles::writeOrFail(m_files + QStringLiteral("/Album/photo.jpg"), "pixels");
        TestFiles::writeOrFail(m_files + QStringLiteral("/notes.txt"), "notes");
        VaultStore store;
        ScreenTest::ShownScreen<FileLockView> screen(store, true);
        QVERIFY(click(named(&screen.view, QStringLiteral("lockFileButton"))));
        FileOrFolderDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = screen.view.findChild<FileOrFolderDialog*>()) && dialog->isActiveWindow());
        QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("Lock with AES-256"));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QTRY_VERIFY(named<QLineEdit>(dialog, QStringLiteral("fileNameEdit"))->hasFocus());
        QVERIFY(ScreenDriver::type(m_files + QLatin1Char('/')));
        QVERIFY(ScreenDriver::key(QStringLiteral("Return")));
        QTRY_COMPARE(dialog->directory().absolutePath(), m_files);
        QVERIFY(dialog->isVisible());
        QVERIFY(ScreenDriver::type(QStringLiteral("\"Album\" \"notes.txt\"")));
        QTRY_VERIFY(dialog->acceptButton()->isEnabled());
        QVERIFY(click(dialog->acceptButton()));
        QTRY_COMPARE(store.protectedFiles().size(), 2);
        for (const ProtectedFileItem& item : store.protectedFiles()) {
            QCOMPARE(item.isDirectory, item.originalName == QLatin1String("Album"));
            QVERIFY(!QFileInfo::exists(item.originalPath));
            QVERIFY(QFileInfo(item.lockedPath).isFile());
        }
        QVERIFY(!screen.view.findChild<FileOrFolderDialog*>());
    }

    // Quietkeep's own data chosen in the file dialog is refused with the reason, and stays as it was.
    void quietkeepsDataChosenInTheFileDialogIsRefused() {
        VaultStore store;
        store.setIsGuardActive(true); // saved: the data folder exists
        const QString home = qEnvironmentVariable("XDG_DATA_HOME");
        const QStringList before = QDir(home + QStringLiteral("/Ombrelian")).entryList(QDir::AllEntries | QDir::Hidden);
        QVERIFY(before.contains(QStringLiteral("Quietkeep")));
        ScreenTest::ShownScreen<FileLockView> screen(store, true);
        QVERIFY(click(named(&screen.view, QStringLiteral("lockFileButton"))));
        FileOrFolderDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = screen.view.findChild<FileOrFolderDialog*>()) && dialog->isActiveWindow());
        QTRY_VERIFY(named<QLineEdit>(dialog, QStringLiteral("fileNameEdit"))->hasFocus());
        QVERIFY(ScreenDriver::type(home + QLatin1Char('/')));
        QVERIFY(ScreenDriver::key(QStringLiteral("Return")));
        QTRY_COMPARE(dialog->directory().absolutePath(), home);
        QVERIFY(ScreenDriver::type(QStringLiteral("\"Ombrelian\"")));
        QTRY_VERIFY(dialog->acceptButton()->isEnabled());
        QVERIFY(click(dialog->acceptButton()));
        const QString refused = QStringLiteral("Quietkeep keeps its keys in this folder, so it cannot be sealed.");
        QTRY_COMPARE(store.statusBanner().value_or(QString()), refused);
        QTRY_VERIFY(named(&screen.view, QStringLiteral("statusBanner"))->isVisible());
        QVERIFY(store.protectedFiles().isEmpty());
        QCOMPARE(QDir(home + QStringLiteral("/Ombrelian")).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Ombrelian.qkeep")));
    }

    // "Reveal" asks the file manager to show the container; without one the folder that holds it opens.
    void revealShowsTheContainer() {
        const QString path = m_files + QStringLiteral("/report.txt");
        TestFiles::writeOrFail(path, "report");
        VaultStore store;
        awaitTask(store.protectFileOrFolder(QUrl::fromLocalFile(path)));
        QCOMPARE(store.protectedFiles().size(), 1);
        const ProtectedFileItem item = store.protectedFiles().first();
        const QString log = TestEnvironment::root() + QStringLiteral("/file-manager.log");
        auto manager = SessionBusTest::BusService::mock(
            QStringLiteral("session"), fileManager,
            {fileManager, SessionBusTest::mainPathOf(fileManager), fileManager, QStringLiteral("-l"), log});
        QVERIFY(manager->waitUntilOwned());
        const QDBusMessage added = SessionBusTest::callOn(
            QStringLiteral("session"), fileManager, SessionBusTest::mainPathOf(fileManager),
            SessionBusTest::mockInterface, QStringLiteral("AddMethod"),
            {fileManager, QStringLiteral("ShowItems"), QStringLiteral("ass"), QString(), QString()});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);

        ScreenTest::ShownScreen<FileLockView> screen(store, true);
        QWidget* reveal =
            named(named(&screen.view, QStringLiteral("fileCard-") + uuidText(item.id)), QStringLiteral("revealButton"));
        QTRY_VERIFY(reveal && reveal->isVisible());
        QVERIFY(click(reveal));
        const QByteArray uri = QUrl::fromLocalFile(item.lockedPath).toEncoded();
        QTRY_VERIFY2(TestFiles::readFile(log).contains("ShowItems"), TestFiles::readFile(log).constData());
        QVERIFY2(TestFiles::readFile(log).contains(uri), TestFiles::readFile(log).constData());
        QVERIFY(!QFileInfo::exists(m_opened));

        manager->stop();
        QVERIFY(click(reveal));
        QTRY_COMPARE(TestFiles::readFile(m_opened), m_files.toUtf8() + '\n');
    }

    // Unlocked after the password, the item opens; "Open" opens it again and "Re-lock" seals it.
    void unlockOpenAndRelock() {
        const QString path = m_files + QStringLiteral("/letter.txt");
        TestFiles::writeOrFail(path, "dear reader");
        VaultStore store;
        awaitTask(store.protectFileOrFolder(QUrl::fromLocalFile(path)));
        const ProtectedFileItem item = store.protectedFiles().first();
        ScreenTest::ShownScreen<FileLockView> screen(store, true);
        QWidget* card = named(&screen.view, QStringLiteral("fileCard-") + uuidText(item.id));
        QWidget* unlock = named(card, QStringLiteral("unlockButton"));
        QTRY_VERIFY(unlock && unlock->isVisible());
        AuthTestSupport::answerNextPasswordDialog(AuthTestSupport::loginPassword());
        QVERIFY(click(unlock));
        QVERIFY(AuthTestSupport::waitForQueuedActions());
        QTRY_VERIFY(!store.protectedFiles().first().isLocked);
        QCOMPARE(TestFiles::readFile(path), QByteArray("dear reader"));
        QTRY_COMPARE(TestFiles::readFile(m_opened), path.toUtf8() + '\n');

        QWidget* open = named(card, QStringLiteral("openButton"));
        QTRY_VERIFY(open->isVisible());
        QVERIFY(click(open));
        QTRY_COMPARE(TestFiles::readFile(m_opened), path.toUtf8() + '\n' + path.toUtf8() + '\n');

        QVERIFY(click(named(card, QStringLiteral("relockButton"))));
        QTRY_VERIFY(store.protectedFiles().first().isLocked);
        QVERIFY(!QFileInfo::exists(path));
        QTRY_VERIFY(named(card, QStringLiteral("revealButton"))->isVisible());
    }
};

QK_TEST_MAIN(FileLockX11Test)
#include "tst_file_lock_x11.moc"
