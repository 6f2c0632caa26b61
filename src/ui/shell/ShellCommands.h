#pragma once

// The commands of the tray panel and of the tray icon's menu. The application carries them out; each returns at
// once (what runs on is started as a task of its own, and its outcome shows in the store).
class ShellCommands {
public:
    virtual ~ShellCommands() = default;

    // Hides the running locked apps and ends their unlock windows, reseals every opened item, ejects every
    // mounted vault, then records one "All Protected Items" event.
    virtual void lockEverythingNow() = 0;
    // Shows the main window (built anew when it was closed) and makes it the active window.
    virtual void openMainWindow() = 0;
    // The same, on its settings section.
    virtual void openSettings() = 0;
    // The program's one quit command; it passes the admin gate, which asks whenever the controls are protected.
    virtual void requestQuit() = 0;
};
