// quietkeep-bench ui [REPEATS]: how fast the main window shows a section after a click on its sidebar row, over a
// store with 200 locked apps, 200 sealed items, 50 vaults and 100 events. For each section the time from the
// mouse press to the first paint of the section's new screen is taken REPEATS times (default 20), each time
// coming from another section; one line per section gives its median and maximum, and the last line
//   ui switch_median_ms=A switch_max_ms=B [name=value ...]
// gives the median over all switches and the largest of the sections' medians, followed by what the registered
// UiMeasurements add. The store's data live in a temporary folder; nothing outside is asked (no buses).
#include "BenchUi.h"

#include "BenchCommand.h"

#include "store/VaultStore.h"
#include "ui/shell/MainView.h"
#include "ui/shell/SidebarRow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using Bench::err;
using Bench::out;

constexpr int defaultRepeats = 20;

std::vector<UiMeasurement*>& registry() {
    static std::vector<UiMeasurement*> measurements;
    return measurements;
}

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    bool m_painted = false;
};

void fill(VaultStore& store) {
    const Timestamp now = Timestamp::now();
    QList<LockedApp> apps;
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("org.example.App%1").arg(i, 3, 10, QLatin1Char('0'));
        apps.append({id, QStringLiteral("App %1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop"), i % 5 != 0,
                     i % 7 == 0});
    }
    store.setLockedApps(apps);
    QList<ProtectedFileItem> files;
    for (int i = 0; i < 200; ++i) {
        const QString path = QStringLiteral("/home/user/Documents/file-%1.pdf").arg(i);
        files.append({QUuid::createUuid(), QStringLiteral("file-%1.pdf").arg(i), path, path + QStringLiteral(".qkeep"),
                      i % 10 == 0, i % 3 != 0, now.addingSeconds(-60.0 * i)});
    }
    store.setProtectedFiles(files);
    QList<EncryptedVault> vaults;
    for (int i = 0; i < 50; ++i)
        vaults.append({QUuid::createUuid(), QStringLiteral("Vault %1").arg(i),
                       QStringLiteral("/nonexistent/Vaults/Vault %1.sparsebundle").arg(i), 10,
                       now.addingSeconds(-3600.0 * i)});
    store.setVaults(vaults);
    QList<AuditEvent> events;
    const QList<AuditEvent::Kind>& kinds = AuditEvent::allKinds();
    for (int i = 0; i < 100; ++i)
        events.append({QUuid::createUuid(), now.addingSeconds(-30.0 * i), kinds.at(i % kinds.size()),
                       QStringLiteral("Target %1").arg(i), QStringLiteral("Detail of event %1").arg(i), std::nullopt});
    store.setEvents(events);
}

// A left click as the window system delivers it: press and release at the row's centre.
void click(QWidget* row) {
    const QPointF local = QRectF(row->rect()).center();
    const QPointF global = row->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    QApplication::sendEvent(row, &release);
}

QString number(double value) {
    return QString::number(value, 'f', 2);
}

int ui(const QStringList& args) {
    const int repeats = args.isEmpty() ? defaultRepeats : args.first().toInt();
    if (repeats < 1) {
        err() << "ui: REPEATS must be a positive number\n";
        return 2;
    }
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-session-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qk-no-system-bus");
    VaultStore store;
    store.setShowingOnboarding(false);
    fill(store);
    MainView window(store);
    window.show();
    if (!BenchUi::waitFor([&window] { return window.isVisible() && window.currentScreen(); })) {
        err() << "ui: the main window did not show\n";
        return 1;
    }
    BenchUi::waitFor([] { return false; }, 300); // first paints and lazy lists settle

    const QList<SidebarTab>& tabs = SidebarTabs::allCases();
    QList<double> all;
    double worstMedian = 0;
    for (qsizetype index = 0; index < tabs.size(); ++index) {
        const SidebarTab tab = tabs.at(index);
        const SidebarTab other = tabs.at((index + 1) % tabs.size());
        QList<double> samples;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            click(window.rowFor(other));
            BenchUi::waitFor([] { return false; }, 30);
            const double ms = BenchUi::millisecondsToFirstPaint([&] {
                click(window.rowFor(tab));
                return window.selectedTab() == tab ? window.currentScreen() : nullptr;
            });
            if (ms < 0) {
                err() << "ui: " << SidebarTabs::title(tab) << " was not painted\n";
                return 1;
            }
            samples << ms;
        }
        all << samples;
        const double sectionMedian = BenchUi::median(samples);
        worstMedian = std::max(worstMedian, sectionMedian);
        out() << "ui section=\"" << SidebarTabs::title(tab) << "\" median_ms=" << number(sectionMedian)
              << " max_ms=" << number(*std::max_element(samples.cbegin(), samples.cend())) << Qt::endl;
    }

    QString line = QStringLiteral("ui switch_median_ms=%1 switch_max_ms=%2")
                       .arg(number(BenchUi::median(all)), number(worstMedian));
    UiBenchContext context{store, window};
    for (UiMeasurement* measurement : registry())
        for (const auto& [name, value] : measurement->run(context))
            line += QLatin1Char(' ') + name + QLatin1Char('=') + number(value);
    out() << line << Qt::endl;
    return 0;
}

const BenchCommand command("ui", "ui [REPEATS]", ui);

} // namespace

UiMeasurement::UiMeasurement(const char* name_, Run run_) : name(QString::fromUtf8(name_)), run(std::move(run_)) {
    registry().push_back(this);
}

const std::vector<UiMeasurement*>& UiMeasurement::all() {
    return registry();
}

namespace BenchUi {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // bounds each sleep
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double millisecondsToFirstPaint(const std::function<QWidget*()>& act) {
    QElapsedTimer elapsed;
    elapsed.start();
    QWidget* widget = act();
    if (!widget)
        return -1;
    PaintWatch watch(widget);
    if (!waitFor([&watch] { return watch.painted(); }))
        return -1;
    return double(elapsed.nsecsElapsed()) / 1e6;
}

double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 ? samples.at(middle) : (samples.at(middle - 1) + samples.at(middle)) / 2.0;
}

} // namespace BenchUi
