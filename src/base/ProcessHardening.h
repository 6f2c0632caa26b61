#pragma once

// Keeps this process's memory, where passphrases and keys live while they are used, away from other processes.
namespace ProcessHardening {

// Marks the process non-dumpable: no core dump is written, and other processes of the same user can neither attach
// to it nor read its memory through /proc. Call it first thing in main().
void keepMemoryPrivate();

} // namespace ProcessHardening
