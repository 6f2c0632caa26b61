#pragma once

#include "ui/shell/ShellCommands.h"

// The tray panel's commands for a panel whose command rows nobody clicks.
class NoShellCommands : public ShellCommands {
public:
    void lockEverythingNow() override {}
    void openMainWindow() override {}
    void openSettings() override {}
    void requestQuit() override {}
};
