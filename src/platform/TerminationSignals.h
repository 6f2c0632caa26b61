#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way a normal quit does: the application's event loop returns,
// so aboutToQuit and every destructor run. The signal only wakes the event loop (its handler writes one byte to a
// pipe); the quit happens there. Once one has arrived, the next such signal ends the program at once, as if no
// handler had been installed. Call once, on the GUI thread, after the application object exists.
namespace TerminationSignals {

void quitApplicationOnTermination();

} // namespace TerminationSignals
