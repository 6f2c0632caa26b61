#pragma once

#include <QString>

// Where the program keeps its files.
namespace AppPaths {

// The data folder "<XDG data home>/Ombrelian/Quietkeep" (not created here).
QString dataFolder();

// Creates `path` and every missing parent folder; throws Failure when that is impossible.
void ensureFolder(const QString& path);

} // namespace AppPaths
