#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Replaces the file at `path` with `bytes` in one step: the bytes go to a new temporary file beside it (created
// exclusively with `mode`), which is flushed to the disk, renamed over `path`, and the folder is flushed too.
// A reader sees the old file or the new one, never a part; on failure the old file is untouched and the
// temporary file is gone. Throws Failure.
void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode = 0600);

// Writes all `size` bytes to the descriptor, retrying after interruptions; `what` names the file in the error as a
// phrase ("“/home/ann/notes”", "the container “/home/ann/a.pdf.qkeep”"). Throws Failure.
void writeAll(int fd, const char* data, qsizetype size, const QString& what);

// Flushes a folder's entries (a rename or an unlink inside it) to the disk. Throws Failure.
void syncFolder(const QString& folderPath);
