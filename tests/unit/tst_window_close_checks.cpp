// Path standardization, the file-manager folder test and the open-files check with the real lsof against files that
// real processes hold open.

#include "guard/WindowCloseChecks.h"
#include "support/AwaitTask.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <memory>

using namespace std::chrono_literals;

namespace {
// A process named `name` (a copy of sleep) that holds `path` open as its standard input until it is stopped.
class Holder {
public:
    Holder(const QString& folder, const QString& name, const QString& path) {
        const QString program = folder + QLatin1Char('/') + name;
        if (!QFile::exists(program))
            QFile::copy(QStringLiteral("/bin/sleep"), program);
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("100")});
        m_process.setStandardInputFile(path);
        m_process.start();
    }
    ~Holder() { stop(); }
    bool waitForStarted() { return m_process.waitForStarted(5000); }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// A process that holds a path in its own way until it is stopped: as an open descriptor, as its working folder, as
// its program (a copy of sleep run from there, which also maps it), or only mapped (a library it was made to load,
// whose descriptor the loader closed).
class Holding {
public:
    enum class Way { descriptor, workingFolder, program, mapped };
    Holding(Way way, const QString& path, const QString& programs) {
        QString program = programs + QStringLiteral("/holder");
        if (way == Way::program)
            program = path;
        if (!QFile::exists(program))
            QFile::copy(QStringLiteral("/bin/sleep"), program);
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("100")});
        if (way == Way::descriptor)
            m_process.setStandardInputFile(path);
        if (way == Way::workingFolder)
            m_process.setWorkingDirectory(path);
        if (way == Way::mapped) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), path);
            m_process.setProcessEnvironment(environment);
        }
        m_process.start();
    }
    ~Holding() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitForStarted() { return m_process.waitForStarted(5000); }

private:
    QProcess m_process;
};

bool held(const QString& path, bool isDirectory) {
    return awaitTask(WindowCloseChecks::hasOpenFileHandles(path, isDirectory));
}
} // namespace

class WindowCloseChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void standardizedPath_data();
    void standardizedPath();
    void shownInFileManager_data();
    void shownInFileManager();

    void heldUntilTheHolderLetsGo();
    void holdersOnTheIgnoreListDoNotCount_data();
    void holdersOnTheIgnoreListDoNotCount();
    void listerThatHangsCountsAsHeld();
    void listerThatCannotStartCountsAsNotHeld();
    void onePassAnswersAsTheListerRuns();
    void listerRunsWhereProcHidesProcesses();

private:
    QTemporaryDir m_dir{TestEnvironment::root() + QStringLiteral("/checks-XXXXXX")};
    QString m_folder;
    QString m_file;
    QString m_programs;
};

void WindowCloseChecksTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (!QFile::exists(WindowCloseChecks::defaultLister().executable))
        QSKIP("lsof is not installed");
    m_programs = m_dir.filePath(QStringLiteral("programs"));
    m_folder = m_dir.filePath(QStringLiteral("opened folder"));
    QVERIFY(QDir().mkpath(m_programs));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/inner")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("untouched"))));
    m_file = m_folder + QStringLiteral("/inner/notes -v.txt");
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("notes");
}

void WindowCloseChecksTest::standardizedPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing slash") << "/home/ann/Folder/"
                                    << "/home/ann/Folder";
    QTest::newRow("dot") << "/home/ann/./Folder"
                         << "/home/ann/Folder";
    QTest::newRow("dot dot") << "/home/ann/Other/../Folder"
                             << "/home/ann/Folder";
    QTest::newRow("double slash") << "/home//ann/Folder"
                                  << "/home/ann/Folder";
    QTest::newRow("above the root") << "/../home/ann"
                                    << "/home/ann";
    QTest::newRow("the root") << "/"
                              << "/";
    QTest::newRow("the root's parent") << "/.."
                                       << "/";
    QTest::newRow("unchanged") << "/home/ann/Fö lder"
                               << "/home/ann/Fö lder";
    QTest::newRow("empty") << ""
                           << "";
}

void WindowCloseChecksTest::standardizedPath() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WindowCloseChecks::standardizedPath(path), expected);
}

void WindowCloseChecksTest::shownInFileManager_data() {
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("expected");
    QTest::newRow("the folder itself") << QStringList{"/srv/other", "/home/ann/Folder"} << true;
    QTest::newRow("a folder inside it") << QStringList{"/home/ann/Folder/inner/deeper"} << true;
    QTest::newRow("its parent") << QStringList{"/home/ann"} << false;
    QTest::newRow("a sibling sharing its name's start") << QStringList{"/home/ann/Folder 2"} << false;
    QTest::newRow("nothing shown") << QStringList{} << false;
}

void WindowCloseChecksTest::shownInFileManager() {
    QFETCH(QStringList, shown);
    QFETCH(bool, expected);
    const QSet<QString> paths(shown.begin(), shown.end());
    QCOMPARE(WindowCloseChecks::isShownInFileManager(QStringLiteral("/home/ann/Folder"), paths), expected);
}

void WindowCloseChecksTest::heldUntilTheHolderLetsGo() {
    QVERIFY(!held(m_file, false));
    QVERIFY(!held(m_folder, true));
    {
        Holder editor(m_programs, QStringLiteral("editor"), m_file);
        QVERIFY(editor.waitForStarted());
        QVERIFY(held(m_file, false));
        QVERIFY(held(m_folder, true));
        QVERIFY(held(m_folder + QStringLiteral("/inner"), true));
        QVERIFY(!held(m_dir.filePath(QStringLiteral("untouched")), true));
    }
    QVERIFY(!held(m_file, false));
    QVERIFY(!held(m_folder, true));
}

void WindowCloseChecksTest::holdersOnTheIgnoreListDoNotCount_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("counts");
    for (const char* ignored :
         {"tracker-miner-fs-3", "tracker-extract-3", "localsearch-3", "baloo_file_extractor", "gvfsd-metadata",
          "tumblerd", "ffmpegthumbnailer", "totem-video-thumbnailer", "gdk-pixbuf-thumbnailer", "nautilus", "quietkeep",
          "Quietkeep-Helper", "TRACKER-EXTRACT", "mdworker"})
        QTest::newRow(ignored) << QString::fromLatin1(ignored) << false;
    for (const char* counted : {"gedit", "libreoffice", "thunderbird", "vlc"})
        QTest::newRow(counted) << QString::fromLatin1(counted) << true;
}

void WindowCloseChecksTest::holdersOnTheIgnoreListDoNotCount() {
    QFETCH(QString, name);
    QFETCH(bool, counts);
    Holder holder(m_programs, name, m_file);
    QVERIFY(holder.waitForStarted());
    QCOMPARE(held(m_file, false), counts);
    QCOMPARE(held(m_folder, true), counts);
}

void WindowCloseChecksTest::listerThatHangsCountsAsHeld() {
    const QString lister = m_dir.filePath(QStringLiteral("hanging-lister"));
    QFile script(lister);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec /bin/sleep 30\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(awaitTask(WindowCloseChecks::hasOpenFileHandles(m_file, false, {lister, 300ms})));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void WindowCloseChecksTest::listerThatCannotStartCountsAsNotHeld() {
    Holder editor(m_programs, QStringLiteral("editor"), m_file);
    QVERIFY(editor.waitForStarted());
    const WindowCloseChecks::Lister missing{m_dir.filePath(QStringLiteral("no-such-lister")), 5s};
    QVERIFY(!awaitTask(WindowCloseChecks::hasOpenFileHandles(m_file, false, missing)));
}

// One pass over the process table gives, for every candidate at once, the answer of the lister's run for it: with
// files and folders held in every way a process can hold them, and in ways that do not count.
void WindowCloseChecksTest::onePassAnswersAsTheListerRuns() {
    QVERIFY(WindowCloseChecks::answersInOnePass());
    const QString root = m_dir.filePath(QStringLiteral("compare"));
    for (const char* folder : {"held file", "working", "program", "mapped", "linked/inner", "unheld", "outside", "gone",
                               "ignored", "symlink"})
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
    const auto file = [&root](const QString& name) {
        QFile created(root + QLatin1Char('/') + name);
        return created.open(QIODevice::WriteOnly) && created.write("content") == 7;
    };
    QVERIFY(file(QStringLiteral("held file/a.txt")) && file(QStringLiteral("held file/b.txt")));
    QVERIFY(file(QStringLiteral("unheld/c.txt")) && file(QStringLiteral("outside/target.txt")));
    QVERIFY(file(QStringLiteral("gone/deleted.txt")) && file(QStringLiteral("ignored/d.txt")));
    // A second name for a file inside "linked", and a link in "symlink" to a held file outside it.
    QVERIFY(::link(QFile::encodeName(root + QStringLiteral("/outside/target.txt")).constData(),
                   QFile::encodeName(root + QStringLiteral("/linked/inner/second-name.txt")).constData()) == 0);
    QVERIFY(QFile::link(root + QStringLiteral("/held file/a.txt"), root + QStringLiteral("/symlink/to-a.txt")));

    using Way = Holding::Way;
    Holding byDescriptor(Way::descriptor, root + QStringLiteral("/held file/a.txt"), m_programs);
    Holding byFolder(Way::workingFolder, root + QStringLiteral("/working"), m_programs);
    QFile::copy(QStringLiteral("/bin/sleep"), root + QStringLiteral("/program/tool"));
    Holding byProgram(Way::program, root + QStringLiteral("/program/tool"), m_programs);
    QVERIFY(
        QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), root + QStringLiteral("/mapped/lib.so")));
    Holding byMapping(Way::mapped, root + QStringLiteral("/mapped/lib.so"), m_programs);
    Holding bySecondName(Way::descriptor, root + QStringLiteral("/outside/target.txt"), m_programs);
    Holding deleted(Way::descriptor, root + QStringLiteral("/gone/deleted.txt"), m_programs);
    Holder ignored(m_programs, QStringLiteral("tracker-miner-fs-3"), root + QStringLiteral("/ignored/d.txt"));
    for (Holding* holding : {&byDescriptor, &byFolder, &byProgram, &byMapping, &bySecondName, &deleted})
        QVERIFY(holding->waitForStarted());
    QVERIFY(ignored.waitForStarted());
    QVERIFY(QFile::remove(root + QStringLiteral("/gone/deleted.txt")));

    const QList<std::pair<QString, bool>> candidates{
        {root, true},
        {root + QStringLiteral("/held file"), true},
        {root + QStringLiteral("/held file/a.txt"), false},
        {root + QStringLiteral("/held file/b.txt"), false},
        {root + QStringLiteral("/working"), true},
        {root + QStringLiteral("/program"), true},
        {root + QStringLiteral("/program/tool"), false},
        {root + QStringLiteral("/mapped"), true},
        {root + QStringLiteral("/mapped/lib.so"), false},
        {root + QStringLiteral("/linked"), true},
        {root + QStringLiteral("/outside/target.txt"), false},
        {root + QStringLiteral("/unheld"), true},
        {root + QStringLiteral("/unheld/c.txt"), false},
        {root + QStringLiteral("/gone"), true},
        {root + QStringLiteral("/ignored"), true},
        {root + QStringLiteral("/symlink"), true},
        {root + QStringLiteral("/missing"), true},
    };
    QList<WindowCloseChecks::Candidate> asked;
    QList<bool> listerAnswers;
    for (const auto& [path, isDirectory] : candidates) {
        asked.append({path, isDirectory});
        listerAnswers << held(path, isDirectory);
    }
    const QList<bool> expected{true, true, true,  false, true,  true,  true,  true, true,
                               true, true, false, false, false, false, false, false};
    QCOMPARE(listerAnswers, expected);
    QCOMPARE(awaitTask(WindowCloseChecks::heldOpen(asked)), listerAnswers);
}

// Where /proc hides processes (mounted with hidepid), the lister runs for each candidate instead.
void WindowCloseChecksTest::listerRunsWhereProcHidesProcesses() {
    if (WindowCloseChecks::answersInOnePass())
        QSKIP("needs a /proc that hides processes (the test tst_window_close_checks_hidepid mounts one)");
    const QString marker = m_dir.filePath(QStringLiteral("lister-runs"));
    const QString lister = m_dir.filePath(QStringLiteral("recording-lister"));
    QFile script(lister);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho run >> '" + QFile::encodeName(marker) + "'\nexec /usr/bin/lsof \"$@\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Holder editor(m_programs, QStringLiteral("editor"), m_file);
    QVERIFY(editor.waitForStarted());
    const QList<WindowCloseChecks::Candidate> candidates{
        {m_file, false}, {m_folder, true}, {m_dir.filePath(QStringLiteral("untouched")), true}};
    QCOMPARE(awaitTask(WindowCloseChecks::heldOpen(candidates, {lister, 20s})), (QList<bool>{true, true, false}));
    QCOMPARE(TestFiles::readFile(marker), QByteArray("run\nrun\nrun\n"));
}

QK_TEST_MAIN(WindowCloseChecksTest)
#include "tst_window_close_checks.moc"
