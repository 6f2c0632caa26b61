#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The mounts of this process's mount namespace, read from /proc/self/mountinfo.
namespace MountTable {

struct Mount {
    QString mountPoint;
    QString fileSystemType;       // "fuse.gocryptfs" for our volumes
    QString source;               // for gocryptfs: its cipher folder, with every "," shown as "_"
    std::optional<uint> userId{}; // a FUSE mount's "user_id": the user who mounted it
};

inline constexpr const char* gocryptfsType = "fuse.gocryptfs";

QList<Mount> parse(const QByteArray& mountinfo);
QList<Mount> read(); // the current table; empty when it cannot be read

// The gocryptfs mounts of the current table, in table order.
QList<Mount> gocryptfsMounts();

// A mountinfo field with its octal escapes ("\040" for a space) decoded.
QString unescapeField(const QByteArray& field);

// The cipher folder a gocryptfs mount source names. gocryptfs shows every "," of the path as "_"; the folder is
// found again by matching each path component against what exists. The source itself when nothing matches.
QString cipherFolderForSource(const QString& source);

} // namespace MountTable
