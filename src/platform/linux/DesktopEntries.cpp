#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace DesktopEntries {

namespace {

// The Name keys to try, most specific first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList localeSuffixes() {
    QString value;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            break;
    }
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX"))
        return {};
    QString modifier;
    if (const qsizetype at = value.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = value.mid(at + 1);
        value.truncate(at);
    }
    if (const qsizetype dot = value.indexOf(QLatin1Char('.')); dot >= 0)
        value.truncate(dot);
    QString lang = value, country;
    if (const qsizetype underscore = value.indexOf(QLatin1Char('_')); underscore >= 0) {
        lang = value.left(underscore);
        country = value.mid(underscore + 1);
    }
    QStringList suffixes;
    if (!country.isEmpty() && !modifier.isEmpty())
        suffixes << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        suffixes << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        suffixes << lang + QLatin1Char('@') + modifier;
    suffixes << lang;
    return suffixes;
}

// The escapes of a string value: \s \n \t \r and \\.
QString unescapeValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += QLatin1Char('\\');
            out += next;
            break;
        }
    }
    return out;
}

// The program of an Exec line: its first word, with the quoting rules of Exec undone.
QString execProgram(const QString& exec) {
    qsizetype i = 0;
    while (i < exec.size() && exec.at(i).isSpace())
        ++i;
    QString word;
    if (i < exec.size() && exec.at(i) == QLatin1Char('"')) {
        for (++i; i < exec.size() && exec.at(i) != QLatin1Char('"'); ++i) {
            if (exec.at(i) == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            word += exec.at(i);
        }
        return word;
    }
    while (i < exec.size() && !exec.at(i).isSpace())
        word += exec.at(i++);
    return word;
}

bool isTrue(const QString& value) {
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The keys of the [Desktop Entry] group, values unescaped. Nothing when the file cannot be read.
std::optional<QHash<QString, QString>> readGroup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

enum class Listing { listedOnly, anyWithExec };

std::optional<Entry> entryFrom(const QString& path, const QStringList& suffixes, Listing listing) {
    const std::optional<QHash<QString, QString>> keys = readGroup(path);
    if (!keys)
        return std::nullopt;
    const QString exec = keys->value(QStringLiteral("Exec")).trimmed();
    if (exec.isEmpty())
        return std::nullopt;
    if (listing == Listing::listedOnly &&
        (isTrue(keys->value(QStringLiteral("NoDisplay"))) || isTrue(keys->value(QStringLiteral("Hidden")))))
        return std::nullopt;
    Entry entry;
    entry.id = QFileInfo(path).completeBaseName();
    entry.path = path;
    entry.exec = execProgram(exec);
    entry.startupWMClass = keys->value(QStringLiteral("StartupWMClass"));
    entry.icon = keys->value(QStringLiteral("Icon"));
    for (const QString& suffix : suffixes) {
        entry.name = keys->value(QStringLiteral("Name[") + suffix + QLatin1Char(']'));
        if (!entry.name.isEmpty())
            break;
    }
    if (entry.name.isEmpty())
        entry.name = keys->value(QStringLiteral("Name"));
    if (entry.name.isEmpty())
        entry.name = entry.id;
    return entry;
}

} // namespace

QStringList applicationFolders() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders;
    const QStringList dirs = dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (auto it = dirs.crbegin(); it != dirs.crend(); ++it)
        folders << QDir(*it).filePath(QStringLiteral("applications"));
    folders << QDir(dataHome).filePath(QStringLiteral("applications"));
    folders.removeDuplicates();
    return folders;
}

QList<Entry> scan() {
    // The winning file of each id first; only then do its keys decide whether it is listed.
    QHash<QString, QString> winners;
    QStringList order;
    for (const QString& folder : applicationFolders()) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            const QString id = file.completeBaseName();
            if (!winners.contains(id))
                order << id;
            winners.insert(id, file.filePath());
        }
    }
    const QStringList suffixes = localeSuffixes();
    QList<Entry> entries;
    for (const QString& id : order)
        if (std::optional<Entry> entry = entryFrom(winners.value(id), suffixes, Listing::listedOnly))
            entries << *entry;
    return entries;
}

namespace {
std::optional<Entry> readEntryFile(const QString& path, Listing listing) {
    if (!path.endsWith(QLatin1String(".desktop")) || !QFileInfo(path).isFile())
        return std::nullopt;
    return entryFrom(path, localeSuffixes(), listing);
}
} // namespace

std::optional<Entry> readFile(const QString& path) {
    return readEntryFile(path, Listing::listedOnly);
}

std::optional<Entry> readChosenFile(const QString& path) {
    return readEntryFile(path, Listing::anyWithExec);
}

} // namespace DesktopEntries
