#pragma once

#include <QByteArray>
#include <QString>

// The recovery-key backup on disk. It holds every key, so it is written readable by its owner only, and what is
// read back is bounded: the user may point the open dialog at anything.
namespace RecoveryBackupFile {

// The largest backup that is read.
inline constexpr qint64 maxBytes = 16 * 1024 * 1024;

// Replaces `path` with `bytes` in one step, the new file mode 0600 from its first byte. Throws Failure; an
// earlier file at `path` is then untouched.
void write(const QString& path, const QByteArray& bytes);

// The bytes of the regular file at `path`, a symbolic link not followed. A FIFO, a device, a folder or a file
// larger than maxBytes is refused before anything is read. Throws Failure.
QByteArray read(const QString& path);

} // namespace RecoveryBackupFile
