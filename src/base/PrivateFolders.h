#pragma once

#include <QString>

// Folders that only this user may enter: the data folder and its "Vaults" and "Intruders", the runtime folders.
// Qt Core only, so that quietkeep-diskimage shares it.
namespace PrivateFolders {

// Creates `path` and every missing folder above it with mode 0700. The folder itself, new or not (or the one a link
// at its place leads to), must be this user's, and ends with no permissions for group and others. Throws Failure
// otherwise.
void ensure(const QString& path);

// When `path` exists and is this user's, takes away every permission of group and others; nothing else.
void tightenIfPresent(const QString& path);

// The user's runtime folder, $XDG_RUNTIME_DIR: set, absolute, and a folder of this user with mode 0700. Throws
// Failure otherwise.
QString runtimeFolder();

} // namespace PrivateFolders
