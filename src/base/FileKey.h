#pragma once

#include <QHashFunctions>

#include <sys/types.h>

// A file by device and inode: the same file under each of its names, whatever is at its path now.
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileKey&) const = default;
};

inline size_t qHash(const FileKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, quint64(key.device), quint64(key.inode));
}
