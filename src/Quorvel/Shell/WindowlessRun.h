#pragma once

#include <functional>

namespace quorvel {

// Runs a command-line mode without a window and ends the process with its status: a
// QCoreApplication (name and version set) turns on the main thread while `body` runs on a
// thread of its own, and standard output is flushed before the exit. A quit signal (TERM,
// INT, HUP) calls `onQuitSignal` on the main thread. Call before any Qt application object
// exists.
[[noreturn]] void runWindowlessAndExit(int argc, char *argv[], std::function<int()> body,
                                       std::function<void()> onQuitSignal);

} // namespace quorvel
