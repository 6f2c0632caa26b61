// quietkeep-diskimage: creates, attaches, detaches and lists the encrypted folder-vault volumes.
//
//   quietkeep-diskimage create -size <n>g -type SPARSEBUNDLE -fs APFS -encryption AES-256 -stdinpass
//                              -volname <name> <bundle path>
//   quietkeep-diskimage attach -stdinpass [-plist] <bundle path>
//   quietkeep-diskimage detach <mount point> [-force]
//   quietkeep-diskimage info [-plist]
//
// Passphrases come only on standard input (-stdinpass). Exit status 0 on success; otherwise 1 with one line on
// standard error (2 for a command line that is not understood).
#include "DiskImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

constexpr int failureStatus = 1;
constexpr int usageStatus = 2;

class UsageError {
public:
    explicit UsageError(QString text) : message(std::move(text)) {}
    QString message;
};

const char* usageText =
    "usage: quietkeep-diskimage create -size <n>g -type SPARSEBUNDLE -fs APFS -encryption AES-256 -stdinpass "
    "-volname <name> <bundle path>\n"
    "       quietkeep-diskimage attach -stdinpass [-plist] <bundle path>\n"
    "       quietkeep-diskimage detach <mount point> [-force]\n"
    "       quietkeep-diskimage info [-plist]\n";

// Options and at most one operand, in any order.
struct CommandLine {
    QStringList flags;
    QHash<QString, QString> values;
    std::optional<QString> operand;

    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
};

CommandLine parse(const QString& verb, const QStringList& arguments, const QStringList& flagNames,
                  const QStringList& valueNames, bool wantsOperand) {
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (flagNames.contains(argument)) {
            line.flags.append(argument);
        } else if (valueNames.contains(argument)) {
            if (i + 1 >= arguments.size())
                throw UsageError(verb + QStringLiteral(": ") + argument + QStringLiteral(" needs a value"));
            line.values.insert(argument, arguments[++i]);
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            throw UsageError(verb + QStringLiteral(": unknown option ") + argument);
        } else if (!wantsOperand || line.operand) {
            throw UsageError(verb + QStringLiteral(": unexpected argument \"") + argument + u'"');
        } else {
            line.operand = argument;
        }
    }
    if (wantsOperand && !line.operand)
        throw UsageError(verb + QStringLiteral(": a path is needed"));
    return line;
}

void requireValue(const CommandLine& line, const QString& verb, const char* option, const char* expected) {
    const QString value = line.values.value(QLatin1String(option), QLatin1String(expected));
    if (value.compare(QLatin1String(expected), Qt::CaseInsensitive) != 0)
        throw UsageError(verb + QStringLiteral(": only ") + QLatin1String(option) + u' ' + QLatin1String(expected) +
                         QStringLiteral(" is offered"));
}

void requireStdinPass(const CommandLine& line, const QString& verb) {
    if (!line.has("-stdinpass"))
        throw UsageError(verb + QStringLiteral(": the passphrase is read with -stdinpass only"));
}

void writeOut(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw DiskImage::ToolError(QStringLiteral("cannot write to standard output"));
}

int run(const QStringList& all) {
    if (all.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    const QString verb = all.first();
    const QStringList arguments = all.mid(1);
    if (verb == QLatin1String("create")) {
        const CommandLine line = parse(verb, arguments, {QStringLiteral("-stdinpass")},
                                       {QStringLiteral("-size"), QStringLiteral("-type"), QStringLiteral("-fs"),
                                        QStringLiteral("-encryption"), QStringLiteral("-volname")},
                                       true);
        requireStdinPass(line, verb);
        requireValue(line, verb, "-type", "SPARSEBUNDLE");
        requireValue(line, verb, "-fs", "APFS");
        requireValue(line, verb, "-encryption", "AES-256");
        if (!line.values.contains(QStringLiteral("-size")))
            throw UsageError(verb + QStringLiteral(": -size is needed"));
        const quint64 size = DiskImage::parseSize(line.values.value(QStringLiteral("-size")));
        QString path = *line.operand;
        if (!path.endsWith(QLatin1String(DiskImage::bundleSuffix)))
            path += QLatin1String(DiskImage::bundleSuffix);
        const QByteArray passphrase = DiskImage::readPassphrase();
        DiskImage::create(path, line.values.value(QStringLiteral("-volname"), QStringLiteral("untitled")), size,
                          passphrase);
        writeOut(QStringLiteral("created: %1\n").arg(path).toUtf8());
    } else if (verb == QLatin1String("attach")) {
        const CommandLine line =
            parse(verb, arguments, {QStringLiteral("-stdinpass"), QStringLiteral("-plist")}, {}, true);
        requireStdinPass(line, verb);
        const QByteArray passphrase = DiskImage::readPassphrase();
        const DiskImage::Attached attached = DiskImage::attach(*line.operand, passphrase);
        writeOut(line.has("-plist") ? DiskImage::attachPlist(attached) : (attached.mountPoint + u'\n').toUtf8());
    } else if (verb == QLatin1String("detach")) {
        const CommandLine line = parse(verb, arguments, {QStringLiteral("-force")}, {}, true);
        DiskImage::detach(*line.operand, line.has("-force"));
    } else if (verb == QLatin1String("info")) {
        const CommandLine line = parse(verb, arguments, {QStringLiteral("-plist")}, {}, false);
        const QList<DiskImage::Attached> images = DiskImage::info();
        if (line.has("-plist")) {
            writeOut(DiskImage::infoPlist(images));
        } else {
            QString text;
            for (const DiskImage::Attached& image : images)
                text += image.imagePath + u'\t' + image.mountPoint + u'\n';
            writeOut(text.toUtf8());
        }
    } else {
        throw UsageError(QStringLiteral("unknown command \"") + verb + u'"');
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quietkeep-diskimage: %s\n%s", qPrintable(error.message), usageText);
        return usageStatus;
    } catch (const DiskImage::ToolError& error) {
        QString line = error.message();
        line.replace(u'\n', u' ');
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        return failureStatus;
    }
}
