#include "DiskImage.h"

#include "MountTable.h"
#include "Programs.h"
#include "base/AppPaths.h"
#include "base/Failure.h"
#include "base/PrivateFolders.h"
#include "vaults/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace DiskImage {

namespace {

constexpr qsizetype maxPassphraseBytes = 2048; // what gocryptfs accepts
constexpr int wrongPasswordStatus = 12;        // gocryptfs's exit status for a wrong password
constexpr auto gocryptfsTimeLimit = 120s;
constexpr auto fusermountTimeLimit = 60s;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool lexists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Overwrites a passphrase buffer before it is released.
struct Wiped {
    QByteArray bytes;
    ~Wiped() {
        if (!bytes.isEmpty())
            std::memset(bytes.data(), 0, size_t(bytes.size()));
    }
};

// The passphrase line gocryptfs reads from its standard input.
Wiped passphraseLine(const QByteArray& passphrase) {
    Wiped line;
    line.bytes.reserve(passphrase.size() + 1);
    line.bytes.append(passphrase);
    line.bytes.append('\n');
    return line;
}

// The last line gocryptfs or fusermount3 wrote, without the program's name in front.
QString lastMessage(const Programs::Result& result, const QString& program) {
    QString message = result.standardError.section(u'\n', -1).trimmed();
    const QString prefix = QFileInfo(program).fileName() + QStringLiteral(": ");
    if (message.startsWith(prefix))
        message = message.mid(prefix.size());
    if (!message.isEmpty())
        return message;
    if (!result.started)
        return program + QStringLiteral(" could not be started");
    if (!result.finished)
        return QFileInfo(program).fileName() + QStringLiteral(" did not finish in time");
    if (result.crashed)
        return QFileInfo(program).fileName() + QStringLiteral(" crashed");
    return QFileInfo(program).fileName() + QStringLiteral(" exited with status ") + QString::number(result.exitCode);
}

bool succeeded(const Programs::Result& result) {
    return result.started && result.finished && !result.crashed && result.exitCode == 0;
}

void makePrivateFolder(const QString& path, const QString& failure) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw ToolError(failure + QStringLiteral(": cannot create \"%1\": %2").arg(path, errnoText(errno)));
    if (!QFileInfo(path).isDir())
        throw ToolError(failure + QStringLiteral(": \"%1\" is not a folder").arg(path));
}

struct Metadata {
    QString volumeName;
    quint64 sizeBytes = 0;
};

std::optional<Metadata> readMetadata(const QString& bundle) {
    QFile file(QDir(bundle).filePath(QLatin1String(metadataFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const PropertyList::Node root = PropertyList::parse(file.read(1 << 20));
    const auto name = PropertyList::text(root.get(), "volume-name");
    if (!name)
        return std::nullopt;
    return Metadata{*name, PropertyList::number(root.get(), "size-bytes").value_or(0)};
}

void writeMetadata(const QString& bundle, const Metadata& metadata) {
    const PropertyList::Node root = PropertyList::dictionary();
    PropertyList::set(root.get(), "format", QStringLiteral("gocryptfs"));
    PropertyList::set(root.get(), "format-version", quint64(1));
    PropertyList::set(root.get(), "volume-name", metadata.volumeName);
    PropertyList::set(root.get(), "size-bytes", metadata.sizeBytes);
    QSaveFile file(QDir(bundle).filePath(QLatin1String(metadataFileName)));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(PropertyList::toXml(root.get())) < 0 || !file.commit())
        throw ToolError(QStringLiteral("create failed: cannot write the volume metadata: ") + file.errorString());
}

// Holds an exclusive lock on the volumes folder while a mount folder is chosen and mounted on.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            throw ToolError(QStringLiteral("attach failed: cannot lock \"%1\": %2").arg(folder, errnoText(errno)));
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

bool isEmptyFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A free mount folder below `base` for `volumeName`: the name itself, else "<name> 1", "<name> 2", ... An empty
// folder that nothing is mounted on is taken over (left behind by a volume that went away uncleanly).
QString claimMountFolder(const QString& base, const QString& volumeName, const QList<MountTable::Mount>& mounts) {
    const QString name = volumeFolderName(volumeName);
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = base + u'/' + (n == 0 ? name : name + u' ' + QString::number(n));
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0)
            return candidate;
        if (errno != EEXIST)
            throw ToolError(QStringLiteral("attach failed: cannot create \"%1\": %2").arg(candidate, errnoText(errno)));
        const bool mountedOn = std::any_of(mounts.begin(), mounts.end(),
                                           [&](const MountTable::Mount& m) { return m.mountPoint == candidate; });
        if (!mountedOn && isEmptyFolder(candidate)) {
            ::chmod(QFile::encodeName(candidate).constData(), 0700);
            return candidate;
        }
    }
    throw ToolError(QStringLiteral("attach failed: no free mount folder for \"%1\"").arg(volumeName));
}

// The volumes of this user among `mounts`: gocryptfs mounts that this user made below its volumes folder `base`
// (canonical). A mount of a cipher folder by another user, or one made anywhere else, is never taken for a vault.
QList<MountTable::Mount> ourVolumes(const QList<MountTable::Mount>& mounts, const QString& base) {
    QList<MountTable::Mount> ours;
    const QString below = base + u'/';
    for (const MountTable::Mount& mount : mounts) {
        if (mount.fileSystemType == QLatin1String(MountTable::gocryptfsType) && mount.userId == ::getuid() &&
            mount.mountPoint.startsWith(below))
            ours.append(mount);
    }
    return ours;
}

// The volumes folder, canonical; none without a usable runtime folder.
std::optional<QString> volumesBase() {
    try {
        return AppPaths::canonicalPath(volumesFolder());
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

// Our volumes now; none without a usable runtime folder.
QList<MountTable::Mount> ourVolumesNow(const std::optional<QString>& base = volumesBase()) {
    return base ? ourVolumes(MountTable::gocryptfsMounts(), *base) : QList<MountTable::Mount>();
}

void removeFolder(const QString& path) {
    ::rmdir(QFile::encodeName(path).constData());
}

QString cipherFolderOf(const QString& bundle) {
    return bundle + u'/' + QLatin1String(cipherFolderName);
}

} // namespace

QByteArray readPassphrase() {
    QByteArray bytes;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ToolError(QStringLiteral("cannot read the passphrase from standard input: ") + errnoText(errno));
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > maxPassphraseBytes + 1) {
            std::memset(bytes.data(), 0, size_t(bytes.size()));
            throw ToolError(QStringLiteral("the passphrase is longer than %1 bytes").arg(maxPassphraseBytes));
        }
    }
    std::memset(buffer, 0, sizeof buffer);
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.isEmpty())
        throw ToolError(QStringLiteral("no passphrase on standard input"));
    if (bytes.contains('\n') || bytes.contains('\0')) {
        std::memset(bytes.data(), 0, size_t(bytes.size()));
        throw ToolError(QStringLiteral("the passphrase must be a single line"));
    }
    return bytes;
}

quint64 parseSize(const QString& text) {
    static const QString units = QStringLiteral("bkmgt");
    const qsizetype unit = text.isEmpty() ? -1 : units.indexOf(text.back().toLower());
    bool ok = false;
    const quint64 count = unit < 0 ? 0 : text.chopped(1).toULongLong(&ok);
    if (!ok || count == 0 || !text.front().isDigit())
        throw ToolError(
            QStringLiteral("invalid size \"%1\": expected a whole number followed by b, k, m, g or t").arg(text));
    const int shift = int(unit) * 10;
    if (shift > 0 && count > (std::numeric_limits<quint64>::max() >> shift))
        throw ToolError(QStringLiteral("invalid size \"%1\": too large").arg(text));
    return count << shift;
}

QString volumeFolderName(const QString& volumeName) {
    QString name;
    name.reserve(volumeName.size());
    for (const QChar c : volumeName)
        name.append(c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u'-') : c);
    // Leave room for a " <n>" suffix within the 255 bytes of a file name.
    while (name.toUtf8().size() > 240)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Untitled");
    return name;
}

QString volumesFolder() {
    try {
        return PrivateFolders::runtimeFolder() + QStringLiteral("/Quietkeep/Volumes");
    } catch (const Failure& failure) {
        throw ToolError(failure.description());
    }
}

QString imagePathForCipherFolder(const QString& cipherFolder) {
    const QFileInfo folder(cipherFolder);
    const QString parent = folder.path();
    if (folder.fileName() == QLatin1String(cipherFolderName) && parent.endsWith(QLatin1String(bundleSuffix)) &&
        readMetadata(parent))
        return parent;
    return cipherFolder;
}

void create(const QString& bundlePath, const QString& volumeName, quint64 sizeBytes, const QByteArray& passphrase) {
    const QString bundle = absoluteClean(bundlePath);
    if (volumeName.trimmed().isEmpty())
        throw ToolError(QStringLiteral("create failed: the volume name is empty"));
    if (lexists(bundle))
        throw ToolError(QStringLiteral("create failed: \"%1\" already exists").arg(bundle));
    const QString parent = QFileInfo(bundle).path();
    if (!QFileInfo(parent).isDir())
        throw ToolError(QStringLiteral("create failed: the folder \"%1\" does not exist").arg(parent));
    if (::mkdir(QFile::encodeName(bundle).constData(), 0700) != 0)
        throw ToolError(QStringLiteral("create failed: cannot create \"%1\": %2").arg(bundle, errnoText(errno)));
    try {
        const QString cipher = cipherFolderOf(bundle);
        makePrivateFolder(cipher, QStringLiteral("create failed"));
        const Wiped line = passphraseLine(passphrase);
        const QString gocryptfs = Programs::gocryptfs();
        const Programs::Result result =
            Programs::run(gocryptfs, {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("--"), cipher},
                          line.bytes, gocryptfsTimeLimit);
        if (!succeeded(result))
            throw ToolError(QStringLiteral("create failed: ") + lastMessage(result, gocryptfs));
        writeMetadata(bundle, Metadata{volumeName, sizeBytes});
    } catch (...) {
        QDir(bundle).removeRecursively(); // made just now: nothing of the user's is in it
        throw;
    }
}

Attached attach(const QString& bundlePath, const QByteArray& passphrase) {
    const QString bundle = AppPaths::canonicalPath(bundlePath);
    if (!QFileInfo(bundle).isDir())
        throw ToolError(QStringLiteral("attach failed: \"%1\" does not exist").arg(bundle));
    const auto metadata = readMetadata(bundle);
    const QString cipher = cipherFolderOf(bundle);
    if (!metadata || !QFileInfo::exists(cipher + QStringLiteral("/gocryptfs.conf")))
        throw ToolError(QStringLiteral("attach failed: \"%1\" is not a vault bundle").arg(bundle));

    // Volumes mount only below folders of this user that nobody else may enter.
    QString volumes;
    try {
        volumes = volumesFolder();
        PrivateFolders::ensure(QFileInfo(volumes).path());
        PrivateFolders::ensure(volumes);
    } catch (const std::exception& failure) {
        throw ToolError(QStringLiteral("attach failed: ") + QString::fromUtf8(failure.what()));
    }
    const QString base = AppPaths::canonicalPath(volumes);
    const FolderLock lock(base);

    const QList<MountTable::Mount> mounts = MountTable::read();
    for (const MountTable::Mount& mount : ourVolumes(mounts, base)) {
        if (AppPaths::canonicalPath(MountTable::cipherFolderForSource(mount.source)) == cipher)
            return Attached{bundle, mount.mountPoint, metadata->volumeName}; // attached already
    }

    const QString mountPoint = claimMountFolder(base, metadata->volumeName, mounts);
    const Wiped line = passphraseLine(passphrase);
    const QString gocryptfs = Programs::gocryptfs();
    // -nosyslog: the daemon keeps our temporary standard error instead of starting a logger process.
    const Programs::Result result = Programs::run(
        gocryptfs, {QStringLiteral("-q"), QStringLiteral("-nosyslog"), QStringLiteral("--"), cipher, mountPoint},
        line.bytes, gocryptfsTimeLimit);
    if (!succeeded(result)) {
        removeFolder(mountPoint);
        if (result.finished && !result.crashed && result.exitCode == wrongPasswordStatus)
            throw ToolError(QStringLiteral("attach failed: incorrect passphrase"));
        throw ToolError(QStringLiteral("attach failed: ") + lastMessage(result, gocryptfs));
    }
    const QList<MountTable::Mount> now = MountTable::gocryptfsMounts();
    const bool mounted =
        std::any_of(now.begin(), now.end(), [&](const MountTable::Mount& m) { return m.mountPoint == mountPoint; });
    if (!mounted)
        throw ToolError(QStringLiteral("attach failed: the volume did not appear at \"%1\"").arg(mountPoint));
    return Attached{bundle, mountPoint, metadata->volumeName};
}

void detach(const QString& mountPointArgument, bool force) {
    const QString given = absoluteClean(mountPointArgument);
    // A volume whose daemon died cannot be resolved itself; its parent folder still can.
    const QStringList candidates{AppPaths::canonicalPath(given),
                                 AppPaths::canonicalPath(QFileInfo(given).path()) + u'/' + QFileInfo(given).fileName(),
                                 given};
    const std::optional<QString> base = volumesBase();
    const QList<MountTable::Mount> mounts = ourVolumesNow(base);
    const auto found = std::find_if(mounts.begin(), mounts.end(),
                                    [&](const MountTable::Mount& m) { return candidates.contains(m.mountPoint); });
    if (found == mounts.end())
        throw ToolError(QStringLiteral("detach failed: \"%1\" is not a mounted vault volume").arg(given));
    const QString mountPoint = found->mountPoint;

    QStringList arguments{QStringLiteral("-u")};
    if (force)
        arguments << QStringLiteral("-z"); // lazy: detached now, released when the last open file closes
    arguments << QStringLiteral("--") << mountPoint;
    const QString fusermount = Programs::fusermount();
    const Programs::Result result = Programs::run(fusermount, arguments, std::nullopt, fusermountTimeLimit);
    if (!succeeded(result)) {
        const QString message = lastMessage(result, fusermount);
        if (message.contains(QLatin1String("busy"), Qt::CaseInsensitive))
            throw ToolError(QStringLiteral("detach failed: \"%1\" is in use").arg(mountPoint));
        throw ToolError(QStringLiteral("detach failed: ") + message);
    }
    // Only the mount folders this tool makes are removed, and only when empty (a volume of ours lies below `base`).
    if (QFileInfo(mountPoint).path() == *base)
        removeFolder(mountPoint);
}

QList<Attached> info() {
    QList<Attached> images;
    for (const MountTable::Mount& mount : ourVolumesNow()) {
        const QString image =
            AppPaths::canonicalPath(imagePathForCipherFolder(MountTable::cipherFolderForSource(mount.source)));
        const auto metadata = image.endsWith(QLatin1String(bundleSuffix)) ? readMetadata(image) : std::nullopt;
        images.append(Attached{image, mount.mountPoint, metadata ? metadata->volumeName : QString()});
    }
    return images;
}

namespace {
PropertyList::Node entitiesFor(const Attached& attached) {
    PropertyList::Node entity = PropertyList::dictionary();
    PropertyList::set(entity.get(), "mount-point", attached.mountPoint);
    PropertyList::set(entity.get(), "content-hint", QStringLiteral("gocryptfs"));
    if (!attached.volumeName.isEmpty())
        PropertyList::set(entity.get(), "volume-name", attached.volumeName);
    PropertyList::Node entities = PropertyList::array();
    PropertyList::append(entities.get(), std::move(entity));
    return entities;
}
} // namespace

QByteArray attachPlist(const Attached& attached) {
    const PropertyList::Node root = PropertyList::dictionary();
    PropertyList::set(root.get(), "image-path", attached.imagePath);
    PropertyList::set(root.get(), "system-entities", entitiesFor(attached));
    return PropertyList::toXml(root.get());
}

QByteArray infoPlist(const QList<Attached>& images) {
    const PropertyList::Node root = PropertyList::dictionary();
    PropertyList::Node list = PropertyList::array();
    for (const Attached& attached : images) {
        PropertyList::Node image = PropertyList::dictionary();
        PropertyList::set(image.get(), "image-path", attached.imagePath);
        PropertyList::set(image.get(), "image-type", QStringLiteral("gocryptfs"));
        PropertyList::set(image.get(), "system-entities", entitiesFor(attached));
        PropertyList::append(list.get(), std::move(image));
    }
    PropertyList::set(root.get(), "images", std::move(list));
    return PropertyList::toXml(root.get());
}

} // namespace DiskImage
