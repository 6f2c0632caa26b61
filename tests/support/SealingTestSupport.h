#pragma once

#include "support/AwaitTask.h"
#include "support/TestFiles.h"

// Helpers for the tests of sealing: the failure a coroutine ends with, and building and comparing real file trees.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

#include <unistd.h>

namespace SealingTest {

// The description of the Failure that `task` ends with, or "no failure".
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("no failure");
}

using TestFiles::readFile;
using TestFiles::writeFile;

inline QByteArray linkText(const QString& path) {
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return size < 0 ? QByteArray() : QByteArray(target, size);
}

// Every entry below `root` (hidden ones included), by relative path: "dir/", "link -> target", or the file's bytes.
inline QMap<QString, QByteArray> treeOf(const QString& root) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            tree[name] = "-> " + linkText(info.filePath());
        else if (info.isDir())
            tree[name + QStringLiteral("/")] = QByteArray();
        else
            tree[name] = readFile(info.filePath());
    }
    return tree;
}

} // namespace SealingTest
