#pragma once

#include "QuorvelCore/Sync/SyncDatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <variant>

namespace quorvel {

// quorvel --icloud-check: a self-test of the sync folder that opens no window. It proves,
// on exactly what the application and quorvel --phone-command share, that the folder and
// its key in the keyring can be used, that one record of every shared type is saved
// encrypted and read back byte for byte, that a command is received through the command
// inbox and its record deleted, that records can be deleted, and that the alert
// subscription can be saved and deleted. One line per step on standard output, each
// flushed at once; status 0 when every step passed, 1 otherwise. A complete run leaves
// nothing behind: its records and subscription are deleted, and the settings file its
// inbox used is removed whatever the outcome.
namespace ICloudCheck {

// A failure the check detects itself; its message is shown unchanged.
struct CheckError {
    QString message;
};

using StepError = std::variant<CheckError, SyncError>;

// The whole check, under the running QCoreApplication, with the user's settings. Blocks
// the calling thread, which must not be the application's thread: the command inbox runs
// there and needs its event loop.
int run();

// Points between the check's own actions, where another program may change the folder.
enum class Point {
    beforeReadBack, // the sample is saved
    beforeInbox, // read back and found sealed
    beforeRecordCheck, // the inbox handled the command and is gone
};

// The steps, from the sample on, in `folder`; each line goes to `print`. `between`, when
// set, is called at each point with the sample's records (tests act there as another
// program would). Blocks as run() does; returns the exit status.
struct Run {
    QString folder;
    QString environment;
    std::function<void(const QString &line)> print;
    std::function<void(Point point, const QList<SyncRecord> &sample)> between;
};
int runSteps(const Run &run);

// Makes the QCoreApplication (no display needed), runs the check while the main thread
// serves the event loop, and ends the process with its status. SIGTERM, SIGINT and SIGHUP
// stop the check before its next step or during a pause: that step fails after cleaning up.
[[noreturn]] void runAndExit(int argc, char *argv[]);

// The text shown after a failed step's name.
QString explain(const StepError &error);

} // namespace ICloudCheck

} // namespace quorvel
