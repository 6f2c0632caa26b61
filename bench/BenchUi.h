#pragma once

// quietkeep-bench ui: the main window over a large store. Besides the sidebar switch times of BenchUi.cpp, other
// source files of bench/ add measurements to the same run by registering a UiMeasurement; each returns name=value
// pairs that are appended, in registration order, to the command's one result line.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <vector>

class MainView;
class QWidget;
class VaultStore;

// What a measurement works with: the filled store (200 locked apps, 200 sealed items, 50 vaults, 100 events) and
// the main window shown over it.
struct UiBenchContext {
    VaultStore& store;
    MainView& window;
};

struct UiMeasurement {
    using Result = QList<QPair<QString, double>>; // e.g. {"panel_median_ms", 3.2}
    using Run = std::function<Result(UiBenchContext& context)>;

    UiMeasurement(const char* name, Run run);
    static const std::vector<UiMeasurement*>& all();

    QString name;
    Run run;
};

namespace BenchUi {

// Runs the event loop until `done` or `timeoutMs`; false on the timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// The time from `act` (which returns the widget that should appear, or nullptr) to that widget's first paint, in
// milliseconds; a negative value when it was not painted within 5 s.
double millisecondsToFirstPaint(const std::function<QWidget*()>& act);

// The median of `samples` (not empty).
double median(QList<double> samples);

} // namespace BenchUi
