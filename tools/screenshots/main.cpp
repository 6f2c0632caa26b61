// quietkeep-screenshots [--large-font] OUTPUT_FOLDER [NAME…]: renders every registered shot (or those whose names
// contain one of the NAMEs) offscreen, in the light and the dark appearance, to PNG files in OUTPUT_FOLDER. With
// --large-font the fonts are 25 % larger than the layout (as under a larger desktop font), and the files are named
// <name>-large-font-light.png and <name>-large-font-dark.png.
#include "SampleState.h"
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/UserInterface.h"
#include "ui/models/BiometryLabel.h"
#include "ui/style/AppTheme.h"
#include "ui/style/CardList.h"
#include "ui/style/OmbrelMidnightBackground.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <map>

namespace {

std::vector<Shot*>& registry() {
    static std::vector<Shot*> shots;
    return shots;
}

// Runs the event loop until `done` or the time is up.
template <typename Done> bool settle(Done done, int milliseconds = 3000) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool allCardsBuilt(const QWidget* widget) {
    for (const CardList* list : widget->findChildren<CardList*>())
        if (!list->isComplete())
            return false;
    return true;
}

// Renders one shot in one appearance; false when it could not be written.
bool render(const Shot& shot, bool dark, const QString& suffix, const QString& root, const QString& output,
            QTextStream& log) {
    static int run = 0;
    const QString data = root + QStringLiteral("/data-") + QString::number(++run);
    QDir().mkpath(data);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    auto store = std::make_unique<VaultStore>();
    // The start-up refresh of the mount table ends first (no tool answers here), then the sample takes over.
    QCoro::waitFor(store->refreshMountedVaults());
    SampleState::fill(*store);
    AppThemeModes::applyToApp(dark ? AppThemeMode::dark : AppThemeMode::light);

    ShotContext context{*store, dark};
    std::unique_ptr<QWidget> widget(shot.build(context));
    QWidget* shown = widget.get();
    std::unique_ptr<QWidget> host;
    if (widget->windowType() == Qt::Widget) {
        host = std::make_unique<OmbrelMidnightBackground>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget.release());
        shown = host.get();
    }
    shown->resize(shot.size.isEmpty() ? shown->sizeHint() : shot.size);
    shown->show();
    BiometryLabel::instance();
    settle([] { return BiometryLabel::instance().isKnown(); });
    // Painting starts the lazy card lists; render again once every card is built.
    shown->grab();
    settle([shown] { return allCardsBuilt(shown); });
    settle([] { return false; }, 50);
    const QString file =
        QDir(output).filePath(shot.name + suffix + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    const bool saved = shown->grab().save(file);
    log << (saved ? "wrote " : "could not write ") << file << Qt::endl;
    host.reset();
    widget.reset();
    store.reset();
    return saved;
}

} // namespace

Shot::Shot(const char* name_, QSize size_, Build build_)
    : name(QString::fromUtf8(name_)), size(size_), build(std::move(build_)) {
    registry().push_back(this);
}

const std::vector<Shot*>& Shot::all() {
    return registry();
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool largeFont = argc > 1 && qstrcmp(argv[1], "--large-font") == 0;
    if (largeFont) {
        // 120 dots per inch for fonts only: text grows by a quarter, the layout's pixels stay.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_FONT_DPI", "120");
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qk-screenshots-XXXXXX"));
    for (const char* folder : {"config", "cache", "runtime"}) {
        const QString path = root.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    // No buses: nothing outside is asked or changed, and the biometry label reads "Login Password".
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-session-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-system-bus");
    qputenv("QK_DISKIMAGE_TOOL", "/nonexistent/quietkeep-diskimage");
    SampleState::prepareFolders(root.path());

    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, !largeFont);
    QApplication::setQuitOnLastWindowClosed(false);
    UserInterface::install();
    QTextStream log(stdout);
    QStringList args = app.arguments().mid(largeFont ? 2 : 1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: quietkeep-screenshots [--large-font] OUTPUT_FOLDER [NAME...]\n";
        return 2;
    }
    const QString output = args.takeFirst();
    QDir().mkpath(output);
    Clock::setSourceForTesting([] { return SampleState::now(); });

    std::map<QString, const Shot*> shots; // by name, so the order is stable
    for (const Shot* shot : Shot::all())
        shots[shot->name] = shot;
    int failures = 0;
    for (const auto& [name, shot] : shots) {
        const bool wanted = args.isEmpty() || std::any_of(args.cbegin(), args.cend(),
                                                          [&name](const QString& part) { return name.contains(part); });
        if (!wanted)
            continue;
        for (const bool dark : {false, true})
            failures +=
                render(*shot, dark, largeFont ? QStringLiteral("-large-font") : QString(), root.path(), output, log)
                    ? 0
                    : 1;
    }
    return failures == 0 ? 0 : 1;
}
