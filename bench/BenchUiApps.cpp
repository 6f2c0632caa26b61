// quietkeep-bench ui, the app and file lock screens: the time from one typed search character to the filtered
// list's next paint, in the app picker over 500 installed applications (desktop entries written to a temporary
// folder) and on the app lock and file lock screens over the run's 200 locked apps and 200 sealed items; and the
// time from "Add App" (the rescan of the 500 entries included) to the picker's first paint. Each is the median of
// 20 samples; clearing the query again (every row back) is given too.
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
constexpr int installedApps = 500;

void writeEntries(const QString& folder) {
    QDir().mkpath(folder);
    for (int i = 0; i < installedApps; ++i) {
        QFile entry(folder + QStringLiteral("/org.bench.Tool%1.desktop").arg(i, 3, 10, QLatin1Char('0')));
        if (entry.open(QIODevice::WriteOnly))
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool %1\nExec=/bin/true\n")
                            .arg(i, 3, 10, QLatin1Char('0'))
                            .toUtf8());
    }
}

void typeKey(QWidget* edit, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
}

struct SearchTimes {
    double typed;
    double cleared;
};

// Typing "1" into `edit` (the list shrinks), then Backspace (every row comes back), each to the list's next paint.
SearchTimes searchTimes(QWidget* edit, CardList* list) {
    QList<double> typed, cleared;
    for (int i = 0; i < samples; ++i) {
        BenchUi::waitFor([list] { return list->isComplete(); });
        typed << BenchUi::millisecondsToFirstPaint([&] {
            typeKey(edit, Qt::Key_1, QStringLiteral("1"));
            return list->widget();
        });
        cleared << BenchUi::millisecondsToFirstPaint([&] {
            typeKey(edit, Qt::Key_Backspace, QString());
            return list->widget();
        });
    }
    return {BenchUi::median(typed), BenchUi::median(cleared)};
}

const UiMeasurement measurement("app and file lock searches", [](UiBenchContext& context) -> UiMeasurement::Result {
    QTemporaryDir system;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system.path()));
    writeEntries(system.path() + QStringLiteral("/applications"));

    UiMeasurement::Result result;
    {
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
            AppPickerSheet* picker = screen.picker();
            if (i + 1 < samples) {
                picker->reject();
                BenchUi::waitFor([&screen] { return !screen.picker(); });
            }
        }
        result << qMakePair(QStringLiteral("picker_open_median_ms"), BenchUi::median(opened));
        AppPickerSheet* picker = screen.picker();
        const SearchTimes pickerTimes = searchTimes(picker->findChild<QLineEdit*>(QStringLiteral("searchEdit")),
                                                    picker->findChild<CardList*>(QStringLiteral("appList")));
        result << qMakePair(QStringLiteral("picker_search_median_ms"), pickerTimes.typed)
               << qMakePair(QStringLiteral("picker_search_clear_median_ms"), pickerTimes.cleared);
        picker->reject();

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
