#include "base/AtomicFile.h"

#include "base/Failure.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

void writeAll(int fd, const char* data, qsizetype size, const QString& what) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw systemFailure(QStringLiteral("Could not write %1").arg(what), errno);
        }
        data += written;
        size -= written;
    }
}

void syncFolder(const QString& folderPath) {
    FileDescriptor dir(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        throw systemFailure(QStringLiteral("Could not flush the folder “%1”").arg(folderPath), errno);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);

    FileDescriptor fd(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0)
        throw systemFailure(QStringLiteral("Could not create “%1”").arg(temporary), errno);
    try {
        ::fchmod(fd.get(), mode); // the umask must not widen or narrow what the caller asked for
        writeAll(fd.get(), bytes.constData(), bytes.size(), QStringLiteral("“%1”").arg(temporary));
        if (::fsync(fd.get()) != 0)
            throw systemFailure(QStringLiteral("Could not flush “%1”").arg(temporary), errno);
        if (::close(fd.release()) != 0)
            throw systemFailure(QStringLiteral("Could not close “%1”").arg(temporary), errno);
        if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
            throw systemFailure(QStringLiteral("Could not replace “%1”").arg(path), errno);
    } catch (...) {
        ::unlink(temporaryName.constData());
        throw;
    }
    syncFolder(folder);
}
