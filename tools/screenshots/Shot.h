#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class VaultStore;

// What a shot is built from: a store of its own on a temporary data folder, filled with the sample state (a few
// locked apps, sealed items, vaults and events, a fixed clock), in the appearance being rendered.
struct ShotContext {
    VaultStore& store;
    bool dark;
};

// One picture of `make_screenshots`. Each source file of this folder registers the shots of one screen group with
// static Shot objects; the tool renders each in the light and the dark appearance to <name>-light.png and
// <name>-dark.png. `build` returns the widget to render (the tool owns and deletes it). A widget that is not a
// window is shown over the main window's background at `size` (its size hint when `size` is empty); a window
// (a dialog, a panel) is rendered as it is.
struct Shot {
    using Build = std::function<QWidget*(ShotContext& context)>;

    Shot(const char* name, QSize size, Build build);

    static const std::vector<Shot*>& all();

    QString name;
    QSize size;
    Build build;
};

// The tray panel window over the context's store with the tab named `tab` ("appsTab", "filesTab", "vaultsTab")
// chosen (shots_panel.cpp).
QWidget* trayPanelShot(ShotContext& context, const char* tab);
