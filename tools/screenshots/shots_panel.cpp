// The tray panel: each tab over the sample state, the guard paused, and empty lists.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/shell/MenuBarView.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/TrayGlyph.h"
#include "ui/shell/TrayPanelWindow.h"

#include <QAbstractButton>
#include <QPainter>

namespace {

// The commands do nothing here.
class NoCommands : public ShellCommands {
public:
    void lockEverythingNow() override {}
    void openMainWindow() override {}
    void openSettings() override {}
    void requestQuit() override {}
};

} // namespace

QWidget* trayPanelShot(ShotContext& context, const char* tab) {
    static NoCommands commands;
    auto* window = new TrayPanelWindow;
    auto* view = new MenuBarView(context.store, commands);
    view->findChild<QAbstractButton*>(QString::fromLatin1(tab))->click();
    window->setContent(view);
    return window;
}

namespace {

QWidget* panel(ShotContext& context, const char* tab) {
    return trayPanelShot(context, tab);
}

const Shot apps("panel-apps", QSize(), [](ShotContext& context) { return panel(context, "appsTab"); });
const Shot files("panel-files", QSize(), [](ShotContext& context) { return panel(context, "filesTab"); });
const Shot vaults("panel-vaults", QSize(), [](ShotContext& context) { return panel(context, "vaultsTab"); });
const Shot paused("panel-paused", QSize(), [](ShotContext& context) {
    context.store.setIsGuardActive(false);
    return panel(context, "appsTab");
});
const Shot empty("panel-empty", QSize(), [](ShotContext& context) {
    context.store.setLockedApps({});
    context.store.setUseTouchID(false);
    context.store.setLockOnAppSwitch(false);
    return panel(context, "appsTab");
});

// The tray icon on strips of light and dark panel colours, active then paused, at the tray sizes.
class TrayIconStrips : public QWidget {
public:
    TrayIconStrips() { setFixedSize(int(sizes.size()) * 2 * 56 + 8, int(panels.size()) * 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (size_t row = 0; row < panels.size(); ++row) {
            const QRect strip(0, int(row) * 56, width(), 56);
            painter.fillRect(strip, panels[row]);
            int x = 8;
            for (const bool active : {true, false})
                for (const int pixels : sizes) {
                    painter.drawImage(QPoint(x + (48 - pixels) / 2, strip.top() + (56 - pixels) / 2),
                                      TrayGlyph::render(pixels, active));
                    x += 56;
                }
        }
    }

private:
    const std::vector<QColor> panels{QColor(255, 255, 255),    QColor(0xf6, 0xf5, 0xf4), QColor(0xd6, 0xd6, 0xd6),
                                     QColor(0x3c, 0x3c, 0x3c), QColor(0x24, 0x24, 0x24), QColor(0, 0, 0)};
    const std::vector<int> sizes{16, 22, 32, 48};
};

const Shot trayIcon("tray-icon", QSize(), [](ShotContext&) { return new TrayIconStrips; });

} // namespace
