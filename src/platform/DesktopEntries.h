#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The installed applications, read from the desktop entries of the XDG application folders.
namespace DesktopEntries {

struct Entry {
    QString id;             // the file name without ".desktop"
    QString name;           // Name in the user's language, else Name, else the id
    QString path;           // the entry file
    QString exec;           // the program of Exec (its first word, unquoted)
    QString startupWMClass; // empty when not given
    QString icon;           // empty when not given
};

// "$XDG_DATA_DIRS/*/applications" from the least to the most important, then "$XDG_DATA_HOME/applications".
QStringList applicationFolders();

// Every listed application: the top level of each folder, dot files skipped, a later folder's entry replacing an
// earlier one with the same id. The winning entry is dropped when it sets NoDisplay or Hidden, or has no Exec.
// Unreadable folders and files are skipped; the result is in no particular order.
QList<Entry> scan();

// One entry file read on its own (the same rules); nothing when it is not a listed application.
std::optional<Entry> readFile(const QString& path);

// An entry file the user chose: any entry with Exec, also one that NoDisplay or Hidden keeps out of the
// listing. Nothing when the file is not a ".desktop" file, cannot be read or has no Exec.
std::optional<Entry> readChosenFile(const QString& path);

} // namespace DesktopEntries
