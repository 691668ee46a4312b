/*
 * Carries out one subcommand against the sync folder in the phone's place: it saves commands and
 * alerts as encoded records, lists what the folder holds, and deletes test records or the alert
 * subscription. run() requires a container, takes out the date option and then dispatches;
 * subcommands about a project pass through findProject() first. Store calls return futures that
 * phoneToolAwait() blocks on, so each step ends before the next begins. Folder, clock, zone,
 * locale and output all come from the Context, which lets a caller replace them. run() returns 0
 * for success, 1 for a failure and 2 with the usage text.
 */
#include "Quorvel/Shell/PhoneCommandTool.h"

#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/WindowlessRun.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/AlertSubscription.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncSchema.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace quorvel::PhoneCommandTool {

namespace {

const QString phoneToolMinutesAgo = QStringLiteral("--minutes-ago");

// The result of a store operation, waited for on this thread.
template<typename T> Expected<T, SyncError> phoneToolAwait(QFuture<Expected<T, SyncError>> future)
{
    future.waitForFinished();
    // result() needs a result to be there, so a future that was cancelled or ended without one is
    // turned into an ordinary error first.
    if (future.isCanceled() || future.resultCount() == 0)
        return unexpected(SyncError {SyncError::internalError, QStringLiteral("The sync folder isn’t available."), {}});
    return future.result();
}

// A whole argument read as a decimal or scientific number, "nan" and "inf" included: no
// blanks, one leading "+" allowed, the same in every locale.
std::optional<double> phoneToolNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand. The
    // second test refuses "+-5", which would otherwise be read as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // An empty text or a lone "+" leaves begin equal to end. A number followed by anything else,
    // such as "5m", stops before end, and one too large for a double sets error; all of these give
    // nothing.
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// `now` moved by `seconds`; an invalid date (which a payload can't hold) when the sum is
// not a moment the clock has.
QDateTime phoneToolShifted(const QDateTime &now, double seconds)
{
    const double milliseconds = std::round(seconds * 1000.0);
    // The cast to qint64 is undefined for NaN, infinity and values outside its range of about
    // ±9.2e18, so the limit stays well inside it. An ordinary shift of -300 seconds becomes
    // -300000 ms.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) >= 4.0e18)
        return QDateTime();
    return now.addMSecs(static_cast<qint64>(milliseconds));
}

// Prints the usage text and gives its status.
int phoneToolUsage(const Context &context)
{
    for (const QString &line : usage())
        context.print(line);
    return 2;
}

// The clock text of a moment, "?" for none.
QString phoneToolClock(const QDateTime &moment, const Context &context)
{
    if (!moment.isValid())
        return QStringLiteral("?");
    const QByteArray locale = context.locale.name().toLatin1();
    return formattedDate(moment, "jmmss", context.zone, locale.constData());
}

// Reads the whole zone page by page and keeps the records the filter accepts. The empty token asks
// for the start, and each page's token asks for the one after it. Nothing is returned when a page
// fails, even if earlier pages were read; the reason has then been printed, so callers just end
// with status 1.
std::optional<QList<SyncStoredRecord>> phoneToolFetch(
    LocalCloudDatabase &database, const std::function<bool(const SyncStoredRecord &)> &filter, const Context &context)
{
    QList<SyncStoredRecord> kept;
    QByteArray token;
    for (;;) {
        const Expected<SyncZoneChanges, SyncError> page = phoneToolAwait(database.zoneChanges(token));
        if (!page) {
            // A zone that doesn't exist yet counts as a folder without records, not as a failure,
            // so listing a fresh folder gives the ordinary "nothing there" texts.
            if (page.error().code == SyncError::zoneNotFound)
                return QList<SyncStoredRecord>();
            context.print(QStringLiteral("Couldn’t read the sync folder: ") + ICloudSync::describe(page.error()));
            return std::nullopt;
        }
        for (const SyncStoredRecord &record : page->records) {
            if (filter(record))
                kept.append(record);
        }
        if (!page->moreComing)
            return kept;
        token = page->token;
    }
}

// Saves one record; a failure is printed after `failure` and gives status 1.
int phoneToolSave(const QString &name, const QString &type, const Expected<QByteArray, QString> &payload,
    const QString &failure, const Context &context)
{
    SyncResult saved;
    // An encoding failure is wrapped as a SyncError so that it takes the same way out as a store
    // failure below; the database isn't opened in that case.
    if (!payload) {
        saved = unexpected(SyncError {SyncError::internalError, payload.error(), {}});
    } else {
        LocalCloudDatabase database(*context.container, context.containerID);
        saved = phoneToolAwait(database.save({SyncRecord {name, type, *payload}}));
    }
    if (!saved) {
        context.print(failure + ICloudSync::describe(saved.error()));
        return 1;
    }
    return 0;
}

int phoneToolClaudes(const Context &context)
{
    const std::optional<QList<ClaudeSnapshot>> claudes = fetchClaudes(context);
    if (!claudes)
        return 1;
    // An empty folder is a valid answer, so it ends with status 0 and hints, unlike a failed read.
    if (claudes->isEmpty()) {
        context.print(QStringLiteral("No Claudes in the sync folder. A new Claude can take up to 60 s to start, so try "
                                     "again soon. Also check that Allow commands from the sync folder is on "
                                     "(Settings › Sync)."));
        return 0;
    }
    const QHash<QUuid, QString> names = projectNames(context);
    for (const ClaudeSnapshot &claude : *claudes) {
        // The sync records carry only the project's ID; the name comes from the local library, and
        // "?" stands for a project the library doesn't have.
        const auto name = names.constFind(claude.projectID);
        context.print(printableText(claude.id) + QStringLiteral("  ")
            + (name == names.cend() ? QStringLiteral("?") : printableText(*name)) + QStringLiteral("  ")
            + ClaudeSnapshot::rawValue(claude.state) + QStringLiteral("  ")
            + (claude.title ? printableText(*claude.title) : QStringLiteral("(no title yet)")));
        if (claude.question)
            context.print(QStringLiteral("    asks: ") + printableText(*claude.question));
        // The text goes through printableText() before the cut, so the 120 applies to what is
        // really printed.
        if (claude.lastReply)
            context.print(QStringLiteral("    last reply: ") + graphemePrefix(printableText(*claude.lastReply), 120));
    }
    return 0;
}

int phoneToolClean(const Context &context)
{
    // Selects records whose name starts with "check-", whatever their type, and alert records
    // under any name. Commands and agent snapshots with other names stay.
    const std::optional<QList<SyncStoredRecord>> records = fetchRecords(
        [](const SyncStoredRecord &record) {
            return record.name.startsWith(QLatin1String("check-")) || record.type == SyncSchema::alertType();
        },
        context);
    if (!records)
        return 1;
    QStringList names;
    for (const SyncStoredRecord &record : *records)
        names.append(record.name);
    // Gives the printed list a fixed order that doesn't depend on how the store returned the
    // records.
    std::sort(names.begin(), names.end(), codePointLess);
    if (names.isEmpty()) {
        context.print(QStringLiteral("Nothing to clean."));
        return 0;
    }
    LocalCloudDatabase database(*context.container, context.containerID);
    // All names go in one call, and the "Deleted" lines are printed only after it succeeded, so a
    // failure never lists a record as deleted.
    const SyncResult deleted = phoneToolAwait(database.deleteRecords(names));
    if (!deleted) {
        context.print(QStringLiteral("Couldn’t delete them: ") + ICloudSync::describe(deleted.error()));
        return 1;
    }
    for (const QString &name : names)
        context.print(QStringLiteral("Deleted ") + printableText(name));
    return 0;
}

// Lists the subscription first and the alerts after it, but reads the records before printing
// either, so an unreadable folder ends with its error alone.
int phoneToolAlerts(const Context &context)
{
    LocalCloudDatabase database(*context.container, context.containerID);
    const std::optional<QList<SyncStoredRecord>> records = phoneToolFetch(
        database, [](const SyncStoredRecord &record) { return record.type == SyncSchema::alertType(); }, context);
    if (!records)
        return 1;
    const Expected<std::optional<AlertSubscription>, SyncError> subscription
        = phoneToolAwait(database.subscription(SyncSchema::alertSubscriptionID()));
    // The result has two layers: the outer says whether the lookup worked, the inner whether a
    // subscription exists. Both must hold before the double dereference.
    if (subscription && *subscription) {
        const AlertSubscription &found = **subscription;
        context.print(QStringLiteral("The alert subscription: title “") + printableText(found.title)
            + QStringLiteral("”, text “") + printableText(found.body) + QStringLiteral("”, sound ")
            + (found.soundName.isEmpty() ? QStringLiteral("none") : printableText(found.soundName))
            + QStringLiteral(", extension ") + (found.mutableContent ? QStringLiteral("on") : QStringLiteral("off")));
    } else {
        context.print(
            QStringLiteral("No alert subscription in the sync folder: run quorvel --phone-command subscribe."));
    }
    if (records->isEmpty()) {
        context.print(QStringLiteral("No alerts in the sync folder."));
        return 0;
    }
    for (const SyncStoredRecord &record : *records) {
        // Stays empty when the record has no payload or the payload doesn't decode. Such a record
        // is still listed with its name and time, whereas fetchClaudes() leaves unreadable ones
        // out.
        std::optional<ClaudeAlert> alert;
        if (record.payload) {
            Expected<ClaudeAlert, QString> decoded = SyncSchema::decode<ClaudeAlert>(*record.payload);
            if (decoded)
                alert = std::move(decoded).value();
        }
        context.print(printableText(record.name) + QStringLiteral("  saved ") + phoneToolClock(record.createdAt, context)
            + QStringLiteral("  ")
            + (alert ? printableText(alert->projectName) + QStringLiteral(": ") + printableText(alert->body())
                     : QStringLiteral("(can’t read it)")));
    }
    return 0;
}

int phoneToolSubscribe(bool subscribe, const Context &context)
{
    const QString id = SyncSchema::alertSubscriptionID();
    LocalCloudDatabase database(*context.container, context.containerID);
    // Both branches use the one ID from SyncSchema, so unsubscribe deletes exactly the
    // subscription that subscribe saves.
    const SyncResult done = phoneToolAwait(
        subscribe ? database.saveSubscription(SyncSchema::alertSubscription(id)) : database.deleteSubscription(id));
    if (!done) {
        context.print((subscribe ? QStringLiteral("Couldn’t save the subscription: ")
                                 : QStringLiteral("Couldn’t delete the subscription: "))
            + ICloudSync::describe(done.error()));
        return 1;
    }
    context.print((subscribe ? QStringLiteral("Saved the alert subscription “")
                             : QStringLiteral("Deleted the alert subscription “"))
        + id + QStringLiteral("”."));
    return 0;
}

// The session of a send without one: the one agent of the project in the sync folder.
// Nothing after printing why there is none to pick.
std::optional<QString> phoneToolOnlySession(const Project &project, const Context &context)
{
    const std::optional<QList<ClaudeSnapshot>> claudes = fetchClaudes(context);
    if (!claudes)
        return std::nullopt;
    QStringList sessions;
    for (const ClaudeSnapshot &claude : *claudes) {
        if (claude.projectID == project.id)
            sessions.append(claude.id);
    }
    // Only a single match is picked. With none or several the reason is printed and nothing
    // returned, so a message never goes to a guessed session.
    if (sessions.size() == 1)
        return sessions.first();
    if (sessions.isEmpty()) {
        context.print(printableText(project.name)
            + QStringLiteral(" has no Claudes in the sync folder yet. A new Claude can take up to 60 s to start, so "
                             "try again soon."));
    } else {
        // arg() binds to the literal before the name is joined on, so a "%1" inside a project's
        // name is printed as it stands.
        context.print(printableText(project.name) + QStringLiteral(" has %1 Claudes in the sync folder. Give the "
                                                                   "session ID (see `--phone-command claudes`).")
                                                        .arg(sessions.size()));
    }
    return std::nullopt;
}

} // namespace

// Builds the Context of a real run from the build's ID, the user's settings and the system's time
// zone. The clock and locale aren't set here and keep the values a new Context starts with.
// Without a container the library file stays unset too, which does no harm because run() stops
// before using it.
Context processContext()
{
    Context context;
    context.containerID = QString::fromLatin1(build::appID);
    {
        const Settings settings;
        context.container = ICloudEntitlements(context.containerID, settings).container();
    }
    // Finding the data folder may make its parent; without a sync folder the tool ends first.
    if (context.container) {
        const Expected<QString, LibraryStorageError> file = LibraryStorage::defaultFileURL();
        if (file)
            context.libraryFile = *file;
    }
    context.print = [](const QString &line) {
        // Written as UTF-8 whatever the locale, and flushed line by line so that a program reading
        // through a pipe sees each line at once instead of when the buffer fills.
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    };
    context.zone = QTimeZone::systemTimeZone();
    return context;
}

QStringList usage()
{
    return {
        QStringLiteral(R"(Usage: quorvel --phone-command start "<project>")"),
        QStringLiteral(R"(       quorvel --phone-command resume "<project>" <session ID>)"),
        QStringLiteral(R"(       quorvel --phone-command send "<project>" "<message>" [session ID])"),
        QStringLiteral(R"(       quorvel --phone-command task "<project>" "<task>")"),
        QStringLiteral(R"(       quorvel --phone-command chat "<project>" "<task>" [now|next|blocked|done])"),
        QStringLiteral(R"(       quorvel --phone-command claudes)"),
        QStringLiteral(R"(       quorvel --phone-command alert "<project>" [needs|done] ["<text>"])"),
        QStringLiteral(R"(       quorvel --phone-command alerts)"),
        QStringLiteral(R"(       quorvel --phone-command subscribe)"),
        QStringLiteral(R"(       quorvel --phone-command unsubscribe)"),
        QStringLiteral(R"(       quorvel --phone-command clean)"),
        QStringLiteral(R"(Add --minutes-ago <n> to date the command in the past.)"),
    };
}

// Reads the library file anew at each call. A missing path and a file that yields no data both
// give an empty list, so callers see no projects rather than an error.
QList<Project> library(const Context &context)
{
    if (!context.libraryFile)
        return {};
    const std::optional<LibraryData> data = LibraryStorage(*context.libraryFile).read();
    return data ? data->projects : QList<Project>();
}

QHash<QUuid, QString> projectNames(const Context &context)
{
    QHash<QUuid, QString> names;
    for (const Project &project : library(context)) {
        // The first project with an ID keeps its name, where a plain insert would let the last one
        // win. This agrees with findProject(), which also takes the first match for an ID.
        if (!names.contains(project.id))
            names.insert(project.id, project.name);
    }
    return names;
}

std::optional<Project> findProject(const QString &text, const Context &context)
{
    const QList<Project> projects = library(context);
    // An ID is tried before names. Text that parses as an ID but matches no project goes on to the
    // name search, so a project whose name looks like an ID can still be found.
    if (const std::optional<QUuid> id = parseUuid(text)) {
        const auto found
            = std::find_if(projects.cbegin(), projects.cend(), [&](const Project &project) { return project.id == *id; });
        if (found != projects.cend())
            return *found;
    }
    const LocalizedCaseInsensitiveEquality equal(context.locale);
    QList<Project> named;
    for (const Project &project : projects) {
        if (equal(project.name, text))
            named.append(project);
    }
    // A name must match exactly one project. If two names compare equal ignoring case, neither is
    // chosen and the user is told to give the ID.
    if (named.size() == 1)
        return named.first();
    if (named.isEmpty())
        context.print(QStringLiteral("No project named “") + printableText(text) + QStringLiteral("” in the library."));
    else
        context.print(QStringLiteral("More than one project is named “") + printableText(text)
            + QStringLiteral("”: use its ID."));
    return std::nullopt;
}

std::optional<QList<SyncStoredRecord>> fetchRecords(
    const std::function<bool(const SyncStoredRecord &)> &filter, const Context &context)
{
    // Dereferences the container, so the caller must know that it is set; run() makes sure of it
    // before any subcommand. The database object lives only for this fetch.
    LocalCloudDatabase database(*context.container, context.containerID);
    return phoneToolFetch(database, filter, context);
}

// Gives the agent snapshots in the folder, the most recently updated first. Records without a
// payload or with one that doesn't decode are skipped, so one bad record doesn't hide the rest; no
// value at all means the folder couldn't be read and the reason was printed.
std::optional<QList<ClaudeSnapshot>> fetchClaudes(const Context &context)
{
    const std::optional<QList<SyncStoredRecord>> records = fetchRecords(
        [](const SyncStoredRecord &record) { return record.type == SyncSchema::claudeType(); }, context);
    if (!records)
        return std::nullopt;
    QList<ClaudeSnapshot> claudes;
    for (const SyncStoredRecord &record : *records) {
        if (!record.payload)
            continue;
        Expected<ClaudeSnapshot, QString> claude = SyncSchema::decode<ClaudeSnapshot>(*record.payload);
        if (claude)
            claudes.append(std::move(claude).value());
    }
    // The stable sort keeps snapshots with the same updatedAt in the order the store gave them.
    std::stable_sort(claudes.begin(), claudes.end(),
        [](const ClaudeSnapshot &a, const ClaudeSnapshot &b) { return a.updatedAt > b.updatedAt; });
    return claudes;
}

int saveAlert(const QStringList &arguments, const Project &project, const Context &context)
{
    // The words are positional: 0 is "alert", 1 the project, 2 the kind, 3 the text. A text of
    // one's own therefore needs the kind before it: in `alert "App" "Hello"`, "Hello" is taken as
    // the kind and leads to the usage text.
    const QString word = arguments.size() > 2 ? arguments[2] : QStringLiteral("needs");
    ClaudeAlert::Kind kind;
    QString text;
    if (word == QLatin1String("needs")) {
        kind = ClaudeAlert::Kind::needsYou;
        text = QStringLiteral("Claude needs your permission to use Bash");
    } else if (word == QLatin1String("done")) {
        kind = ClaudeAlert::Kind::done;
        text = QStringLiteral("Fixed the build and ran the tests.");
    } else {
        return phoneToolUsage(context);
    }
    if (arguments.size() > 3)
        text = arguments[3];
    // Read once, so the saved alert and the printed time name the same moment.
    const QDateTime now = context.now();
    const ClaudeAlert alert(
        QUuid::createUuid(), kind, project.id, project.name, std::nullopt, text, now, CodingAgent::claude);
    if (const int failed = phoneToolSave(alert.recordName(), SyncSchema::alertType(), SyncSchema::encode(alert),
            QStringLiteral("Couldn’t save the alert: "), context))
        return failed;
    const QString body = printableText(alert.body());
    // A body that ends its own sentence gets no second full stop after the quote.
    const bool ended = body.endsWith(u'.') || body.endsWith(u'!') || body.endsWith(u'?') || body.endsWith(u'…');
    context.print(QStringLiteral("Saved at ") + phoneToolClock(now, context) + QStringLiteral(": “")
        + printableText(alert.projectName) + QStringLiteral(": ") + body
        + (ended ? QStringLiteral("” ") : QStringLiteral("”. "))
        + QStringLiteral("quorvel --phone-command alerts lists it."));
    return 0;
}

// Checks, parses and carries out one call. Subcommands that need no project are handled before the
// argument count is tested; the others have their project resolved first and are then turned into
// a PhoneCommand that is saved as a single record.
int run(const QStringList &givenArguments, const Context &context)
{
    // Must come first: the functions below dereference the container without testing it.
    if (!context.container) {
        context.print(QStringLiteral(
            "No sync folder is set. Set sync.container to a private folder of yours (README › Sync folder)."));
        return 1;
    }

    QStringList arguments = givenArguments;
    double offset = 0;
    // The option may stand anywhere, and removing its two words keeps the positions of the others:
    // `send App Hi --minutes-ago 5` becomes send, App, Hi with an offset of -300 seconds. Only the
    // first occurrence is looked at, and if no number follows it, nothing is removed and the
    // offset stays 0.
    if (const qsizetype at = arguments.indexOf(phoneToolMinutesAgo); at >= 0 && at + 1 < arguments.size()) {
        if (const std::optional<double> minutes = phoneToolNumber(arguments[at + 1])) {
            offset = *minutes * -60.0;
            arguments.remove(at, 2);
        }
    }
    if (arguments.isEmpty())
        return phoneToolUsage(context);

    // Refers into `arguments`, so the list must not be changed from here on.
    const QString &subcommand = arguments[0];
    if (subcommand == QLatin1String("claudes"))
        return phoneToolClaudes(context);
    if (subcommand == QLatin1String("clean"))
        return phoneToolClean(context);
    if (subcommand == QLatin1String("alerts"))
        return phoneToolAlerts(context);
    if (subcommand == QLatin1String("subscribe") || subcommand == QLatin1String("unsubscribe"))
        return phoneToolSubscribe(subcommand == QLatin1String("subscribe"), context);
    if (arguments.size() < 2)
        return phoneToolUsage(context);

    const std::optional<Project> project = findProject(arguments[1], context);
    // findProject() has already printed why it found none, so the usage text follows that line and
    // the status is 2.
    if (!project)
        return phoneToolUsage(context);
    if (subcommand == QLatin1String("alert"))
        return saveAlert(arguments, *project, context);

    using Action = PhoneCommand::Action;
    std::optional<Action> action;
    std::optional<QString> sessionID;
    std::optional<QString> text;
    std::optional<QString> section;
    // Tells a missing word, which gives no value, from an empty one that was given, which counts
    // as a value.
    const auto argument = [&](qsizetype index) {
        return index < arguments.size() ? std::optional<QString>(arguments[index]) : std::nullopt;
    };
    if (subcommand == QLatin1String("start")) {
        action = Action::start;
    } else if (subcommand == QLatin1String("resume")) {
        action = Action::resume;
        sessionID = argument(2);
    } else if (subcommand == QLatin1String("send")) {
        action = Action::send;
        text = argument(2);
        sessionID = argument(3);
    } else if (subcommand == QLatin1String("task")) {
        action = Action::addTask;
        text = argument(2);
    } else if (subcommand == QLatin1String("chat")) {
        action = Action::taskChat;
        text = argument(2);
        // Only chat sets a section; without a fourth word it is "next". The word is passed on as
        // typed, without a check here.
        section = argument(3).value_or(QStringLiteral("next"));
    }
    // An unknown subcommand leaves action empty. Every action but start needs a third word: the
    // session for resume, the text for the others.
    if (!action || (*action != Action::start && arguments.size() < 3))
        return phoneToolUsage(context);

    const QDateTime createdAt = phoneToolShifted(context.now(), offset);
    // Runs only once the call is known to be complete, because it has to read the folder. The
    // reason for a missing session has been printed by then, so this ends with 1 and without the
    // usage text.
    if (*action == Action::send && !sessionID) {
        sessionID = phoneToolOnlySession(*project, context);
        if (!sessionID)
            return 1;
    }

    // createdAt may be invalid here, after an offset such as "nan"; phoneToolSave() prints the
    // failure if the payload can't be encoded.
    const PhoneCommand command(
        QUuid::createUuid(), *action, project->id, sessionID, text, section, std::nullopt, createdAt);
    if (const int failed = phoneToolSave(command.recordName(), SyncSchema::commandType(), SyncSchema::encode(command),
            QStringLiteral("Couldn’t save the command: "), context))
        return failed;
    context.print(QStringLiteral("Saved ") + PhoneCommand::rawValue(*action) + QStringLiteral(" for ")
        + printableText(project->name) + QStringLiteral(" (") + command.recordName()
        + QStringLiteral("). Settings › Sync shows what happened."));
    return 0;
}

int run(const QStringList &arguments)
{
    return run(arguments, processContext());
}

void runAndExit(int argc, char *argv[])
{
    // Collects only what follows the first "--phone-command": `quorvel --phone-command send App
    // Hi` gives send, App, Hi. The same switch appearing again later is kept as an ordinary word.
    QStringList arguments;
    bool after = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (after)
            arguments.append(argument);
        else
            after = argument == QLatin1String("--phone-command");
    }

    // A store write cut short is rolled back by the store itself; nothing is half written.
    runWindowlessAndExit(argc, argv, [&arguments] { return run(arguments); }, [] {
        // std::_Exit() runs no destructors or exit handlers and needn't write out buffered output,
        // so standard output is flushed before it.
        std::fflush(stdout);
        std::_Exit(1);
    });
}

} // namespace quorvel::PhoneCommandTool
