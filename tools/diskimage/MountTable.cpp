#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace MountTable {

QString unescapeField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QFile::decodeName(out);
}

QList<Mount> parse(const QByteArray& mountinfo) {
    QList<Mount> mounts;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 7 || separator < 0 || separator + 2 >= fields.size())
            continue;
        Mount mount{unescapeField(fields[4]), unescapeField(fields[separator + 1]),
                    unescapeField(fields[separator + 2])};
        if (separator + 3 < fields.size()) {
            for (const QByteArray& option : fields[separator + 3].split(',')) {
                bool ok = false;
                const uint user = option.startsWith("user_id=") ? option.mid(8).toUInt(&ok) : 0;
                if (ok)
                    mount.userId = user;
            }
        }
        mounts.append(mount);
    }
    return mounts;
}

QList<Mount> read() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QList<Mount> gocryptfsMounts() {
    QList<Mount> result;
    for (const Mount& mount : read()) {
        if (mount.fileSystemType == QLatin1String(gocryptfsType))
            result.append(mount);
    }
    return result;
}

namespace {

bool sameButCommas(const QString& shown, const QString& name) {
    if (shown.size() != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar expected = name[i] == u',' ? QChar(u'_') : name[i];
        if (shown[i] != expected)
            return false;
    }
    return true;
}

// Depth-first over the components still to match; the first path that is a gocryptfs cipher folder wins.
std::optional<QString> resolve(const QString& folder, const QStringList& rest) {
    if (rest.isEmpty()) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("gocryptfs.conf"))))
            return folder;
        return std::nullopt;
    }
    const QString component = rest.first();
    const QStringList tail = rest.mid(1);
    QStringList candidates{component};
    if (component.contains(u'_')) {
        const QStringList entries =
            QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (entry != component && sameButCommas(component, entry))
                candidates.append(entry);
        }
    }
    for (const QString& candidate : candidates) {
        const QString path = folder == QLatin1String("/") ? u'/' + candidate : folder + u'/' + candidate;
        if (!QFileInfo(path).isDir())
            continue;
        if (auto found = resolve(path, tail))
            return found;
    }
    return std::nullopt;
}

} // namespace

QString cipherFolderForSource(const QString& source) {
    if (!source.startsWith(u'/'))
        return source;
    if (QFileInfo::exists(QDir(source).filePath(QStringLiteral("gocryptfs.conf"))))
        return source;
    const QStringList components = source.split(u'/', Qt::SkipEmptyParts);
    return resolve(QStringLiteral("/"), components).value_or(source);
}

} // namespace MountTable
