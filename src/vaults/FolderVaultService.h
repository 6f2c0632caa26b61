#pragma once

#include "base/Failure.h"
#include "records/EncryptedVault.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// The folder vaults' own failures.
enum class FolderVaultError { commandFailed, invalidName, alreadyExists, missingPassphrase };
QString describe(FolderVaultError error);
using FolderVaultFailure = CodedFailure<FolderVaultError>;

// Folder vaults: encrypted volumes in bundles "<name>.sparsebundle" below the data folder's "Vaults", driven
// through the disk-image tool quietkeep-diskimage. Each vault's passphrase is kept in the secret store under
// "vault.<UUID>" and reaches the tool only on its standard input. Stateless; whether a vault is mounted is the
// system's state. The asynchronous operations are awaited from the GUI thread; errors of the file system, the
// secret store and the process launcher pass through as plain Failures.
namespace FolderVaultService {

// "<data folder>/Vaults", computed on every use.
QString vaultsDirectory();
// Creates vaultsDirectory() with any missing parents; throws Failure.
void ensureVaultsDirectory();

// Makes a new vault from the name and passphrase as typed (an empty passphrase gets a generated one), stores its
// secret and returns its record. Throws FolderVaultFailure or Failure.
QCoro::Task<EncryptedVault> createVault(QString name, qint64 maxSizeGB, QString passphrase);
// Mounts the vault with its stored secret; returns the mount point.
QCoro::Task<QString> mountVault(EncryptedVault vault);
QCoro::Task<> unmountVault(QString mountPoint, bool force);
// Image path -> mount point of every attached volume; empty on any failure.
QCoro::Task<QHash<QString, QString>> mountedVaultPaths();

// Deletes the vault's stored secret, then its bundle; throws Failure when the bundle cannot be removed.
void deleteVaultFiles(const EncryptedVault& vault);
// The size of the files below `path` (hidden ones left out) as display text; "—" when it cannot be read.
QString diskUsageString(const QString& path);

// "<name trimmed, "/" made "-">.sparsebundle".
QString bundleFileName(const QString& trimmedName);
// Where a volume mounts when the tool names no mount point: "<runtime dir>/Quietkeep/Volumes/<name>".
QString fallbackMountPoint(const QString& name);
// The tool: $QK_DISKIMAGE_TOOL when set, else quietkeep-diskimage next to the running program, else in
// $QK_BINARY_DIR when set (the build tree, for test programs).
QString diskImageToolPath();

// Exposed for tests.
namespace detail {
// Runs the tool with `arguments`; `standardInput`, when given, is written and closed. Returns its standard output
// on exit status 0; throws FolderVaultFailure(commandFailed) with its trimmed standard error otherwise, also when
// the run outlasts `timeLimit` and is ended.
QCoro::Task<QByteArray> runDiskImageTool(QStringList arguments, std::optional<QByteArray> standardInput,
                                         std::chrono::milliseconds timeLimit);
std::optional<QString> parseMountPoint(const QByteArray& plistData);
QHash<QString, QString> parseMountTable(const QByteArray& plistData);
// Byte counts in the file style: decimal units, "Zero KB", "1 byte", "532 bytes", "12 KB", "1.2 MB", "1.23 GB".
QString byteCountText(qint64 bytes);
} // namespace detail

} // namespace FolderVaultService
