#pragma once

#include <functional>

namespace quorvel::test {

// Runs the event loop until the condition holds or the time is up; whether it held.
// For tests of objects that react to a child process, a timer or a watched file.
bool waitUntil(const std::function<bool()> &condition, int milliseconds = 30000);

// Runs the event loop for the whole time.
void runEventLoop(int milliseconds);

} // namespace quorvel::test
