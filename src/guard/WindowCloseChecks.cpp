#include "guard/WindowCloseChecks.h"

#include "base/ToolRunner.h"
#include "platform/FileManagerWindows.h"
#include "platform/OpenFiles.h"

#include <QDir>
#include <QFutureWatcher>
#include <QLocale>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>

#include <atomic>

namespace WindowCloseChecks {

namespace {
// Output that is not valid UTF-8 counts as empty.
QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

QString standardizedPath(const QString& path) {
    if (path.isEmpty())
        return path;
    QString clean = QDir::cleanPath(path);
    // ".." above the root stays in a cleaned path; it names the root itself.
    while (clean.startsWith(QLatin1String("/../")))
        clean.remove(0, 3);
    if (clean == QLatin1String("/.."))
        clean = QStringLiteral("/");
    return clean;
}

bool isShownInFileManager(const QString& folder, const QSet<QString>& shownPaths) {
    const QString inside = folder + QLatin1Char('/');
    for (const QString& shown : shownPaths) {
        if (shown == folder || shown.startsWith(inside))
            return true;
    }
    return false;
}

QCoro::Task<QSet<QString>> fetchOpenFileManagerPaths(std::chrono::milliseconds timeLimit) {
    const QStringList locations = co_await FileManagerWindows::openLocations(timeLimit);
    QSet<QString> paths;
    for (const QString& location : locations)
        paths.insert(standardizedPath(location));
    co_return paths;
}

Lister defaultLister() {
    return Lister{ToolRunner::firstExecutable({QStringLiteral("/usr/bin/lsof"), QStringLiteral("/usr/sbin/lsof")}),
                  std::chrono::seconds(20)};
}

const QStringList& ignoredProcessNames() {
    static const QStringList names{
        // The indexers, previewers and system daemons of the original list, and this program.
        QStringLiteral("mds"),
        QStringLiteral("mds_stores"),
        QStringLiteral("mdworker"),
        QStringLiteral("QuickLook"),
        QStringLiteral("Finder"),
        QStringLiteral("Spotlight"),
        QStringLiteral("fileproviderd"),
        QStringLiteral("revisiond"),
        QStringLiteral("cloudd"),
        QStringLiteral("fseventsd"),
        QStringLiteral("deleted"),
        QStringLiteral("Quietkeep"),
        // Desktop search indexers: tracker-miner-fs-3, tracker-extract-3, localsearch-3, baloo_file(_extractor).
        QStringLiteral("tracker-miner"),
        QStringLiteral("tracker-extract"),
        QStringLiteral("localsearch"),
        QStringLiteral("baloo_file"),
        // File metadata and thumbnails: ffmpegthumbnailer, evince-thumbnailer, gnome-thumbnail-font and others
        // by "thumbnail"; the rest by their names cut at 15 characters.
        QStringLiteral("gvfsd-metadata"),
        QStringLiteral("tumblerd"),
        QStringLiteral("thumbnail"),
        QStringLiteral("totem-video-thu"),
        QStringLiteral("gdk-pixbuf-thum"),
        QStringLiteral("gsf-office-thum"),
        // The file manager whose windows are judged by the folders it reports.
        QStringLiteral("nautilus"),
    };
    return names;
}

bool isIgnoredProcessName(const QString& processName) {
    const QLocale locale;
    static const QStringList lowered = [&locale] {
        QStringList names;
        for (const QString& ignored : ignoredProcessNames())
            names << locale.toLower(ignored);
        return names;
    }();
    const QString name = locale.toLower(processName);
    return std::any_of(lowered.cbegin(), lowered.cend(),
                       [&](const QString& ignored) { return name.contains(ignored); });
}

QCoro::Task<bool> hasOpenFileHandles(QString path, bool isDirectory, Lister lister) {
    ToolRunner::Request request;
    request.executable = lister.executable;
    // No name look-ups, field output with the command name; "+D" searches the whole tree, "--" ends the options.
    request.arguments = QStringList{QStringLiteral("-n"),
                                    QStringLiteral("-P"),
                                    QStringLiteral("-F"),
                                    QStringLiteral("c"),
                                    isDirectory ? QStringLiteral("+D") : QStringLiteral("--"),
                                    path};
    request.standardInput = QByteArray();
    request.timeLimit = lister.timeLimit;
    const ToolRunner::Outcome outcome = co_await ToolRunner::run(request);
    if (!outcome.started)
        co_return false;
    if (outcome.timedOut)
        co_return true;
    const QStringList lines = decodeUtf8(outcome.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('c')) && !isIgnoredProcessName(line.mid(1)))
            co_return true;
    }
    co_return false;
}

bool answersInOnePass() {
    return OpenFiles::processTableIsComplete();
}

QCoro::Task<QList<bool>> heldOpen(QList<Candidate> candidates, Lister lister) {
    QList<bool> held;
    if (!answersInOnePass()) {
        for (const Candidate& candidate : std::as_const(candidates))
            held << co_await hasOpenFileHandles(candidate.path, candidate.isDirectory, lister);
        co_return held;
    }
    static std::atomic<bool> passRunning = false;
    const QList<bool> everything(candidates.size(), true);
    if (passRunning.exchange(true))
        co_return everything;
    QList<OpenFiles::Target> targets;
    for (const Candidate& candidate : std::as_const(candidates))
        targets << OpenFiles::Target{candidate.path, candidate.isDirectory};
    QFutureWatcher<QList<QStringList>> watcher;
    watcher.setFuture(QtConcurrent::run([targets] {
        QList<QStringList> holders = OpenFiles::holders(targets, isIgnoredProcessName);
        passRunning = false;
        return holders;
    }));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QFutureWatcher<QList<QStringList>>::finished, lister.timeLimit);
    if (!watcher.isFinished())
        co_return everything;
    for (const QStringList& holders : watcher.result())
        held << !holders.isEmpty();
    co_return held;
}

} // namespace WindowCloseChecks
