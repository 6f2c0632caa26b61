// For quietkeep-bench ui: the tray panel over the same large store, opened by a click on the tray icon as the
// application wires them. Each of 20 runs takes the time from the icon's click (its activation, where the program
// first sees it) to the first paint of the panel's content, with the panel hidden before; the result is
//   panel_median_ms=A
#include "BenchUi.h"

#include "BenchCommand.h"

#include "support/NoShellCommands.h"

#include "ui/shell/MenuBarView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QSystemTrayIcon>

namespace {

constexpr int runs = 20;

UiMeasurement::Result panel(UiBenchContext& context) {
    NoShellCommands commands; // nothing is clicked but the icon
    TrayPanelWindow window;
    window.setContent(new MenuBarView(context.store, commands));
    TrayIcon icon(context.store, commands, window);
    QList<double> samples;
    for (int run = 0; run < runs; ++run) {
        window.hide();
        BenchUi::waitFor([] { return false; }, 50);
        const double ms = BenchUi::millisecondsToFirstPaint([&] {
            Q_EMIT icon.systemTrayIcon().activated(QSystemTrayIcon::Trigger);
            return window.isVisible() ? window.content() : nullptr;
        });
        if (ms < 0) {
            Bench::err() << "ui: the tray panel was not painted" << Qt::endl;
            return {};
        }
        samples << ms;
    }
    window.hide();
    return {{QStringLiteral("panel_median_ms"), BenchUi::median(samples)}};
}

const UiMeasurement measurement("panel", &panel);

} // namespace
