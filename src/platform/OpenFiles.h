#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Which processes hold files open, read from the process table in one pass for many files and folders at once.
// It answers what `lsof -n -P -F c +D FOLDER` and `lsof -n -P -F c -- FILE` answer: files are matched by device
// and inode; a folder stands for itself and everything below it on its own file system, links not followed; a
// process holds a file as an open descriptor, its working or root folder, its program or a file it has mapped.
namespace OpenFiles {

struct Target {
    QString path;
    bool isDirectory = false;
};

// For each target in order, the command names (as the kernel keeps them, at most 15 characters) of the processes
// that hold it, leaving out those for which `ignore` answers true. A target
// that cannot be looked at is held by nobody. Blocking: call it off the GUI thread.
QList<QStringList> holders(const QList<Target>& targets, const std::function<bool(const QString& command)>& ignore);

// True when the process table shows this program every process's open files that it shows lsof: /proc is mounted
// without hiding processes, and this process can read its own entries there.
bool processTableIsComplete();

} // namespace OpenFiles
