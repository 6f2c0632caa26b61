#pragma once

class QWindow;

// The keyboard and pointer grab of the lock overlay: while it is held no other program receives a key or button
// event; our own windows still receive the events meant for them (owner events), the rest go to the grab window.
namespace InputGrab {

// Whether this session can grab at all (an X11 display); elsewhere hold() always fails.
bool isAvailable();

// Takes (or renews) both grabs for `window`, which must be mapped. True when both are held now; false when the
// window is not viewable yet or another program holds a grab, and then nothing of ours is left half taken.
// Renewing a grab this program already holds for the same window generates no events.
bool hold(QWindow* window);

// Gives `window` (mapped) the keyboard focus of the X server, whatever the window manager would allow; the keys
// the grab brings go to the window of ours that has it.
void focus(QWindow* window);

// Gives both grabs back; harmless when none is held.
void release();

} // namespace InputGrab
