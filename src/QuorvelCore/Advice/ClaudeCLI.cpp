/*
 * Runs the Claude Code command-line program and turns its output into answer bytes, usage figures
 * or an error the user can read. ask and usage take the same path: launch finds the working folder
 * and the executable, environment prepares the variables, the runner starts the process, and
 * claudeRunResult sorts out runs that failed or were cut. Only then does structuredAnswer or
 * ClaudeUsage::parse read the output. The executable is looked up again on each launch, so an
 * install or a move is noticed without a restart.
 */
#include "QuorvelCore/Advice/ClaudeCLI.h"

#include "QuorvelCore/Advice/ClaudeUsage.h"
#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Terminal/LoginShell.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace quorvel {

namespace {

const QString claudeFailedRecovery
    = QStringLiteral("Check that Claude Code works in the terminal (type claude), then try again.");
const QString claudeTryAgainRecovery = QStringLiteral("Try again in a moment.");
const QString claudeSetupAddress = QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup");

// The longest single argument Linux passes to a program (MAX_ARG_STRLEN less its NUL).
constexpr qsizetype longestArgumentBytes = 131071;
// Everything Claude Code prints that is read; past it the answer is unreadable.
constexpr qint64 claudeOutputLimit = 16 * 1024 * 1024;
// What a failure text is cut to, in user-perceived characters.
constexpr qsizetype claudeFailureTextLength = 300;

// The application's own environment, as it is now.
ProcessEnvironment applicationEnvironment()
{
    ProcessEnvironment environment;
    // environ itself can be null, for example after clearenv, hence the first test.
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray pair(*entry);
        const qsizetype equals = pair.indexOf('=');
        // Skips an entry with no "=" or with an empty name. Only the first "=" separates, so
        // "A=b=c" gives the name A and the value "b=c".
        if (equals <= 0)
            continue;
        environment.insert(QString::fromLocal8Bit(pair.left(equals)), QString::fromLocal8Bit(pair.mid(equals + 1)));
    }
    return environment;
}

// The bytes that exec needs for a program's arguments and environment: each string with its
// NUL and its pointer, and the two closing null pointers.
qint64 execBytes(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment)
{
    constexpr qint64 pointer = sizeof(char *);
    // An argument "-p" counts 2 bytes, its NUL and, on a 64-bit system, 8 for the pointer: 11 in
    // all.
    qint64 total = 2 * pointer + executable.toUtf8().size() + 1 + pointer;
    for (const QString &argument : arguments)
        total += argument.toUtf8().size() + 1 + pointer;
    // The 2 stands for the "=" between name and value and the closing NUL.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        total += it.key().toUtf8().size() + it.value().toUtf8().size() + 2 + pointer;
    return total;
}

// No argument can carry U+0000.
QString withoutNul(QString text)
{
    // exec takes C strings, which end at the first NUL, so the rest of the prompt or schema would
    // be lost.
    return text.replace(QChar(0), QChar(0xFFFD));
}

QString failureText(const QString &text)
{
    return graphemePrefix(trimmedWithLineBreaks(text), claudeFailureTextLength);
}

// A finished run of `claude`, or what went wrong as the user reads it.
Expected<ProcessResult, ClaudeCLIError> claudeRunResult(const ProcessOutcome &outcome)
{
    if (!outcome) {
        if (outcome.error().kind == ProcessRunError::Kind::timedOut)
            return unexpected(ClaudeCLIError::timedOut());
        QString reason = outcome.error().text;
        // The sentence gets its own full stop below, so those of the reason are taken off first to
        // avoid a double one.
        while (reason.endsWith(u'.'))
            reason.chop(1);
        return unexpected(ClaudeCLIError::failed(QStringLiteral("Claude Code couldn’t be started: ") + reason + u'.'));
    }
    // Past its limit the output is cut: no answer can be read from it.
    if (outcome->outputLimitReached)
        return unexpected(ClaudeCLIError::unreadableAnswer());
    return *outcome;
}

// The fields read from `claude -p`'s JSON output; a missing key and a null are both absent.
struct ClaudeOutput {
    std::optional<bool> isError;
    std::optional<QString> result;
    std::optional<QByteArray> structuredOutput;
};

// Nothing when the output is not one JSON object or a read key has the wrong type. The
// structured output is encoded again on its own, compactly; an answer of megabytes is read
// in a few milliseconds.
std::optional<ClaudeOutput> decodeClaudeOutput(const QByteArray &bytes)
{
    const auto decoded = jsonline::parse(bytes, jsonline::Padding::absent,
        [](const jsonline::Element &root) -> std::optional<ClaudeOutput> {
            jsonline::Object object;
            if (root.get_object().get(object) != simdjson::SUCCESS)
                return std::nullopt;
            ClaudeOutput output;
            if (const auto isError = jsonline::member(object, "is_error"); isError && !jsonline::isNull(*isError)) {
                bool value = false;
                if (isError->get_bool().get(value) != simdjson::SUCCESS)
                    return std::nullopt;
                output.isError = value;
            }
            if (const auto result = jsonline::member(object, "result"); result && !jsonline::isNull(*result)) {
                output.result = jsonline::string(*result);
                if (!output.result)
                    return std::nullopt;
            }
            if (const auto structured = jsonline::member(object, "structured_output");
                structured && !jsonline::isNull(*structured)) {
                // Encoded and copied while still inside the callback, because simdjson's elements
                // are valid only as long as the parser's document.
                const std::string text = simdjson::to_string(*structured);
                output.structuredOutput = QByteArray(text.data(), qsizetype(text.size()));
            }
            return output;
        });
    // Two layers can be empty: the outer when the parse gives nothing, the inner when the callback
    // turns a field down. The caller sees both as nothing.
    return decoded ? *decoded : std::nullopt;
}

} // namespace

QString ClaudeCLIError::message() const
{
    switch (kind) {
    case Kind::failed:
        // The text can be empty, for instance when claude exits with an error and prints nothing,
        // so a general sentence takes its place.
        return text.isEmpty() ? QStringLiteral("Claude Code stopped with an error.") : text;
    case Kind::notInstalled:
        return QStringLiteral("Quorvel can’t find Claude Code on this computer.");
    case Kind::timedOut:
        return QStringLiteral("Claude took too long to answer.");
    case Kind::unreadableAnswer:
        return QStringLiteral("Claude’s answer couldn’t be read.");
    case Kind::noLimits:
        return QStringLiteral("Your Claude Code sign-in has no plan limits to show.");
    }
    return {};
}

QString ClaudeCLIError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::failed:
        return claudeFailedRecovery;
    case Kind::notInstalled:
        return QStringLiteral("Install Claude Code from ") + claudeSetupAddress
            + QStringLiteral(" and sign in, then try again.");
    case Kind::timedOut:
    case Kind::unreadableAnswer:
        return claudeTryAgainRecovery;
    case Kind::noLimits:
        return QStringLiteral("Limits show for Claude Pro, Max, Team, and Enterprise plans, not API keys.");
    }
    return {};
}

// An empty fileExists falls back to isExecutableFile, so m_fileExists can be called without a
// check. A test passed in here stands in for the disk in each lookup.
ClaudeCLI::ClaudeCLI(std::shared_ptr<ProcessRunning> runner, QString home, FileTest fileExists)
    : m_runner(std::move(runner))
    , m_home(std::move(home))
    , m_fileExists(fileExists ? std::move(fileExists) : FileTest(&ClaudeCLI::isExecutableFile))
{
}

bool ClaudeCLI::isExecutableFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // With a NUL inside, stat would look at the shorter path before it.
    if (name.isEmpty() || name.contains('\0'))
        return false;
    struct stat info { };
    // stat follows symbolic links, so a link to the program passes. The regular-file test is
    // needed because X_OK on a folder means only that it can be entered.
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(name.constData(), X_OK) == 0;
}

QStringList ClaudeCLI::knownLocations() const
{
    QString home = m_home;
    // "/home/me/" becomes "/home/me". A home of "/" keeps its slash here and turns into an empty
    // base below, which gives "/.local/bin/claude" and not a path with two slashes.
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    const QString base = home == QStringLiteral("/") ? QString() : home;
    return {
        base + QStringLiteral("/.local/bin/claude"),
        base + QStringLiteral("/.claude/local/claude"),
        QStringLiteral("/opt/homebrew/bin/claude"),
        QStringLiteral("/usr/local/bin/claude"),
        base + QStringLiteral("/.npm-global/bin/claude"),
        base + QStringLiteral("/.bun/bin/claude"),
    };
}

std::optional<QString> ClaudeCLI::locate() const
{
    // A missing run folder and a missing program look the same to this caller; launch uses the
    // other overload to tell them apart.
    const auto folder = LibraryStorage::claudeRunFolder();
    if (!folder)
        return std::nullopt;
    return locate(*folder);
}

std::optional<QString> ClaudeCLI::locate(const QString &workingFolder) const
{
    // The known places come first because testing them starts no process; their order decides when
    // there are several installs.
    for (const QString &place : knownLocations()) {
        if (m_fileExists(place))
            return place;
    }
    // A login shell reads the user's profile, so it can know PATH entries that an application
    // started from the desktop doesn't have.
    const QString shell = LoginShell::choose().executable;
    const auto outcome
        = m_runner->run(shell, {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("command -v claude")},
            applicationEnvironment(), workingFolder, lookupTimeoutSeconds, claudeOutputLimit);
    if (!outcome || outcome->exitCode != 0 || outcome->outputLimitReached)
        return std::nullopt;
    // A profile may print text of its own before the answer, so only the last non-empty line
    // counts: "Welcome" followed by "/opt/bin/claude" gives the path.
    const QStringList lines = QString::fromUtf8(outcome->standardOutput).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const QString path = trimmedBy(lines.last(), isSpaceOrTab);
    // For an alias or a shell function `command -v` prints a definition or a bare name; the runner
    // needs an absolute path to a program that exists.
    if (!path.startsWith(u'/') || !m_fileExists(path))
        return std::nullopt;
    return path;
}

ProcessEnvironment ClaudeCLI::environment(const QString &executable) const
{
    ProcessEnvironment environment = applicationEnvironment();
    // "/usr/local/bin/claude" gives "/usr/local/bin". The max turns the -1 for a path without a
    // slash into 0, which gives an empty folder.
    const QString folder = executable.left(std::max<qsizetype>(executable.lastIndexOf(u'/'), 0));
    const auto path = environment.constFind(QStringLiteral("PATH"));
    const QString rest = path != environment.constEnd() ? *path : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    // The program's own folder goes first, so that tools installed beside it are found before
    // others of the same name. An empty folder is written as "/", since an empty PATH entry would
    // mean the current folder.
    environment.insert(QStringLiteral("PATH"), (folder.isEmpty() ? QStringLiteral("/") : folder) + u':' + rest);
    return environment;
}

Expected<ClaudeCLI::Launch, ClaudeCLIError> ClaudeCLI::launch() const
{
    // The folder is settled before the lookup, because the login shell runs in it as well as
    // claude itself; its failure keeps its own description and isn't reported as a missing
    // install.
    auto folder = LibraryStorage::claudeRunFolder();
    if (!folder)
        return unexpected(ClaudeCLIError::failed(folder.error().description));
    auto executable = locate(*folder);
    if (!executable)
        return unexpected(ClaudeCLIError::notInstalled());
    return Launch {*folder, *executable};
}

Expected<QByteArray, ClaudeCLIError> ClaudeCLI::ask(const QString &prompt, const QString &schema) const
{
    const auto launched = launch();
    if (!launched)
        return unexpected(launched.error());
    const QString &executable = launched->executable;
    const ProcessEnvironment childEnvironment = environment(executable);
    const QString promptText = withoutNul(prompt);
    // The prompt must stay at index 1, where it is removed when it goes through the input.
    QStringList arguments {QStringLiteral("-p"), promptText, QStringLiteral("--tools"), QString(),
        QStringLiteral("--strict-mcp-config"), QStringLiteral("--output-format"), QStringLiteral("json"),
        QStringLiteral("--json-schema"), withoutNul(schema), QStringLiteral("--no-session-persistence")};
    // Measured in UTF-8 bytes, not in QString units: 60,000 characters of three bytes each make
    // 180,000 bytes, too long for one argument. The total is checked as well, because the
    // environment shares that space. If sysconf gives -1, the comparison holds and the prompt goes
    // through the input.
    const QByteArray promptBytes = promptText.toUtf8();
    // Too long for the command line: `claude -p` reads the prompt from its input instead.
    const bool promptOnInput = promptBytes.size() > longestArgumentBytes
        || execBytes(executable, arguments, childEnvironment) > qint64(::sysconf(_SC_ARG_MAX));
    // Leaves "-p" in place, now without a prompt after it.
    if (promptOnInput)
        arguments.removeAt(1);
    // The two overloads differ only in promptBytes; folder, time limit and output limit are the
    // same.
    const auto finished = claudeRunResult(promptOnInput ? m_runner->run(executable, arguments, childEnvironment,
                                              launched->folder, promptBytes, askTimeoutSeconds, claudeOutputLimit)
                                                        : m_runner->run(executable, arguments, childEnvironment,
                                                            launched->folder, askTimeoutSeconds, claudeOutputLimit));
    if (!finished)
        return unexpected(finished.error());
    return structuredAnswer(*finished);
}

Expected<QByteArray, ClaudeCLIError> ClaudeCLI::structuredAnswer(const ProcessResult &result)
{
    const auto output = decodeClaudeOutput(result.standardOutput);
    // Without readable JSON the exit code decides: a failed run reports what it wrote to standard
    // error, a run that ended well counts as an unreadable answer.
    if (!output) {
        if (result.exitCode != 0)
            return unexpected(ClaudeCLIError::failed(failureText(result.stderrText())));
        return unexpected(ClaudeCLIError::unreadableAnswer());
    }
    // claude can report an error in its JSON and still exit with 0, so either sign is enough. Its
    // own result text is preferred to standard error.
    if (output->isError.value_or(false) || result.exitCode != 0)
        return unexpected(ClaudeCLIError::failed(failureText(output->result.value_or(result.stderrText()))));
    if (output->structuredOutput)
        return *output->structuredOutput;
    if (!output->result)
        return unexpected(ClaudeCLIError::unreadableAnswer());
    // With no structured output the object is cut out of the plain text, from the first "{" to the
    // last "}", which drops prose or a code fence around it. The bytes aren't parsed here, so the
    // caller has to be ready for text that isn't valid JSON.
    const QString text = trimmedWithLineBreaks(*output->result);
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    // Covers a text with no "{", one with no "}" (last is -1) and one where the only "}" comes
    // before the "{".
    if (first < 0 || last < first)
        return unexpected(ClaudeCLIError::unreadableAnswer());
    return text.mid(first, last - first + 1).toUtf8();
}

Expected<ClaudeUsage, ClaudeCLIError> ClaudeCLI::usage(const QDateTime &now) const
{
    const auto launched = launch();
    if (!launched)
        return unexpected(launched.error());
    const QStringList arguments {QStringLiteral("--input-format"), QStringLiteral("stream-json"),
        QStringLiteral("--output-format"), QStringLiteral("stream-json"), QStringLiteral("--verbose"),
        QStringLiteral("--tools"), QString(), QStringLiteral("--strict-mcp-config"),
        QStringLiteral("--no-session-persistence")};
    // The question goes in through standard input, as the stream-json input format expects.
    // claudeRunResult stops only runs that didn't start, timed out or were cut; the exit code
    // isn't looked at, and parse works from the output alone.
    const auto finished
        = claudeRunResult(m_runner->run(launched->executable, arguments, environment(launched->executable),
            launched->folder, ClaudeUsage::request(), usageTimeoutSeconds, claudeOutputLimit));
    if (!finished)
        return unexpected(finished.error());
    return ClaudeUsage::parse(finished->standardOutput, now);
}

} // namespace quorvel
