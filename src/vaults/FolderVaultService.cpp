#include "vaults/FolderVaultService.h"

#include "base/AppPaths.h"
#include "base/PrivateFolders.h"
#include "base/SecretMemory.h"
#include "base/SecureRandom.h"
#include "base/ToolRunner.h"
#include "records/Text.h"
#include "secrets/OmbrelKeychain.h"
#include "vaults/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cmath>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

QString describe(FolderVaultError error) {
    switch (error) {
    case FolderVaultError::commandFailed:
        return QString();
    case FolderVaultError::invalidName:
        return QStringLiteral("Vault name cannot be empty.");
    case FolderVaultError::alreadyExists:
        return QStringLiteral("A vault with that name already exists.");
    case FolderVaultError::missingPassphrase:
        return QStringLiteral("Vault passphrase missing from keyring.");
    }
    return QString();
}

namespace FolderVaultService {

namespace {

const QString toolName = QStringLiteral("quietkeep-diskimage");
constexpr int generatedSecretBytes = 32;
// Time bounds per run: creating and attaching derive the volume key (scrypt) and start a daemon.
constexpr auto createTimeLimit = 3min;
constexpr auto attachTimeLimit = 3min;
constexpr auto detachTimeLimit = 2min;
constexpr auto infoTimeLimit = 1min;

QString secretAccount(const QUuid& id) {
    return QStringLiteral("vault.") + uuidText(id);
}

// The secret followed by one line feed, as the tool reads it with -stdinpass.
QByteArray secretLine(const QString& secret) {
    QByteArray line = secret.toUtf8();
    line.append('\n'); // in place: no second copy
    return line;
}

bool lexists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Runs `work` on the worker pool and hands its result, or rethrows its exception, on the awaiting side. (The
// future is a local: g++ 12 mishandles temporaries inside a co_await expression.)
template <typename Work> auto onWorker(Work work) -> QCoro::Task<decltype(work())> {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        QFuture<std::exception_ptr> future = QtConcurrent::run([work]() -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        const std::exception_ptr error = co_await future;
        if (error)
            std::rethrow_exception(error);
    } else {
        using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
        QFuture<Outcome> future = QtConcurrent::run([work]() -> Outcome {
            try {
                return Outcome{work(), nullptr};
            } catch (...) {
                return Outcome{std::nullopt, std::current_exception()};
            }
        });
        Outcome outcome = co_await future;
        if (outcome.second)
            std::rethrow_exception(outcome.second);
        co_return std::move(*outcome.first);
    }
}

// Removes `path` and everything below it without crossing into another file system (a volume mounted inside
// stops the removal with "Device or resource busy"). Throws the first error.
void removeTree(const QString& path, dev_t device) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw systemFailure(QStringLiteral("Could not remove “%1”").arg(path), errno);
    if (S_ISDIR(info.st_mode) && info.st_dev == device) {
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries)
            removeTree(path + u'/' + entry, device);
    }
    const int result = S_ISDIR(info.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData());
    if (result != 0)
        throw systemFailure(QStringLiteral("Could not remove “%1”").arg(path), errno);
}

} // namespace

QString vaultsDirectory() {
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("Vaults"));
}

void ensureVaultsDirectory() {
    PrivateFolders::ensure(vaultsDirectory());
}

QString bundleFileName(const QString& trimmedName) {
    return QString(trimmedName).replace(u'/', u'-') + QStringLiteral(".sparsebundle");
}

QString fallbackMountPoint(const QString& name) {
    return PrivateFolders::runtimeFolder() + QStringLiteral("/Quietkeep/Volumes/") + name;
}

QString diskImageToolPath() {
    const QString override = qEnvironmentVariable("QK_DISKIMAGE_TOOL");
    if (!override.isEmpty() && QDir::isAbsolutePath(override))
        return override;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(toolName);
    const QString buildTree = qEnvironmentVariable("QK_BINARY_DIR");
    if (QDir::isAbsolutePath(buildTree))
        return ToolRunner::firstExecutable({beside, QDir(buildTree).filePath(toolName)});
    return beside;
}

QCoro::Task<EncryptedVault> createVault(QString name, qint64 maxSizeGB, QString passphrase) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw FolderVaultFailure(FolderVaultError::invalidName);
    ensureVaultsDirectory();
    const QString bundle = QDir(vaultsDirectory()).filePath(bundleFileName(trimmed));
    if (lexists(bundle))
        throw FolderVaultFailure(FolderVaultError::alreadyExists);
    const QString secret =
        passphrase.isEmpty() ? QString::fromLatin1(secureRandomBytes(generatedSecretBytes).toBase64()) : passphrase;

    const QStringList arguments{QStringLiteral("create"),
                                QStringLiteral("-size"),
                                QString::number(maxSizeGB) + u'g',
                                QStringLiteral("-type"),
                                QStringLiteral("SPARSEBUNDLE"),
                                QStringLiteral("-fs"),
                                QStringLiteral("APFS"),
                                QStringLiteral("-encryption"),
                                QStringLiteral("AES-256"),
                                QStringLiteral("-stdinpass"),
                                QStringLiteral("-volname"),
                                trimmed,
                                bundle};
    QByteArray line = secretLine(secret);
    const WipeOnExit wipeLine(line);
    co_await detail::runDiskImageTool(arguments, line, createTimeLimit);

    const EncryptedVault vault{QUuid::createUuid(), trimmed, bundle, maxSizeGB, Timestamp::now()};
    try {
        const auto save = [secret, account = secretAccount(vault.id)] { OmbrelKeychain::saveSecret(secret, account); };
        co_await onWorker(save);
    } catch (...) {
        // Without its secret the new, still empty bundle could never be opened, and it would block the name.
        QDir(bundle).removeRecursively();
        throw;
    }
    co_return vault;
}

QCoro::Task<QString> mountVault(EncryptedVault vault) {
    const auto read = [account = secretAccount(vault.id)] { return OmbrelKeychain::readSecret(account); };
    std::optional<QString> secret = co_await onWorker(read);
    if (!secret)
        throw FolderVaultFailure(FolderVaultError::missingPassphrase);
    QByteArray line = secretLine(*secret);
    const WipeOnExit wipeLine(line);
    SecretMemory::wipe(*secret);
    const QStringList arguments{QStringLiteral("attach"), QStringLiteral("-stdinpass"), QStringLiteral("-plist"),
                                vault.bundlePath};
    const QByteArray output = co_await detail::runDiskImageTool(arguments, line, attachTimeLimit);
    co_return detail::parseMountPoint(output).value_or(fallbackMountPoint(vault.name));
}

QCoro::Task<> unmountVault(QString mountPoint, bool force) {
    QStringList arguments{QStringLiteral("detach"), mountPoint};
    if (force)
        arguments.append(QStringLiteral("-force"));
    co_await detail::runDiskImageTool(arguments, std::nullopt, detachTimeLimit);
}

QCoro::Task<QHash<QString, QString>> mountedVaultPaths() {
    try {
        const QStringList arguments{QStringLiteral("info"), QStringLiteral("-plist")};
        const QByteArray output = co_await detail::runDiskImageTool(arguments, std::nullopt, infoTimeLimit);
        co_return detail::parseMountTable(output);
    } catch (...) {
        co_return QHash<QString, QString>();
    }
}

void deleteVaultFiles(const EncryptedVault& vault) {
    OmbrelKeychain::deleteSecret(secretAccount(vault.id));
    struct stat info {};
    if (::lstat(QFile::encodeName(vault.bundlePath).constData(), &info) != 0)
        return; // nothing there
    removeTree(vault.bundlePath, info.st_dev);
}

QString diskUsageString(const QString& path) {
    const QFileInfo root(path);
    if (!root.isDir() || !root.isReadable() || !root.isExecutable())
        return QStringLiteral("—");
    qint64 total = 0;
    // Without QDir::Hidden the iterator neither lists hidden entries nor descends into hidden folders.
    QDirIterator entries(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isFile())
            total += entry.size();
    }
    return detail::byteCountText(total);
}

namespace detail {

QCoro::Task<QByteArray> runDiskImageTool(QStringList arguments, std::optional<QByteArray> standardInput,
                                         std::chrono::milliseconds timeLimit) {
    ToolRunner::Request request;
    request.executable = diskImageToolPath();
    // Checked first: a start that fails would otherwise only be noticed at the runner's start bound.
    if (::access(QFile::encodeName(request.executable).constData(), X_OK) != 0)
        throw systemFailure(QStringLiteral("“%1” could not be started").arg(request.executable), errno);
    request.arguments = arguments;
    request.standardInput = std::move(standardInput);
    request.timeLimit = timeLimit;
    const ToolRunner::Outcome outcome = co_await ToolRunner::run(std::move(request));
    if (!outcome.started)
        throw Failure(outcome.startError);
    if (outcome.timedOut)
        throw FolderVaultFailure(FolderVaultError::commandFailed,
                                 toolName +
                                     QStringLiteral(" did not finish within %1 seconds and was stopped.")
                                         .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()));
    if (outcome.succeeded())
        co_return outcome.standardOutput;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString message = decoder.decode(outcome.standardError);
    if (decoder.hasError())
        throw FolderVaultFailure(FolderVaultError::commandFailed, toolName + QStringLiteral(" failed"));
    throw FolderVaultFailure(FolderVaultError::commandFailed, message.trimmed());
}

std::optional<QString> parseMountPoint(const QByteArray& plistData) {
    const PropertyList::Node root = PropertyList::parse(plistData);
    const auto entities = PropertyList::dictionaries(root.get(), "system-entities");
    if (!entities)
        return std::nullopt;
    for (plist_t entity : *entities) {
        if (auto mountPoint = PropertyList::text(entity, "mount-point"))
            return mountPoint;
    }
    return std::nullopt;
}

QHash<QString, QString> parseMountTable(const QByteArray& plistData) {
    const PropertyList::Node root = PropertyList::parse(plistData);
    const auto images = PropertyList::dictionaries(root.get(), "images");
    QHash<QString, QString> table;
    if (!images)
        return table;
    for (plist_t image : *images) {
        const auto imagePath = PropertyList::text(image, "image-path");
        const auto entities = PropertyList::dictionaries(image, "system-entities");
        if (!imagePath || !entities)
            continue;
        for (plist_t entity : *entities) {
            if (const auto mountPoint = PropertyList::text(entity, "mount-point")) {
                table.insert(*imagePath, *mountPoint);
                break;
            }
        }
    }
    return table;
}

QString byteCountText(qint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes < 1000 && bytes > -1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    const QLocale locale;
    double value = double(bytes) / 1000.0;
    int unit = 0;
    for (;;) {
        const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
        // Rounding may carry into the next unit ("1000 KB" is shown as "1 MB").
        const double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        if (std::abs(rounded) < 1000.0 || unit == 5) {
            QString number = locale.toString(rounded, 'f', decimals);
            if (decimals > 0) {
                while (number.endsWith(u'0'))
                    number.chop(1);
                if (number.endsWith(locale.decimalPoint()))
                    number.chop(locale.decimalPoint().size());
            }
            return number + u' ' + QLatin1String(units[unit]);
        }
        value /= 1000.0;
        ++unit;
    }
}

} // namespace detail

} // namespace FolderVaultService
