// The command line `quietkeep [--lock] [PATH…]`, `--help`, `--version`, and which paths a plain start skips.
#include "app/CommandLine.h"
#include "support/TestMain.h"

using Action = CommandLine::Action;

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QStringList>("paths"); // as handed to the running instance
        QTest::newRow("nothing") << QStringList{} << Action::run << false << QStringList{};
        QTest::newRow("relative and absolute")
            << QStringList{"a.qkeep", "../other/./b.QKEEP", "/srv//c.qkeep"} << Action::run << false
            << QStringList{"/home/u/work/a.qkeep", "/home/u/other/b.QKEEP", "/srv/c.qkeep"};
        QTest::newRow("lock, option after a path")
            << QStringList{"notes.txt", "--lock", "Photos/"} << Action::run << true
            << QStringList{"/home/u/work/notes.txt", "/home/u/work/Photos"};
        QTest::newRow("a name that looks like an option")
            << QStringList{"--", "--lock"} << Action::run << false << QStringList{"/home/u/work/--lock"};
        QTest::newRow("help") << QStringList{"--help"} << Action::help << false << QStringList{};
        QTest::newRow("version") << QStringList{"-v"} << Action::version << false << QStringList{};
        QTest::newRow("unknown option") << QStringList{"--seal", "a"} << Action::usageError << false << QStringList{};
        QTest::newRow("empty path") << QStringList{"--lock", ""} << Action::usageError << true << QStringList{};
        QTest::newRow("lock without a path") << QStringList{"--lock"} << Action::usageError << true << QStringList{};
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(bool, lock);
        QFETCH(QStringList, paths);
        const CommandLine line = CommandLine::parse(arguments, QStringLiteral("/home/u/work"));
        QCOMPARE(line.action, action);
        if (action == Action::run) {
            QCOMPARE(line.request.lock, lock);
            QCOMPARE(line.request.paths, paths);
        }
        if (action == Action::help || action == Action::usageError)
            QVERIFY2(line.text.contains(QStringLiteral("Usage: quietkeep [options] [PATH...]")), qPrintable(line.text));
        if (action == Action::version)
            QVERIFY(line.text.startsWith(QStringLiteral("quietkeep ")));
    }

    void plainStartSkipsAllButContainers() {
        const QStringList paths{"/d/a.qkeep", "/d/B.QKEEP", "/d/notes.txt", "/d/a.qkeep.txt", "/d/folder.qkeep"};
        const QStringList skipped = skippedPathLines({false, paths});
        QCOMPARE(skipped.size(), 2);
        QVERIFY(skipped.at(0).contains(QStringLiteral("/d/notes.txt")));
        QVERIFY(skipped.at(1).contains(QStringLiteral("/d/a.qkeep.txt")));
        QVERIFY(skippedPathLines({true, paths}).isEmpty()); // --lock seals what is not a container
    }
};

QK_TEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
