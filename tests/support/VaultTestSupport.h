#pragma once

#include "support/AwaitTask.h"
#include "support/TestFiles.h"

#include "records/EncryptedVault.h"
#include "support/TestMain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

#include <sys/types.h>

// Helpers for the folder-vault tests: real gocryptfs volumes in the test's private runtime folder.
namespace VaultTest {

// Why gocryptfs volumes cannot be mounted here (no usable /dev/fuse, tools missing); empty when they can.
QString fuseUnavailableReason();

// Unmounts (lazily, so open files cannot stop it) every gocryptfs volume mounted below `root`.
void unmountVolumesBelow(const QString& root);

// The built disk-image tool.
QString toolPath();

struct ToolRun {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};
// Runs the disk-image tool synchronously; `input` goes to its standard input (else it reads /dev/null).
ToolRun runTool(const QStringList& arguments, const std::optional<QByteArray>& input = std::nullopt);

// Runs the disk-image tool as another user (through setpriv; needs the superuser), with `runtime` as its
// XDG_RUNTIME_DIR.
ToolRun runToolAs(uid_t user, const QString& runtime, const QStringList& arguments,
                  const std::optional<QByteArray>& input = std::nullopt);

// Runs a program by absolute path and returns its exit status (-1 when it did not run or finish in 60 s).
int runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {});

// The secret store's account of a vault's passphrase, "vault.<UUID>".
QString secretAccount(const EncryptedVault& vault);

using TestFiles::readFile;
using TestFiles::writeFile;

// Every file and folder name and every file's bytes below `root`, for looking for plaintext.
struct TreeContent {
    QStringList names;
    QByteArray bytes;
};
TreeContent readTree(const QString& root);

} // namespace VaultTest

// Like QK_TEST_MAIN, but skips (exit status 77) where gocryptfs cannot mount, and unmounts whatever the test left
// mounted in its private folder before that folder goes.
#define QK_VAULT_TEST_MAIN(TestClass)                                                                                  \
    int main(int argc, char** argv) {                                                                                  \
        TestEnvironment::prepare();                                                                                    \
        if (const QString reason = VaultTest::fuseUnavailableReason(); !reason.isEmpty()) {                            \
            std::fprintf(stderr, "SKIP: %s\n", qPrintable(reason));                                                    \
            return 77;                                                                                                 \
        }                                                                                                              \
        QApplication app(argc, argv);                                                                                  \
        UserInterface::install();                                                                                      \
        QApplication::setQuitOnLastWindowClosed(false); /* as the program: windows closing never quit */               \
        int status = 0;                                                                                                \
        {                                                                                                              \
            TestClass test;                                                                                            \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            status = QTest::qExec(&test, argc, argv);                                                                  \
            TestEnvironment::finishPendingWork();                                                                      \
        }                                                                                                              \
        VaultTest::unmountVolumesBelow(TestEnvironment::root());                                                       \
        return status;                                                                                                 \
    }
