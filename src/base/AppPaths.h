#pragma once

#include <QString>

// Where the program keeps its files.
namespace AppPaths {

// The data folder "<XDG data home>/Ombrelian/Quietkeep" (not created here).
QString dataFolder();

// The runtime folder "<runtime dir>/Quietkeep" of the instance socket and the mounted vaults (not created here);
// empty without a runtime dir.
QString runtimeFolder();

// `path` with every link resolved, for comparing paths written differently; the cleaned absolute path when it
// does not exist.
QString canonicalPath(const QString& path);

// Creates `path` and every missing parent folder; throws Failure when that is impossible. For folders that may be
// shared; the program's own folders go through PrivateFolders::ensure().
void ensureFolder(const QString& path);

// Takes group and other permissions away from the data folder and from every file and folder of this user directly
// inside it, for folders and files that older versions created with wider modes. Missing folders are left alone.
void tightenDataFolder();

} // namespace AppPaths
