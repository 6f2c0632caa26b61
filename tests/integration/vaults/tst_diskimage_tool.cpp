// quietkeep-diskimage against real gocryptfs volumes in the test's private runtime folder.
#include "support/VaultTestSupport.h"
#include "vaults/FolderVaultService.h"
#include "vaults/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using VaultTest::readFile;
using VaultTest::runTool;
using VaultTest::ToolRun;
using VaultTest::writeFile;

namespace {

const QByteArray passphrase = "  correct horse battery staple ";

QString volumesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/Quietkeep/Volumes");
}

ToolRun create(const QString& bundle, const QString& volumeName, const QByteArray& secret = passphrase) {
    return runTool({"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-encryption", "AES-256",
                    "-stdinpass", "-volname", volumeName, bundle},
                   secret + '\n');
}

ToolRun attach(const QString& bundle, const QByteArray& secret = passphrase) {
    return runTool({"attach", "-stdinpass", "-plist", bundle}, secret + '\n');
}

QString mountPointOf(const ToolRun& run) {
    return FolderVaultService::detail::parseMountPoint(run.standardOutput).value_or(QString());
}

QHash<QString, QString> info() {
    return FolderVaultService::detail::parseMountTable(runTool({"info", "-plist"}).standardOutput);
}

QString oneLine(const ToolRun& run) {
    return QString::fromUtf8(run.standardError).trimmed();
}

} // namespace

class DiskImageToolTest : public QObject {
    Q_OBJECT
    QString m_folder; // bundles of the current case

private Q_SLOTS:
    void init() {
        m_folder = TestEnvironment::root() + QStringLiteral("/bundles-") + QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(QDir().mkpath(m_folder));
    }
    void cleanup() { VaultTest::unmountVolumesBelow(TestEnvironment::root()); }

    // The whole life of a volume; the bundle path holds a comma and a space, which gocryptfs shows altered.
    void createMountWriteEjectRemountRead() {
        const QString bundle = m_folder + QStringLiteral("/Tax, May.sparsebundle");
        const ToolRun created = create(bundle, QStringLiteral("Tax/May"));
        QCOMPARE(created.exitCode, 0);
        QVERIFY(QFileInfo::exists(bundle + QStringLiteral("/data/gocryptfs.conf")));

        const ToolRun attached = attach(bundle);
        QCOMPARE(attached.exitCode, 0);
        const QString mountPoint = mountPointOf(attached);
        QCOMPARE(mountPoint, QFileInfo(volumesFolder()).canonicalFilePath() + QStringLiteral("/Tax-May"));
        QCOMPARE(PropertyList::text(PropertyList::parse(attached.standardOutput).get(), "image-path"), bundle);
        struct stat folder {};
        QCOMPARE(::stat(QFile::encodeName(volumesFolder()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QVERIFY(writeFile(mountPoint + QStringLiteral("/notes.txt"), "kept inside"));
        QCOMPARE(info().value(bundle), mountPoint);

        // Attaching what is attached answers with where it is.
        QCOMPARE(mountPointOf(attach(bundle)), mountPoint);

        QCOMPARE(runTool({"detach", mountPoint}).exitCode, 0);
        QVERIFY(!info().contains(bundle));
        QVERIFY2(!QFileInfo::exists(mountPoint), "the empty mount folder is removed");

        const QString again = mountPointOf(attach(bundle));
        QCOMPARE(again, mountPoint);
        QCOMPARE(readFile(again + QStringLiteral("/notes.txt")), QByteArray("kept inside"));
        QCOMPARE(runTool({"detach", again}).exitCode, 0);
    }

    void cipherFolderHoldsNoPlaintext() {
        const QString bundle = m_folder + QStringLiteral("/Plain.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Plain")).exitCode, 0);
        const QString mountPoint = mountPointOf(attach(bundle));
        QVERIFY(!mountPoint.isEmpty());
        const QByteArray marker = "quarterly-figures-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        QVERIFY(QDir().mkdir(mountPoint + QStringLiteral("/private-folder")));
        QVERIFY(writeFile(mountPoint + QStringLiteral("/private-folder/") + QString::fromLatin1(marker) + ".txt",
                          marker + marker));
        QCOMPARE(runTool({"detach", mountPoint}).exitCode, 0);

        const VaultTest::TreeContent content = VaultTest::readTree(bundle);
        QVERIFY(content.names.size() >= 4);
        for (const QString& name : content.names) {
            QVERIFY2(!name.contains(QLatin1String("private")) && !name.contains(QLatin1String("quarterly")),
                     qPrintable(name));
        }
        QVERIFY(!content.bytes.contains(marker));
        QVERIFY(!content.bytes.contains(passphrase.trimmed()));
    }

    void wrongPassphraseFailsAndLeavesNothing() {
        const QString bundle = m_folder + QStringLiteral("/Locked.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Locked")).exitCode, 0);
        const ToolRun run = attach(bundle, passphrase.trimmed()); // the spaces belong to the passphrase
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(oneLine(run), QStringLiteral("attach failed: incorrect passphrase"));
        QVERIFY(run.standardOutput.isEmpty());
        QVERIFY(!info().contains(bundle));
        QVERIFY(!QFileInfo::exists(volumesFolder() + QStringLiteral("/Locked")));
    }

    // A taken name, a folder of someone else's and a name with "/" each get a free variant.
    void mountFoldersAreFreeVariants() {
        QVERIFY(QDir().mkpath(volumesFolder() + QStringLiteral("/Shared")));
        QVERIFY(writeFile(volumesFolder() + QStringLiteral("/Shared/other.txt"), "not ours"));
        const QString first = m_folder + QStringLiteral("/First.sparsebundle");
        const QString second = m_folder + QStringLiteral("/Second.sparsebundle");
        QCOMPARE(create(first, QStringLiteral("Shared")).exitCode, 0);
        QCOMPARE(create(second, QStringLiteral("Shared")).exitCode, 0);
        const QString base = QFileInfo(volumesFolder()).canonicalFilePath();
        const QString firstMount = mountPointOf(attach(first));
        const QString secondMount = mountPointOf(attach(second));
        QCOMPARE(firstMount, base + QStringLiteral("/Shared 1"));
        QCOMPARE(secondMount, base + QStringLiteral("/Shared 2"));
        QCOMPARE(readFile(base + QStringLiteral("/Shared/other.txt")), QByteArray("not ours"));
        QCOMPARE(runTool({"detach", firstMount}).exitCode, 0);
        QCOMPARE(runTool({"detach", secondMount}).exitCode, 0);
        QVERIFY(QFileInfo::exists(base + QStringLiteral("/Shared/other.txt")));
    }

    void forcedDetachWhileAFileIsOpen() {
        const QString bundle = m_folder + QStringLiteral("/Busy.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Busy")).exitCode, 0);
        const QString mountPoint = mountPointOf(attach(bundle));
        QFile held(mountPoint + QStringLiteral("/open.txt"));
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(held.write("held") == 4 && held.flush());

        const ToolRun plain = runTool({"detach", mountPoint});
        QCOMPARE(plain.exitCode, 1);
        QCOMPARE(oneLine(plain), QStringLiteral("detach failed: \"%1\" is in use").arg(mountPoint));
        QCOMPARE(info().value(bundle), mountPoint);

        QCOMPARE(runTool({"detach", mountPoint, "-force"}).exitCode, 0);
        QVERIFY(!info().contains(bundle));
        held.close();
    }

    // A volume mounted with gocryptfs itself, outside the tool's folder, is not taken for the vault: not listed,
    // not detached, and attaching still needs the passphrase and mounts the vault in its own place.
    void volumeMountedElsewhereIsNotOurs() {
        const QString bundle = m_folder + QStringLiteral("/Elsewhere.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Elsewhere")).exitCode, 0);
        const QString byHand = m_folder + QStringLiteral("/by hand");
        QVERIFY(QDir().mkdir(byHand));
        QCOMPARE(VaultTest::runProgram("/usr/bin/gocryptfs", {"-q", "--", bundle + "/data", byHand}, passphrase + '\n'),
                 0);
        QVERIFY(writeFile(byHand + QStringLiteral("/by-hand.txt"), "by hand"));
        QVERIFY(!info().contains(bundle));
        const ToolRun detached = runTool({"detach", byHand});
        QCOMPARE(oneLine(detached), QStringLiteral("detach failed: \"%1\" is not a mounted vault volume").arg(byHand));
        QCOMPARE(detached.exitCode, 1);
        const ToolRun wrong = attach(bundle, "wrong");
        QCOMPARE(oneLine(wrong), QStringLiteral("attach failed: incorrect passphrase"));
        QCOMPARE(wrong.exitCode, 1);

        const QString mountPoint = mountPointOf(attach(bundle));
        QCOMPARE(mountPoint, QFileInfo(volumesFolder()).canonicalFilePath() + QStringLiteral("/Elsewhere"));
        QCOMPARE(info().value(bundle), mountPoint);
        QCOMPARE(readFile(mountPoint + QStringLiteral("/by-hand.txt")), QByteArray("by hand"));
        QCOMPARE(runTool({"detach", mountPoint, "-force"}).exitCode, 0);
        QCOMPARE(readFile(byHand + QStringLiteral("/by-hand.txt")), QByteArray("by hand"));
        QCOMPARE(VaultTest::runProgram("/usr/bin/fusermount3", {"-u", "-z", "--", byHand}), 0);
    }

    // Another user who mounts the cipher folder where the owner's vault would mount does not open the vault: the
    // tool, run as the owner, neither lists nor detaches that mount, and attaching still needs the passphrase.
    void anotherUsersMountIsNotOurs() {
        if (::geteuid() != 0)
            QSKIP("acting as two users needs the superuser");
        constexpr uid_t owner = 65534;
        // The owner reaches its folders through this run's private folder.
        const QByteArray root = QFile::encodeName(TestEnvironment::root());
        QCOMPARE(::chmod(root.constData(), 0711), 0);
        const auto closeRoot = qScopeGuard([root] { ::chmod(root.constData(), 0700); });
        const QString bundle = m_folder + QStringLiteral("/Shared.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Shared")).exitCode, 0);
        const QString runtime = m_folder + QStringLiteral("/owner-runtime");
        const QString volumes = runtime + QStringLiteral("/Quietkeep/Volumes");
        QVERIFY(QDir().mkpath(volumes + QStringLiteral("/Shared")));
        QStringList owned{runtime, runtime + QStringLiteral("/Quietkeep"), volumes, bundle};
        QDirIterator inBundle(bundle, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
        while (inBundle.hasNext())
            owned << inBundle.next();
        for (const QString& path : owned)
            QCOMPARE(::lchown(QFile::encodeName(path).constData(), owner, owner), 0);
        for (const QString& path : {runtime, runtime + QStringLiteral("/Quietkeep"), volumes})
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        const QString taken = volumes + QStringLiteral("/Shared");
        QCOMPARE(VaultTest::runProgram("/usr/bin/gocryptfs", {"-q", "--", bundle + "/data", taken}, passphrase + '\n'),
                 0);

        const ToolRun listed = VaultTest::runToolAs(owner, runtime, {"info", "-plist"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(FolderVaultService::detail::parseMountTable(listed.standardOutput), (QHash<QString, QString>()));
        const ToolRun wrong =
            VaultTest::runToolAs(owner, runtime, {"attach", "-stdinpass", "-plist", bundle}, QByteArray("wrong\n"));
        QCOMPARE(oneLine(wrong), QStringLiteral("attach failed: incorrect passphrase"));
        QCOMPARE(wrong.exitCode, 1);
        const ToolRun detached = VaultTest::runToolAs(owner, runtime, {"detach", taken});
        QCOMPARE(oneLine(detached), QStringLiteral("detach failed: \"%1\" is not a mounted vault volume").arg(taken));
        QCOMPARE(detached.exitCode, 1);
        QCOMPARE(VaultTest::runProgram("/usr/bin/fusermount3", {"-u", "-z", "--", taken}), 0);
    }

    // Volumes mount only below a runtime folder of this user that nobody else may enter; without one the attach
    // fails clearly and nothing is mounted anywhere (a folder someone else made in the temporary folder least of
    // all).
    void attachNeedsAPrivateRuntimeFolder_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("message");
        QTest::newRow("not set") << ""
                                 << "There is no private runtime folder: XDG_RUNTIME_DIR is not set to an "
                                    "absolute path.";
        QTest::newRow("open to others") << "0755"
                                        << "The runtime folder “%1” cannot be used: it must be a folder of this user "
                                           "with mode 0700.";
        QTest::newRow("another user's") << "nobody"
                                        << "The runtime folder “%1” cannot be used: it must be a folder of this user "
                                           "with mode 0700.";
        QTest::newRow("its Quietkeep folder another user's") << "Quietkeep of nobody"
                                                             << "The folder “%1/Quietkeep” belongs to another user.";
    }
    void attachNeedsAPrivateRuntimeFolder() {
        QFETCH(QString, runtime);
        QFETCH(QString, message);
        if (runtime.contains(QLatin1String("nobody")) && ::geteuid() != 0)
            QSKIP("handing a folder to another user needs the superuser");
        const QString bundle = m_folder + QStringLiteral("/Private.sparsebundle");
        QCOMPARE(create(bundle, QStringLiteral("Private")).exitCode, 0);
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        const QString folder = m_folder + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Quietkeep")));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/tmp/Quietkeep/Volumes")));
        ::chmod(QFile::encodeName(folder).constData(), runtime == QLatin1String("0755") ? 0755 : 0700);
        if (runtime == QLatin1String("nobody"))
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        if (runtime == QLatin1String("Quietkeep of nobody"))
            QCOMPARE(::chown(QFile::encodeName(folder + QStringLiteral("/Quietkeep")).constData(), 65534, 65534), 0);
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        qputenv("TMPDIR", QFile::encodeName(m_folder + QStringLiteral("/tmp")));
        const ToolRun run = attach(bundle);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTemporary);
        QCOMPARE(oneLine(run), QStringLiteral("attach failed: ") +
                                   (message.contains(QLatin1String("%1")) ? message.arg(folder) : message));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!info().contains(bundle));
        QCOMPARE(QDir(m_folder + QStringLiteral("/tmp/Quietkeep/Volumes"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void failuresAreOneLineWithStatus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // start of the only line on standard error
        const QStringList createLine{"create", "-size",       "1g",      "-type",      "SPARSEBUNDLE", "-fs",
                                     "APFS",   "-encryption", "AES-256", "-stdinpass", "-volname",     "V"};
        QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << "quietkeep-diskimage: no command";
        QTest::newRow("unknown command") << QStringList{"convert"} << QByteArray() << 2 << "quietkeep-diskimage:";
        QTest::newRow("create without -stdinpass")
            << QStringList{"create", "-size", "1g", "-volname", "V", "@/V.sparsebundle"} << QByteArray() << 2
            << "quietkeep-diskimage: create: the passphrase";
        QTest::newRow("create other file system")
            << QStringList{"create", "-size", "1g", "-fs", "HFS+", "-stdinpass", "@/V.sparsebundle"}
            << QByteArray("p\n") << 2 << "quietkeep-diskimage: create: only -fs APFS";
        QTest::newRow("create zero size")
            << (QStringList(createLine) << "@/V.sparsebundle").replaceInStrings("1g", "0g") << QByteArray("p\n") << 1
            << "invalid size \"0g\"";
        QTest::newRow("create empty passphrase") << (QStringList(createLine) << "@/V.sparsebundle") << QByteArray("\n")
                                                 << 1 << "no passphrase on standard input";
        QTest::newRow("create two-line passphrase")
            << (QStringList(createLine) << "@/V.sparsebundle") << QByteArray("one\ntwo\n") << 1
            << "the passphrase must be a single line";
        QTest::newRow("create in a missing folder") << (QStringList(createLine) << "@/missing/V.sparsebundle")
                                                    << QByteArray("p\n") << 1 << "create failed: the folder";
        QTest::newRow("create over something")
            << (QStringList(createLine) << "@/existing.sparsebundle") << QByteArray("p\n") << 1 << "create failed: \"";
        QTest::newRow("attach no bundle") << QStringList{"attach", "-stdinpass", "-plist", "@/existing.sparsebundle"}
                                          << QByteArray("p\n") << 1 << "attach failed: \"";
        QTest::newRow("detach not mounted") << QStringList{"detach", "@"} << QByteArray() << 1 << "detach failed: \"";
        QTest::newRow("info stray operand") << QStringList{"info", "-plist", "x"} << QByteArray() << 2
                                            << "quietkeep-diskimage: info: unexpected argument";
    }
    void failuresAreOneLineWithStatus() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(QDir().mkdir(m_folder + QStringLiteral("/existing.sparsebundle")));
        arguments.replaceInStrings(QStringLiteral("@"), m_folder);
        const ToolRun run = runTool(arguments, input);
        QCOMPARE(run.exitCode, status);
        const QStringList lines = QString::fromUtf8(run.standardError).trimmed().split(u'\n');
        QVERIFY2(lines.first().startsWith(message), qPrintable(lines.first()));
        if (status == 1)
            QCOMPARE(lines.size(), 1);
        QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/V.sparsebundle")));
    }
};

QK_VAULT_TEST_MAIN(DiskImageToolTest)
#include "tst_diskimage_tool.moc"
