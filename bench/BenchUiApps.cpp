// quietkeep-bench ui, the app and file lock screens: the time from each typed search character to the filtered
// list's next paint, in the app picker over 200 and over 500 installed applications (desktop entries written to a
// temporary folder) and on the app lock and file lock screens over the run's 200 locked apps and 200 sealed items;
// the time from clearing the query (every row back) to the next paint; and the time from "Add App" (the rescan of
// the entries included) to the picker's first paint. Each is the median of 20 rounds of two keystrokes and a clear.
#include "BenchUi.h"

#include "store/VaultStore.h"
#include "ui/screens/apps/AppLockView.h"
#include "ui/screens/apps/AppPickerSheet.h"
#include "ui/screens/files/FileLockView.h"
#include "ui/shell/MainView.h"
#include "ui/style/CardList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

constexpr int samples = 20;
constexpr int installedSizes[] = {200, 500};

void writeEntries(const QString& folder, int count) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile entry(folder + QStringLiteral("/org.bench.Tool%1.desktop").arg(i, 3, 10, QLatin1Char('0')));
        if (entry.open(QIODevice::WriteOnly))
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool %1\nExec=/bin/true\n")
                            .arg(i, 3, 10, QLatin1Char('0'))
                            .toUtf8());
    }
}

void typeKey(QWidget* edit, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
}

struct SearchTimes {
    double typed;
    double cleared;
};

// Typing "1" and then "2" into `edit` (the list shrinks at each), then selecting the query and deleting it (every
// row comes back), each keystroke to the list's next paint.
SearchTimes searchTimes(QWidget* edit, CardList* list) {
    QList<double> typed, cleared;
    const auto keystroke = [&](int key, const QString& text) {
        return BenchUi::millisecondsToFirstPaint([&] {
            typeKey(edit, key, text);
            return list->widget();
        });
    };
    for (int i = 0; i < samples; ++i) {
        BenchUi::waitFor([list] { return list->isComplete(); });
        typed << keystroke(Qt::Key_1, QStringLiteral("1")) << keystroke(Qt::Key_2, QStringLiteral("2"));
        typeKey(edit, Qt::Key_A, QString(), Qt::ControlModifier);
        cleared << keystroke(Qt::Key_Backspace, QString());
    }
    return {BenchUi::median(typed), BenchUi::median(cleared)};
}

const UiMeasurement measurement("app and file lock searches", [](UiBenchContext& context) -> UiMeasurement::Result {
    QTemporaryDir system;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system.path()));

    UiMeasurement::Result result;
    for (const int installed : installedSizes) {
        writeEntries(system.path() + QStringLiteral("/applications"), installed);
        const QString picker = QStringLiteral("picker") + QString::number(installed);
        AppLockView screen(context.store, &context.window);
        screen.resize(660, 540);
        screen.show();
        auto* add = screen.findChild<QPushButton*>(QStringLiteral("addAppButton"));
        QList<double> opened;
        for (int i = 0; i < samples; ++i) {
            opened << BenchUi::millisecondsToFirstPaint([&]() -> QWidget* {
                add->click();
                return screen.picker();
            });
            if (i + 1 < samples) {
                screen.picker()->reject();
                BenchUi::waitFor([&screen] { return !screen.picker(); });
            }
        }
        result << qMakePair(picker + QStringLiteral("_open_median_ms"), BenchUi::median(opened));
        AppPickerSheet* sheet = screen.picker();
        const SearchTimes pickerTimes = searchTimes(sheet->findChild<QLineEdit*>(QStringLiteral("searchEdit")),
                                                    sheet->findChild<CardList*>(QStringLiteral("appList")));
        result << qMakePair(picker + QStringLiteral("_search_median_ms"), pickerTimes.typed)
               << qMakePair(picker + QStringLiteral("_search_clear_median_ms"), pickerTimes.cleared);
        sheet->reject();
        BenchUi::waitFor([&screen] { return !screen.picker(); });
        if (installed != installedSizes[0])
            continue;
        const SearchTimes appTimes = searchTimes(screen.findChild<QLineEdit*>(QStringLiteral("searchFieldEdit")),
                                                 screen.findChild<CardList*>(QStringLiteral("appCards")));
        result << qMakePair(QStringLiteral("app_lock_search_median_ms"), appTimes.typed)
               << qMakePair(QStringLiteral("app_lock_search_clear_median_ms"), appTimes.cleared);
    }
    {
        FileLockView screen(context.store, &context.window);
        screen.resize(660, 540);
        screen.show();
        const SearchTimes fileTimes = searchTimes(screen.findChild<QLineEdit*>(QStringLiteral("searchFieldEdit")),
                                                  screen.findChild<CardList*>(QStringLiteral("fileCards")));
        result << qMakePair(QStringLiteral("file_lock_search_median_ms"), fileTimes.typed)
               << qMakePair(QStringLiteral("file_lock_search_clear_median_ms"), fileTimes.cleared);
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
    return result;
});

} // namespace
