#pragma once

#include "platform/SingleInstance.h"

#include <QString>
#include <QStringList>

// `quietkeep [PATH…]`, `quietkeep --lock PATH…`, `--help`, `--version`.
struct CommandLine {
    enum class Action { run, help, version, usageError };

    Action action = Action::run;
    InstanceRequest request; // for run: the paths made absolute against the working folder, and cleaned
    QString text;            // for help and version: what to print; for usageError: the error, then the usage

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments, const QString& workingFolder);
};

// A path that names a sealed container: its extension, in any case, is "qkeep". Only the name is looked at.
bool isSealedContainerPath(const QString& path);

// The paths of `request` that the program does nothing with (plain paths that are not containers), each with the
// line that says so.
QStringList skippedPathLines(const InstanceRequest& request);
