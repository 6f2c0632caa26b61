#pragma once

#include "support/TestFiles.h"

// Helpers for the tests of sealing: running a coroutine to its end, and building and comparing real file trees.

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

// Runs `task` on the event loop until it ends and returns its value; its exception is rethrown here.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> value;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
}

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
