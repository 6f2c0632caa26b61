#include "platform/Autostart.h"

#include "base/AppPaths.h"
#include "base/AtomicFile.h"
#include "base/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <unistd.h>

namespace Autostart {

namespace {

QString configHome() {
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : value;
}

// One word of an Exec line: quoted when it holds a reserved character, '%' doubled; then the string escape of
// the file format doubles every backslash once more.
QString execWord(const QString& word) {
    static const QRegularExpression reserved(QStringLiteral("[\\s\"'\\\\><~|&;$*?#()`]"));
    QString quoted = word;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (quoted.contains(reserved)) {
        QString inner;
        for (const QChar c : std::as_const(quoted)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        quoted = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

} // namespace

QString entryPath() {
    return configHome() + QStringLiteral("/autostart/com.ombrelian.quietkeep.desktop");
}

bool isEnabled() {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed().toLower() != "true";
    }
    return true;
}

void setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            throw systemFailure(path, errno);
        return;
    }
    AppPaths::ensureFolder(QFileInfo(path).absolutePath());
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        throw Failure(QStringLiteral("The program's own path is not known."));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quietkeep\n"
                                         "Exec=%1\n"
                                         "Icon=com.ombrelian.quietkeep\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execWord(program));
    writeFileAtomically(path, entry.toUtf8(), 0644);
}

} // namespace Autostart
