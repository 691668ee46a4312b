#pragma once

#include "QuorvelShared/Foundation/ShellQuoting.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// Codex's side of the hook protocol and its command line. Codex receives its hooks and the
// system prompt as configuration values on the command line (`-c hooks=…`,
// `-c developer_instructions=…`), read from two variables of the tab's shell; its hook
// commands append wrapped records ({"agent":"codex","event":…}) to the same events file as
// Claude Code's. Pure; safe on any thread.
class CodexHooks {
public:
    CodexHooks() = delete;

    static constexpr const char *hooksVariable = "QUORVEL_CODEX_HOOKS";
    static constexpr const char *promptVariable = "QUORVEL_CODEX_PROMPT";

    // The note shown while Codex waits out a usage limit.
    static QString limitNote();

    // The hook command texts for Codex (see ClaudeHooks).
    static QString wholePayloadCommand();
    static QString nameOnlyCommand(const QString &eventName);

    // The value of QUORVEL_CODEX_HOOKS: a one-line TOML inline table of seven events.
    static QString hooksValue();
    // The value of QUORVEL_CODEX_PROMPT: the system prompt as a TOML basic string.
    static QString promptValue();
    // A TOML basic string: tab, line feed, carriage return, quote and backslash escaped,
    // other control characters and DEL as \uXXXX, everything else unchanged.
    static QString tomlString(const QString &text);

    // `codex -c "hooks=$QUORVEL_CODEX_HOOKS" -c "developer_instructions=$QUORVEL_CODEX_PROMPT"`,
    // the add-directory arguments, then the caller's extra arguments. Without a hooks folder
    // the line starts with the bare `codex`.
    static QString command(const QString &extra, const QStringList &folders, bool hooks = true,
                           ShellFamily family = ShellFamily::posix);
    // "--add-dir <folder>" for every usable folder, quoted for the shell; empty for none.
    static QString addDirArguments(const QStringList &folders, ShellFamily family = ShellFamily::posix);
    // "resume <lower-case UUID>", or nothing for a text that is not a UUID.
    static std::optional<QString> resumeArguments(const QString &sessionID);
    // "-- " and the first prompt, which the caller has quoted as one shell word.
    static QString promptArguments(const QString &quotedPrompt);
    // Whether an error text reports a usage or rate limit.
    static bool isLimitError(const QString &error);
};

} // namespace quorvel
