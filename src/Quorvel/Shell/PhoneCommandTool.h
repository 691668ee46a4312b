#pragma once

#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvel {

// quorvel --phone-command …: plays the other device's part once from the command line and
// ends, without a window. It writes a Command record into the sync folder exactly as the
// other device would (start, resume, send, task, chat), so that a running Quorvel receives,
// checks and carries it out; writes an Alert record as Quorvel does when an agent needs the
// user; saves or deletes the alert subscription; lists the agent sessions Quorvel wrote and
// the alerts still waiting; and deletes what tests leave behind. Projects are named from
// library.json, which is read and never written. Every line goes to standard output, flushed
// at once; the status is 0 when done, 1 after a failure and 2 after the usage text.
//
// The tool checks nothing that Quorvel checks when a command arrives (age, session, section,
// lengths). Every outside text it prints (names, titles, questions, replies, alert texts) is
// cleaned of control characters first, so a reply can't drive the terminal.
namespace PhoneCommandTool {

// Where the tool reads and writes and how it speaks. The functions below block the calling
// thread while they wait for the store.
struct Context {
    // The sync folder, or nothing when none is set.
    std::optional<QString> container;
    // The application's id: names the keyring entry of the folder's key.
    QString containerID;
    // library.json, or nothing when its place can't be found.
    std::optional<QString> libraryFile;
    // Receives every line, without its line feed.
    std::function<void(const QString &)> print;
    // The current time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // For project names and clock texts.
    QLocale locale;
    QTimeZone zone = QTimeZone::utc();
};

// The context of this process: the user's settings, data folder, locale and zone, standard
// output.
Context processContext();

// The usage text, one entry a line.
QStringList usage();

// The whole tool over the arguments after "--phone-command"; 0, 1 or 2.
int run(const QStringList &arguments, const Context &context);
int run(const QStringList &arguments);

// Makes the QCoreApplication (no display needed), runs the tool over the arguments after
// the first "--phone-command" while the main thread serves the event loop, and ends the
// process with its status. SIGTERM, SIGINT and SIGHUP end it at once with status 1.
[[noreturn]] void runAndExit(int argc, char *argv[]);

// The projects of library.json; none when its place is unknown or it can't be read or
// decoded. No version check, nothing moved aside, nothing written.
QList<Project> library(const Context &context);
// Each project's name by its id; of two projects with one id the first counts.
QHash<QUuid, QString> projectNames(const Context &context);
// The project an argument names: a project's id in either letter case first, then the one
// project whose name equals the text ignoring case in the context's locale. Prints why when
// there is none or more than one.
std::optional<Project> findProject(const QString &text, const Context &context);

// Every record of the sync zone that passes the filter, in the order the store gives them;
// an empty list when the zone doesn't exist yet; nothing after printing a failure.
std::optional<QList<SyncStoredRecord>> fetchRecords(
    const std::function<bool(const SyncStoredRecord &)> &filter, const Context &context);
// The agent sessions in the sync folder, newest first (equal times in the store's order);
// records that don't open or decode are left out; nothing after printing a failure.
std::optional<QList<ClaudeSnapshot>> fetchClaudes(const Context &context);

// The alert subcommand: arguments as run() takes them, the project already found.
int saveAlert(const QStringList &arguments, const Project &project, const Context &context);

} // namespace PhoneCommandTool

} // namespace quorvel
