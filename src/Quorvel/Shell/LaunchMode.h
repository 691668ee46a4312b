#pragma once

#include <QByteArrayList>

namespace quorvel {

// What a start of the executable does.
enum class LaunchMode {
    // "--icloud-check": the sync self-test, without a window.
    iCloudCheck,
    // "--phone-command …": plays the phone's part, without a window.
    phoneCommand,
    // Anything else: the application with its window.
    windowed,
};

// The mode for the raw argument list, the program path included. A switch counts only
// as a whole argument, exactly ("--icloud-check=x" and "--ICLOUD-CHECK" do not); with
// both switches the self-test wins. Pure; runs before any application object exists.
LaunchMode chooseMode(const QByteArrayList &arguments);

// The raw arguments of main().
QByteArrayList rawArguments(int argc, const char *const *argv);

} // namespace quorvel
