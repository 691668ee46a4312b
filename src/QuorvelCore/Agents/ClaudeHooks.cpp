/*
 * Carries events from the agents' hooks back to the application by way of shell commands and one
 * file per tab. prepareHooksFolder clears old events files and writes the settings that contain
 * the hook commands; environment gives a tab's shell the paths and prompts those commands and the
 * agents' command lines refer to. The hooks then append records, and readEvents decodes them from
 * the offset its caller kept from the previous read. Codex shares the shell text and the events
 * file but gets its hooks as a TOML value in a variable and wraps each record with its agent name.
 * The folder must be prepared before any tab starts, since preparing it deletes events files.
 */
#include "QuorvelCore/Agents/ClaudeHooks.h"

#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Each hook appends its record and the separator while holding an flock(1) lock on the
// events file (fd 1 inside the group is the file opened for appending), so records of
// hooks that run at once never interleave. A whole-payload hook reads all of its input
// before it takes the lock (the sentinel keeps the payload's trailing line feeds, which
// command substitution would drop). Without flock the record is still appended.
const QString guard = QStringLiteral(R"([ -n "$QUORVEL_CLAUDE_EVENTS" ] && )");
// The quotes keep a path with blanks in one piece, and >> creates the file when the tab has none
// yet.
const QString appendTo = QStringLiteral(R"( >> "$QUORVEL_CLAUDE_EVENTS")");
// Without this, an unset events variable would leave the guard's failed test as the hook's exit
// status.
const QString exitZero = QStringLiteral("; exit 0");
// printf reads \036 as octal, which is the byte 0x1E. The three bytes must stay equal to those of
// separator(), or readEvents finds no record ends.
const QString writeSeparator = QStringLiteral(R"(printf '\n\036\n';)");

// `writes` must end with a semicolon, as the pieces built by printed() do. The redirection belongs
// to the whole group, so the file is already open when flock runs and the lock lasts until the
// group's output is closed.
QString lockedAppend(const QString &writes)
{
    return QStringLiteral("{ flock 1; ") + writes + QStringLiteral(" ") + writeSeparator + QStringLiteral(" }")
           + appendTo;
}

// The text goes between single quotes unescaped, so it must not contain one. Passing it as an
// argument of %s keeps percent signs and backslashes in it literal.
QString printed(const QString &fixedText)
{
    return QStringLiteral("printf '%s' '") + fixedText + QStringLiteral("';");
}

// `before` and `after` are fixed texts written around the payload under the same lock. The blanks
// added between the pieces only separate shell commands and do not reach the file.
QString wholePayload(const QString &before, const QString &after)
{
    QString writes;
    if (!before.isEmpty())
        writes += printed(before) + u' ';
    writes += QStringLiteral(R"(printf '%s' "${payload%x}";)");
    if (!after.isEmpty())
        writes += u' ' + printed(after);
    // The outer braces put both the reading and the appending behind the guard. Without them the
    // guard would cover only the assignment, and the append would run even with no events file
    // set.
    return guard + QStringLiteral("{ payload=$(cat; printf x); ") + lockedAppend(writes) + QStringLiteral("; }")
           + exitZero;
}

QString nameOnly(const QString &record)
{
    return guard + lockedAppend(printed(record)) + exitZero;
}

// Whether `path` lies inside `folder` by text: it begins with the folder and a "/".
bool liesInside(const QString &path, const QString &folder)
{
    // The slash keeps siblings apart: "/a/bc" is not inside "/a/b". A folder is not inside itself,
    // and the root, which already ends in a slash, does not get a second one.
    return folder.endsWith(u'/') ? path.startsWith(folder) : path.startsWith(folder + u'/');
}

QString joinedNonEmpty(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(u' ');
}

} // namespace

QByteArray ClaudeHooks::separator()
{
    // JSON does not allow a raw 0x1E inside a string, so a valid payload cannot contain this
    // sequence and be split in the middle.
    return QByteArray("\n\x1e\n", 3);
}

QString ClaudeHooks::wholePayloadCommand()
{
    return wholePayload({}, {});
}

QString ClaudeHooks::nameOnlyCommand(const QString &eventName)
{
    // The name is placed in the JSON and in the shell text without escaping, so it must be a plain
    // identifier such as "Stop".
    return nameOnly(QStringLiteral(R"({"hook_event_name":")") + eventName + QStringLiteral(R"("})"));
}

QString CodexHooks::wholePayloadCommand()
{
    // The payload {"a":1} is recorded as {"agent":"codex","event":{"a":1}}, the wrapper that
    // ClaudeHookEvent::decode recognises by its "event" key.
    return wholePayload(QStringLiteral(R"({"agent":"codex","event":)"), QStringLiteral("}"));
}

QString CodexHooks::nameOnlyCommand(const QString &eventName)
{
    return nameOnly(QStringLiteral(R"({"agent":"codex","event":{"hook_event_name":")") + eventName
                    + QStringLiteral(R"("}})"));
}

QByteArray ClaudeHooks::settingsJSON()
{
    // Only these events record session, message or reply fields; the others decode to an event
    // with just a name. An event listed here must also be in the list below, or it gets no hook at
    // all.
    const QStringList wholePayloadEvents{"Notification", "SessionStart", "Stop"};
    const QStringList events{"Notification", "PermissionRequest", "PostToolUse", "PostToolUseFailure",
                             "SessionEnd",   "SessionStart",      "Stop",        "UserPromptSubmit"};
    QJsonObject hooks;
    for (const QString &event : events) {
        const QString command = wholePayloadEvents.contains(event) ? wholePayloadCommand() : nameOnlyCommand(event);
        const QJsonObject hook{{"type", "command"}, {"command", command}, {"timeout", 5}};
        hooks.insert(event, QJsonArray{QJsonObject{{"hooks", QJsonArray{hook}}}});
    }
    return jsonText(QJsonObject{{"hooks", hooks}});
}

QString ClaudeHooks::systemPrompt()
{
    return QStringList{
        "You are running in a terminal inside the Quorvel app.",
        "When the user asks for a reminder, or asks you to follow up on something later, and the project has "
        "QUORVEL.md,",
        "add one line under the ## Reminders section of QUORVEL.md (add that section just above ## Now if it is "
        "missing):",
        "- YYYY-MM-DD HH:MM text",
        "in local 24-hour time (run date to see the time now).",
        "Quorvel notifies the user at that time on their computer.",
        "Start the text with Claude: for a message for you instead: at that time the user gets a Send to Claude "
        "button that starts a new Claude with it,",
        "such as - 2026-11-23 09:00 Claude: check if CI passed on the open pull request.",
        "Write only the time and one short line of plain text. Delete a reminder line when it is no longer needed.",
    }
        .join(u' ');
}

QString ClaudeHooks::hooksFolder(const QString &dataFolder)
{
    return QDir::cleanPath(dataFolder) + QStringLiteral("/Claude");
}

QString ClaudeHooks::settingsFile(const QString &hooksFolder)
{
    return hooksFolder + QStringLiteral("/hooks.json");
}

QString ClaudeHooks::eventsFile(const QString &hooksFolder, const QUuid &tabID)
{
    // The ending must match the one prepareHooksFolder looks for when it deletes old files.
    return hooksFolder + u'/' + uuidText(tabID) + QStringLiteral(".events");
}

QList<QPair<QByteArray, QString>> ClaudeHooks::environment(const QString &hooksFolder, const QUuid &tabID)
{
    // Each tab gets the variables of both agents, so either can be started in it. The hook
    // commands and command lines spell the Claude names out in their text, so renaming a constant
    // means changing those literals too.
    return {
        {settingsVariable, settingsFile(hooksFolder)},
        {eventsVariable, eventsFile(hooksFolder, tabID)},
        {promptVariable, systemPrompt()},
        {CodexHooks::hooksVariable, CodexHooks::hooksValue()},
        {CodexHooks::promptVariable, CodexHooks::promptValue()},
    };
}

std::optional<QString> ClaudeHooks::prepareHooksFolder(const QString &dataFolder)
{
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return std::nullopt;
    const QString folder = hooksFolder(dataFolder);
    const QByteArray folderName = QFile::encodeName(folder);
    // A folder that already exists is fine here; the checks below decide whether it can be used.
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place is refused instead of
    // having its target's mode changed and files deleted.
    if (::lstat(folderName.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    // Corrects a folder that was there before with a wider mode, for example 0755, and a new one
    // whose mode the umask reduced.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folderName.constData(), 0700) != 0)
        return std::nullopt;

    // Events files of an earlier run: their tabs are gone.
    DIR *directory = ::opendir(folderName.constData());
    if (!directory)
        return std::nullopt;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        // ".events" is seven bytes long, so a name must have something before the ending to be
        // deleted; hooks.json is left alone.
        if (name.size() > 7 && name.endsWith(".events"))
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);

    if (!writeFileAtomically(settingsFile(folder), settingsJSON()))
        return std::nullopt;
    return folder;
}

std::optional<QString> ClaudeHooks::prepareHooksFolder()
{
    const Expected<QString, LibraryStorageError> dataFolder = LibraryStorage::dataFolder();
    if (!dataFolder)
        return std::nullopt;
    return prepareHooksFolder(*dataFolder);
}

ClaudeHooks::EventsRead ClaudeHooks::readEvents(const QString &path, quint64 offset)
{
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(path);
    if (!file)
        return {};
    // With a file of 120 bytes, offset 500 restarts at 0, while offset 120 means nothing new and
    // is returned unchanged.
    const quint64 start = offset > file->size() ? 0 : offset;
    if (start >= file->size())
        return {{}, start};
    EventsRead result;
    // Uses the hooks' own separator but keeps the record size limit of JSON lines.
    const RecordFormat format{separator(), RecordFormat::jsonLines().maxRecordBytes};
    const Expected<RecordRead, FileReadError> read = file->readRecords(start, format, [&result](QByteArrayView record) {
        if (std::optional<ClaudeHookEvent> event = ClaudeHookEvent::decode(record.toByteArray()))
            result.events.append(std::move(*event));
        return true;
    });
    // Events gathered before the failure are dropped together with the progress, so the next read
    // delivers them again instead of losing or doubling them.
    if (!read)
        return {{}, start};
    result.offset = read->consumed;
    return result;
}

QStringList ClaudeHooks::usableFolders(const QStringList &folders)
{
    QStringList usable;
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && RunCommand::isPlainText(folder))
            usable.append(folder);
    }
    return usable;
}

QString ClaudeHooks::addDirArguments(const QStringList &folders, ShellFamily family)
{
    const QStringList usable = usableFolders(folders);
    if (usable.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &folder : usable)
        quoted.append(shellQuoted(folder, family));
    // One flag takes all the folders: "/a" and "/b" follow a single --add-dir, whereas CodexHooks
    // repeats the flag for each folder.
    return QStringLiteral("--add-dir ") + quoted.join(u' ');
}

QString ClaudeHooks::command(const QString &extra, const QStringList &folders, bool hooks, ShellFamily family)
{
    const QString directories = addDirArguments(folders, family);
    QString base = hooks ? QStringLiteral(R"(claude --settings "$QUORVEL_CLAUDE_SETTINGS" )"
                                          R"(--append-system-prompt "$QUORVEL_CLAUDE_PROMPT")")
                         : QStringLiteral("claude");
    // Written before the command, the assignment applies to this one run and does not stay in the
    // tab's shell.
    if (hooks && !directories.isEmpty())
        base = QLatin1String(additionalClaudeMDVariable) + QStringLiteral("=1 ") + base;
    // The folders go last because --add-dir takes a list: extra arguments placed behind it could
    // be read as further folders.
    return joinedNonEmpty({base, extra, directories});
}

QStringList ClaudeHooks::otherDirectories(const QString &start, const QStringList &folders)
{
    // With start "/w/app", the folders "/w/app/ui", "/lib/x", "/lib" and "/w/apple" leave
    // "/lib/x", "/lib" and "/w/apple" here, and the second pass then drops "/lib/x".
    QStringList kept;
    for (const QString &folder : folders) {
        if (folder != start && !liesInside(folder, start))
            kept.append(folder);
    }
    QStringList result;
    for (const QString &folder : kept) {
        // Compares with all kept folders and not just the earlier ones, so a nested folder is
        // dropped even when its parent comes later. Equal entries do not exclude each other, so
        // duplicates stay.
        const bool nested = std::any_of(kept.begin(), kept.end(), [&folder](const QString &other) {
            return other != folder && liesInside(folder, other);
        });
        if (!nested)
            result.append(folder);
    }
    return result;
}

// ---- Codex ------------------------------------------------------------------------------

QString CodexHooks::limitNote()
{
    return QStringLiteral(
        "Codex hit its usage limit. See the terminal for when it resets, or use /model to switch models.");
}

// Gives a quoted TOML basic string. Escaping matters for the hook commands, which contain double
// quotes and backslashes: the \036 meant for printf is written as \\036 and reads back unchanged.
QString CodexHooks::tomlString(const QString &text)
{
    QString result = QStringLiteral("\"");
    result.reserve(text.size() + 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\t': result += QStringLiteral("\\t"); break;
        case u'\n': result += QStringLiteral("\\n"); break;
        case u'\r': result += QStringLiteral("\\r"); break;
        case u'"': result += QStringLiteral("\\\""); break;
        case u'\\': result += QStringLiteral("\\\\"); break;
        default:
            if (unit < 0x20 || unit == 0x7F)
                result += QStringLiteral("\\u") + QString::number(unit, 16).toUpper().rightJustified(4, u'0');
            else
                result += c;
        }
    }
    result += u'"';
    return result;
}

QString CodexHooks::hooksValue()
{
    const QStringList wholePayloadEvents{"SessionStart", "PostModelRequest", "Stop", "SessionEnd"};
    const QStringList events{"SessionStart", "UserPromptSubmit", "PermissionRequest", "PostToolUse",
                             "PostModelRequest", "Stop", "SessionEnd"};
    QStringList entries;
    for (const QString &event : events) {
        // Inside this class the calls resolve to the Codex versions, which add the agent wrapper.
        const QString command = wholePayloadEvents.contains(event) ? wholePayloadCommand() : nameOnlyCommand(event);
        entries.append(event + QStringLiteral(R"(=[{hooks=[{type="command",command=)") + tomlString(command)
                       + QStringLiteral("}]}]"));
    }
    // Builds an inline table such as {Stop=[{hooks=[{type="command",command="..."}]}]}. The event
    // names serve as bare keys, so they must need no quoting.
    return u'{' + entries.join(u',') + u'}';
}

QString CodexHooks::promptValue()
{
    // Encoded as TOML because the command line passes it as the value of a configuration setting,
    // not as plain text.
    return tomlString(ClaudeHooks::systemPrompt());
}

QString CodexHooks::addDirArguments(const QStringList &folders, ShellFamily family)
{
    QStringList arguments;
    for (const QString &folder : ClaudeHooks::usableFolders(folders))
        arguments.append(QStringLiteral("--add-dir ") + shellQuoted(folder, family));
    return arguments.join(u' ');
}

QString CodexHooks::command(const QString &extra, const QStringList &folders, bool hooks, ShellFamily family)
{
    const QString base = hooks ? QStringLiteral(R"(codex -c "hooks=$QUORVEL_CODEX_HOOKS" )"
                                                R"(-c "developer_instructions=$QUORVEL_CODEX_PROMPT")")
                               : QStringLiteral("codex");
    // Here the extra arguments come last, since they may end in promptArguments(), and nothing
    // after its "--" is read as an option.
    return joinedNonEmpty({base, addDirArguments(folders, family), extra});
}

std::optional<QString> CodexHooks::resumeArguments(const QString &sessionID)
{
    // Parsing and rewriting the id leaves only hexadecimal digits and hyphens, so the result needs
    // no shell quoting. Anything that is not a UUID gives no arguments.
    const std::optional<QUuid> uuid = parseUuid(sessionID);
    if (!uuid)
        return std::nullopt;
    return QStringLiteral("resume ") + uuidText(*uuid).toLower();
}

QString CodexHooks::promptArguments(const QString &quotedPrompt)
{
    // The "--" keeps a prompt that begins with a hyphen from being taken for an option. The prompt
    // must already be quoted for the shell.
    return QStringLiteral("-- ") + quotedPrompt;
}

bool CodexHooks::isLimitError(const QString &error)
{
    // Only the error is lowered, so new words in the list must be lower case. They match anywhere
    // in the text: an error object with just the status 429 arrives as "429" and counts as a
    // limit.
    const QString lower = error.toLower();
    static const QStringList words{"usage limit", "usage_limit", "rate limit", "rate_limit",
                                   "quota",       "429",         "too many requests"};
    return std::any_of(words.begin(), words.end(), [&lower](const QString &word) { return lower.contains(word); });
}

} // namespace quorvel
