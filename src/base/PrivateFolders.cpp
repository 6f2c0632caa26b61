#include "base/PrivateFolders.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolders {

namespace {

constexpr mode_t othersBits = 077;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Opens the folder, or the folder a link at its place leads to: the owner check applies to what was opened.
int openFolder(const QString& path) {
    return ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

void ensure(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += u'/' + part;
        struct stat existing {};
        if (::lstat(native(prefix).constData(), &existing) == 0)
            continue;
        if (::mkdir(native(prefix).constData(), 0700) != 0 && errno != EEXIST)
            throw systemFailure(QStringLiteral("Could not create the folder “%1”").arg(prefix), errno);
    }
    const int fd = openFolder(clean);
    if (fd < 0)
        throw systemFailure(QStringLiteral("Could not open the folder “%1”").arg(clean), errno);
    struct stat info {};
    const bool looked = ::fstat(fd, &info) == 0;
    const int error = errno;
    if (looked && info.st_uid == ::geteuid() && (info.st_mode & othersBits) != 0 &&
        ::fchmod(fd, info.st_mode & 07700) != 0) {
        const int chmodError = errno;
        ::close(fd);
        throw systemFailure(QStringLiteral("Could not make the folder “%1” private").arg(clean), chmodError);
    }
    ::close(fd);
    if (!looked)
        throw systemFailure(QStringLiteral("Could not look at the folder “%1”").arg(clean), error);
    if (info.st_uid != ::geteuid())
        throw Failure(QStringLiteral("The folder “%1” belongs to another user.").arg(clean));
}

void tightenIfPresent(const QString& path) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) &&
        (info.st_mode & othersBits) != 0)
        ::fchmod(fd, info.st_mode & 07700);
    ::close(fd);
}

QString runtimeFolder() {
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw Failure(QStringLiteral("There is no private runtime folder: XDG_RUNTIME_DIR is not set to an absolute "
                                     "path."));
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        throw systemFailure(QStringLiteral("The runtime folder “%1” cannot be used").arg(path), errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700)
        throw Failure(QStringLiteral("The runtime folder “%1” cannot be used: it must be a folder of this user with "
                                     "mode 0700.")
                          .arg(path));
    return QDir::cleanPath(path);
}

} // namespace PrivateFolders
