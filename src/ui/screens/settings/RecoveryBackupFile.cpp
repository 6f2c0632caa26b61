#include "ui/screens/settings/RecoveryBackupFile.h"

#include "base/AtomicFile.h"
#include "base/Failure.h"
#include "sealing/SealingFiles.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace RecoveryBackupFile {

namespace {

Failure tooLarge(const QString& path) {
    return Failure(QStringLiteral("“%1” is larger than 16 MiB.").arg(QFileInfo(path).fileName()));
}

// Why `path` could not be opened, in a sentence that names the file.
Failure notOpened(const QString& path, int error) {
    const QString name = QFileInfo(path).fileName();
    struct stat info {};
    if (error == ELOOP && ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode))
        return Failure(QStringLiteral("“%1” is a link; choose the file itself.").arg(name));
    return Failure(
        QStringLiteral("“%1” could not be opened: %2.").arg(name, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void write(const QString& path, const QByteArray& bytes) {
    writeFileAtomically(path, bytes, 0600);
}

QByteArray read(const QString& path) {
    // Not blocking: opening a FIFO with no writer would wait for one.
    const SealingFiles::UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw notOpened(path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw notOpened(path, errno);
    if (S_ISDIR(info.st_mode))
        throw Failure(
            QStringLiteral("“%1” is a folder; choose the backup file itself.").arg(QFileInfo(path).fileName()));
    if (!S_ISREG(info.st_mode))
        throw Failure(QStringLiteral("“%1” is not a regular file.").arg(QFileInfo(path).fileName()));
    if (info.st_size > maxBytes)
        throw tooLarge(path);

    // Read to the end, in case the file grew since fstat, but never past the bound.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        const qsizetype count = SealingFiles::readFully(fd.get(), chunk.data(), qsizetype(chunk.size()), path);
        if (bytes.size() + count > maxBytes)
            throw tooLarge(path);
        bytes.append(chunk.data(), count);
        if (count < qsizetype(chunk.size()))
            return bytes;
    }
}

} // namespace RecoveryBackupFile
