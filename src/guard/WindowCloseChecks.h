#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

// What the window-close sweep asks the system: which folders the file manager's windows show and whether some
// process holds a path open. Stateless; await the coroutines from the GUI thread.
namespace WindowCloseChecks {

// An absolute path in the one form used for comparisons: no trailing "/", no empty, "." or ".." components.
QString standardizedPath(const QString& path);

// Whether `folder` (standardized) or a folder inside it is among `shownPaths` (standardized); a parent of it is not.
bool isShownInFileManager(const QString& folder, const QSet<QString>& shownPaths);

constexpr std::chrono::milliseconds fileManagerTimeLimit{2000};

// The standardized paths of the folders the file manager's windows show; empty on any failure or timeout.
QCoro::Task<QSet<QString>> fetchOpenFileManagerPaths(std::chrono::milliseconds timeLimit = fileManagerTimeLimit);

// The open-files lister and the time one run may take.
struct Lister {
    QString executable;
    std::chrono::milliseconds timeLimit;
};
Lister defaultLister(); // lsof from /usr/bin or /usr/sbin, 20 seconds

// Names of processes whose open files never count (indexers, thumbnailers, the file manager, this program),
// matched as parts of the process name as the kernel reports it (at most 15 characters), ignoring case.
const QStringList& ignoredProcessNames();
bool isIgnoredProcessName(const QString& processName);

// Whether some process outside the ignore list holds `path` open, or anything under it when `isDirectory`, as the
// lister answers. A lister that cannot be started answers false; one that does not finish within its time limit
// answers true, so nothing is relocked on a guess.
QCoro::Task<bool> hasOpenFileHandles(QString path, bool isDirectory, Lister lister = defaultLister());

struct Candidate {
    QString path; // standardized
    bool isDirectory = false;
};

// For each candidate, hasOpenFileHandles()'s answer, from one pass over the process table for all of them; where
// the table hides processes, from one lister run each. A pass still running after the lister's time limit (a file
// system that does not answer) counts everything as held, and so does every call until that pass has ended.
QCoro::Task<QList<bool>> heldOpen(QList<Candidate> candidates, Lister lister = defaultLister());
// True when heldOpen() answers for many candidates with one pass, false when it runs the lister for each.
bool answersInOnePass();

} // namespace WindowCloseChecks
