// The open-files pass over /proc: the targets' files and folders by device and inode, then every process's
// descriptors, working and root folders, program and mapped files matched against them.
#include "platform/OpenFiles.h"

#include "base/FileKey.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace OpenFiles {

namespace {

// Which targets each file or folder belongs to (a nested target's files belong to both).
using Index = QHash<FileKey, std::vector<int>>;

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

void add(Index& index, const struct stat& info, int target) {
    std::vector<int>& targets = index[FileKey{info.st_dev, info.st_ino}];
    if (targets.empty() || targets.back() != target)
        targets.push_back(target);
}

// Everything below an open folder on the same file system, links not followed, as lsof's +D walks it.
void addTree(Index& index, int folder, dev_t device, int target) {
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Directory directory(copy >= 0 ? ::fdopendir(copy) : nullptr);
    if (!directory) {
        if (copy >= 0)
            ::close(copy);
        return;
    }
    while (const dirent* entry = ::readdir(directory.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        add(index, info, target);
        if (!S_ISDIR(info.st_mode) || info.st_dev != device)
            continue;
        const int inner = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            addTree(index, inner, device, target);
            ::close(inner);
        }
    }
}

Index indexOf(const QList<Target>& targets) {
    Index index;
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray path = QFile::encodeName(targets.at(i).path);
        struct stat info {};
        // A file named on lsof's command line is followed if it is a link; +D takes the folder itself.
        if (::stat(path.constData(), &info) != 0)
            continue;
        add(index, info, i);
        if (!targets.at(i).isDirectory || !S_ISDIR(info.st_mode))
            continue;
        const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            addTree(index, folder, info.st_dev, i);
            ::close(folder);
        }
    }
    return index;
}

// Marks the targets that hold `key`; `left` counts the targets not yet held by this process.
void mark(const Index& index, const FileKey& key, std::vector<bool>& held, int& left) {
    const auto found = index.constFind(key);
    if (found == index.constEnd())
        return;
    for (const int target : *found) {
        if (!held[size_t(target)]) {
            held[size_t(target)] = true;
            --left;
        }
    }
}

// Marks the targets that hold what the link `name` leads to; false when it leads nowhere this program may look.
bool markPath(const Index& index, int folder, const char* name, std::vector<bool>& held, int& left) {
    struct stat info {};
    if (::fstatat(folder, name, &info, 0) != 0)
        return false;
    mark(index, FileKey{info.st_dev, info.st_ino}, held, left);
    return true;
}

// A whole file of /proc read into a buffer that is used again for the next one.
std::string_view readProcFile(int folder, const char* name, std::vector<char>& buffer) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    size_t size = 0;
    for (;;) {
        if (buffer.size() - size < 4096)
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got <= 0)
            break;
        size += size_t(got);
    }
    ::close(fd);
    return std::string_view(buffer.data(), size);
}

// The number at the start of `text` in the given base; `text` moves past it.
unsigned long long number(std::string_view& text, int base) {
    unsigned long long value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'                     ? c - '0'
                          : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                   : 99;
        if (digit >= base)
            break;
        value = value * unsigned(base) + unsigned(digit);
    }
    text.remove_prefix(i);
    return value;
}

void skipField(std::string_view& text) {
    const size_t space = text.find(' ');
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
}

// The query of one mapping of /proc/<pid>/maps by ioctl, from Linux 6.11 on (its uapi layout in <linux/fs.h>), which
// gives a mapped file's device and inode without the kernel writing out its path.
struct MappingQuery {
    quint64 size;
    quint64 queryFlags;
    quint64 queryAddress;
    quint64 start, end, flags, pageSize, offset, inode;
    quint32 deviceMajor, deviceMinor, nameSize, buildIdSize;
    quint64 nameAddress, buildIdAddress;
};
constexpr unsigned long mappingQueryRequest = _IOWR('f', 17, MappingQuery);
constexpr quint64 fileBackedMapping = 0x10;
constexpr quint64 coveringOrNextMapping = 0x20;

// Marks the files mapped by the process whose maps file is open at `maps`; false when the kernel has no query.
bool queryMappedFiles(const Index& index, int maps, std::vector<bool>& held, int& left) {
    MappingQuery query{};
    quint64 address = 0;
    for (;;) {
        query = MappingQuery{};
        query.size = sizeof query;
        query.queryFlags = fileBackedMapping | coveringOrNextMapping;
        query.queryAddress = address;
        if (::ioctl(maps, mappingQueryRequest, &query) != 0)
            return errno != ENOTTY && errno != EINVAL;
        mark(index, FileKey{::makedev(query.deviceMajor, query.deviceMinor), ino_t(query.inode)}, held, left);
        if (left == 0 || query.end <= address)
            return true;
        address = query.end;
    }
}

// The mapped files of /proc/<pid>/maps: "<range> <perms> <offset> <major>:<minor> <inode> <path>".
void markMappedFiles(const Index& index, int process, std::vector<bool>& held, int& left, std::vector<char>& buffer) {
    static std::atomic<bool> queryWorks = true;
    if (queryWorks) {
        const int maps = ::openat(process, "maps", O_RDONLY | O_CLOEXEC);
        if (maps < 0)
            return;
        const bool answered = queryMappedFiles(index, maps, held, left);
        ::close(maps);
        if (answered)
            return;
        queryWorks = false;
    }
    std::string_view maps = readProcFile(process, "maps", buffer);
    while (!maps.empty() && left > 0) {
        const size_t end = maps.find('\n');
        std::string_view line = maps.substr(0, end);
        maps.remove_prefix(end == std::string_view::npos ? maps.size() : end + 1);
        skipField(line);
        skipField(line);
        skipField(line);
        const unsigned major = unsigned(number(line, 16));
        if (line.empty() || line.front() != ':')
            continue;
        line.remove_prefix(1);
        const unsigned minor = unsigned(number(line, 16));
        if (line.empty() || line.front() != ' ')
            continue;
        line.remove_prefix(1);
        const unsigned long long inode = number(line, 10);
        if (inode != 0)
            mark(index, FileKey{::makedev(major, minor), ino_t(inode)}, held, left);
    }
}

} // namespace

QList<QStringList> holders(const QList<Target>& targets, const std::function<bool(const QString& command)>& ignore) {
    QList<QStringList> result(targets.size());
    const Index index = indexOf(targets);
    if (index.isEmpty())
        return result;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Directory processes(proc >= 0 ? ::fdopendir(proc) : nullptr);
    if (!processes)
        return result;
    std::vector<char> buffer(1 << 16);
    while (const dirent* entry = ::readdir(processes.get())) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const int process = ::openat(proc, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0)
            continue;
        std::vector<bool> held(size_t(targets.size()), false);
        int left = int(targets.size());
        markPath(index, process, "cwd", held, left);
        markPath(index, process, "root", held, left);
        // Without a program to look at (a kernel thread, a process that is ending, one of another user's) there are
        // no descriptors or mappings to look at either.
        if (markPath(index, process, "exe", held, left) && left > 0) {
            const int fds = ::openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            Directory descriptors(fds >= 0 ? ::fdopendir(fds) : nullptr);
            if (fds >= 0 && !descriptors)
                ::close(fds);
            while (descriptors && left > 0) {
                const dirent* fd = ::readdir(descriptors.get());
                if (!fd)
                    break;
                if (fd->d_name[0] != '.')
                    markPath(index, ::dirfd(descriptors.get()), fd->d_name, held, left);
            }
            if (left > 0)
                markMappedFiles(index, process, held, left, buffer);
        }
        if (left == int(targets.size())) {
            ::close(process);
            continue;
        }
        // Only a process that holds something needs its name: to be left out when it is on the ignore list.
        std::string_view name = readProcFile(process, "comm", buffer);
        ::close(process);
        if (!name.empty() && name.back() == '\n')
            name.remove_suffix(1);
        const QString command = QString::fromLocal8Bit(name.data(), qsizetype(name.size()));
        if (command.isEmpty() || (ignore && ignore(command)))
            continue;
        for (int i = 0; i < targets.size(); ++i)
            if (held[size_t(i)])
                result[i] << command;
    }
    return result;
}

bool processTableIsComplete() {
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    bool mounted = false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || fields.at(4) != "/proc")
            continue;
        mounted = true;
        // Options after the " - " separator: "proc proc rw,hidepid=invisible".
        const qsizetype separator = line.indexOf(" - ");
        const QByteArray superOptions = separator < 0 ? QByteArray() : line.mid(separator + 3);
        if (superOptions.contains("hidepid=") && !superOptions.contains("hidepid=0") &&
            !superOptions.contains("hidepid=off"))
            return false;
    }
    return mounted && ::access("/proc/self/fd", R_OK | X_OK) == 0;
}

} // namespace OpenFiles
