#pragma once

#include "QuorvelCore/Agents/ClaudeHookEvent.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace quorvel {

// Claude Code's side of the hook protocol, and what Codex shares of it: the hooks folder
// with `hooks.json` and one `<TAB UUID>.events` file per terminal tab, the hook commands that
// append an event record to the tab's events file, the variables that tie a tab's shell to
// its files, the reader of new records, and the `claude` command line.
//
// An events file is a sequence of records, each a JSON object followed by the separator
// 0A 1E 0A. The hook commands append while holding an flock(1) lock on the file, so hooks
// that run at once (parallel tool calls) never interleave their records.
//
// Everything here is pure except folder preparation and readEvents, which touch files; all
// of it may be called from any thread.
class ClaudeHooks {
public:
    ClaudeHooks() = delete;

    // The bytes that end every record: line feed, record separator, line feed.
    static QByteArray separator();

    // The variables set in every tab's login shell while there is a hooks folder.
    static constexpr const char *settingsVariable = "QUORVEL_CLAUDE_SETTINGS"; // path of hooks.json
    static constexpr const char *eventsVariable = "QUORVEL_CLAUDE_EVENTS";     // the tab's events file
    static constexpr const char *promptVariable = "QUORVEL_CLAUDE_PROMPT";     // the system prompt
    // Claude Code's own variable; the command line sets it to 1 when it adds folders.
    static constexpr const char *additionalClaudeMDVariable = "CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD";

    // The hook command texts: one line of POSIX shell each, doing nothing when the events
    // variable is unset or empty, and always ending with status 0. A whole-payload command
    // reads its standard input (the agent's JSON for the event) first, then appends it; a
    // name-only command appends a fixed object holding the event's name.
    static QString wholePayloadCommand();
    static QString nameOnlyCommand(const QString &eventName);

    // The bytes of hooks.json: eight Claude Code events, each with one command hook of
    // timeout 5, pretty-printed with sorted keys.
    static QByteArray settingsJSON();

    // The agents' system prompt: nine pieces joined by blanks.
    static QString systemPrompt();

    // The hooks folder inside the application's data folder: <data folder>/Claude.
    static QString hooksFolder(const QString &dataFolder);
    // Prepares the hooks folder once per start, before any tab starts (and only once this
    // copy of the application holds its single-instance lock, so that a second start never
    // deletes the events files of a running copy): creates it (mode 0700: events files hold
    // the agents' replies) with its missing parents, deletes the *.events files of an
    // earlier run, and writes hooks.json atomically. Gives the folder, or nothing when any
    // of this fails (hooks.json being a symbolic link included): then the agents run without
    // hooks and no events are read.
    static std::optional<QString> prepareHooksFolder(const QString &dataFolder);
    // The same in the application's data folder (LibraryStorage::dataFolder()).
    static std::optional<QString> prepareHooksFolder();

    // hooks.json, and a tab's events file (its UUID in upper case + ".events").
    static QString settingsFile(const QString &hooksFolder);
    static QString eventsFile(const QString &hooksFolder, const QUuid &tabID);
    // The five variables (name, value) for a tab's login shell.
    static QList<QPair<QByteArray, QString>> environment(const QString &hooksFolder, const QUuid &tabID);

    // What readEvents found.
    struct EventsRead {
        QList<ClaudeHookEvent> events;
        // Where the next read starts: after the last complete record.
        quint64 offset = 0;
        friend bool operator==(const EventsRead &, const EventsRead &) = default;
    };
    // The records completed since `offset`, in file order; records that do not decode are
    // skipped, a record still being written is left for the next read. An offset beyond the
    // file's end (the file was truncated or replaced) reads from the start; a missing or
    // unreadable file gives no events and offset 0. Never fails.
    static EventsRead readEvents(const QString &path, quint64 offset);

    // ---- Command lines (typed into the tab's shell) ---------------------------------------

    // `claude --settings "$QUORVEL_CLAUDE_SETTINGS" --append-system-prompt
    // "$QUORVEL_CLAUDE_PROMPT"`, the caller's extra arguments, then the add-directory
    // arguments; prefixed by CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD=1 when folders are
    // added. Without a hooks folder the line starts with the bare `claude` and has no prefix.
    static QString command(const QString &extra, const QStringList &folders, bool hooks = true,
                           ShellFamily family = ShellFamily::posix);
    // "--add-dir" followed by every usable folder, each quoted for the shell; empty for none.
    static QString addDirArguments(const QStringList &folders, ShellFamily family = ShellFamily::posix);
    // The folders, in the order given, that are neither the start folder nor inside it, nor
    // inside another of the kept folders (exact text comparisons).
    static QStringList otherDirectories(const QString &start, const QStringList &folders);

    // The folders that can be passed on a command line: not empty and plain text.
    static QStringList usableFolders(const QStringList &folders);
};

} // namespace quorvel
