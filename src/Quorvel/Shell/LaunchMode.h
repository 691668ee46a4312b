#pragma once

#include <QByteArrayList>

namespace quorvel {

// What a start of the executable does.
enum class LaunchMode {
    // "--icloud-check": the sync self-test, without a window.
    iCloudCheck,
    // "--phone-command …": plays the phone's part, without a window.
    phoneCommand,
    // "--version": prints the version and ends.
    version,
    // "--help" or "-h": prints the usage and ends.
    help,
    // Anything else: the application with its window.
    windowed,
};

// The mode for the raw argument list, the program path included. A switch counts only
// as a whole argument, exactly ("--icloud-check=x" and "--ICLOUD-CHECK" do not); with
// both switches the self-test wins, and either wins over "--version" and "--help" (the
// phone-command tool has a usage of its own). Pure; runs before any application object
// exists.
LaunchMode chooseMode(const QByteArrayList &arguments);

// What "--help" prints: every way to start the executable, one a line.
QByteArray commandLineUsage();

// The raw arguments of main().
QByteArrayList rawArguments(int argc, const char *const *argv);

} // namespace quorvel
