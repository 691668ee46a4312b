/*
 * Turns script files and manifests into two lists of commands, sorting scripts by the words in
 * their names. The search starts with the scripts, adds the manifest commands of each searched
 * folder, lets a project file's own run list replace the discovered one, and then trims both
 * lists. That last part depends on order: the run list is cut first, because the other list is
 * filtered against what is left of it. The word sets and the interpreter table are built on first
 * use and only read afterwards, so concurrent calls can share them.
 */
#include "QuorvelCore/Analysis/RunCommands.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Detection/ProjectFileCandidates.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// QChar::isLetterOrNumber would also accept letters such as "é". The name and shell word checks
// need the ASCII range alone.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The text after the last dot, lower-cased; empty when there is none.
QString lowerExtension(const QString &name)
{
    // "a.tar.gz" gives "gz". A name ending in a dot gives an empty text, just like a name without
    // one.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toLower();
}

bool sharesWord(const QSet<QString> &words, const QSet<QString> &set)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &word) { return set.contains(word); });
}

QSet<QString> latinSet(std::initializer_list<const char *> members)
{
    QSet<QString> set;
    for (const char *member : members)
        set.insert(QString::fromLatin1(member));
    return set;
}

// A subfolder's command, run from the project folder: "cd <word> && <command>", named
// "<subfolder>: <name>". Nothing when the subfolder's name makes no safe word.
std::optional<RunCommand> inSubfolder(const QString &subfolder, const RunCommand &command)
{
    if (subfolder.isEmpty())
        return std::nullopt;
    // Only the folder name is turned into a word. The command is already a complete command line,
    // and quoting it would make it a single word.
    const std::optional<QString> word = RunCommands::shellWord(subfolder);
    if (!word)
        return std::nullopt;
    // With the subfolder "web" and the command "npm run dev" this gives "web: npm run dev" and "cd
    // web && npm run dev". The "&&" keeps the command from running in the wrong folder when cd
    // fails.
    return RunCommand::make(subfolder + QLatin1String(": ") + command.name(),
        QLatin1String("cd ") + *word + QLatin1String(" && ") + command.command(), command.asksFirst());
}

} // namespace

// The first character is checked without `more`, so a name cannot begin with "-" or "." even where
// those are allowed later. The test for empty must come first, as name[0] needs a character.
bool RunCommands::isSimpleName(const QString &name, QLatin1StringView more)
{
    if (name.isEmpty() || !(isAsciiLetterOrDigit(name[0]) || name[0] == u'_'))
        return false;
    return std::all_of(
        name.begin(), name.end(), [&](QChar c) { return isAsciiLetterOrDigit(c) || c == u'_' || more.contains(c); });
}

const QSet<QString> &RunCommands::runWords()
{
    static const QSet<QString> set
        = latinSet({"run", "start", "dev", "serve", "server", "launch", "build", "bundle", "debug", "watch"});
    return set;
}

// One of these words keeps a script out of the run list even when it also has a run word:
// "build-release.sh" has build and release, so it enters other only.
const QSet<QString> &RunCommands::otherWords()
{
    static const QSet<QString> set = latinSet({"test", "tests", "deploy", "release", "publish", "upload", "notarize",
        "sign", "clean", "install", "uninstall", "setup", "lint", "format", "check", "migrate", "migration", "seed",
        "reset", "bump", "screenshot", "screenshots", "ci", "docs"});
    return set;
}

// Apart from "submit", these words are also in otherWords. A script named "start-submit.sh"
// therefore enters run and still asks first.
const QSet<QString> &RunCommands::askWords()
{
    static const QSet<QString> set = latinSet({"release", "deploy", "publish", "upload", "notarize", "submit"});
    return set;
}

// The keys are lower case because lowerExtension supplies the lookup. An empty extension has no
// row, so a script without one must be executable to be offered.
const QHash<QString, QString> &RunCommands::interpreters()
{
    static const QHash<QString, QString> table = [] {
        const char *const rows[][2] = {
            {"sh", "bash"},
            {"bash", "bash"},
            {"command", "bash"},
            {"zsh", "zsh"},
            {"swift", "swift"},
            {"py", "python3"},
            {"rb", "ruby"},
            {"js", "node"},
            {"mjs", "node"},
            {"cjs", "node"},
        };
        QHash<QString, QString> map;
        for (const auto &row : rows)
            map.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return map;
    }();
    return table;
}

// Splits at everything that is not a letter or number, but not at capitals: "runDev.sh" gives the
// single word "rundev", which is in none of the word sets.
QSet<QString> RunCommands::words(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString lower = (dot < 0 ? name : name.left(dot)).toLower();
    QSet<QString> result;
    QString word;
    // Goes by code points, so that a letter stored as two UTF-16 units is tested and added whole.
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            result.insert(word);
            word.clear();
        }
    }
    // The last word has no separator after it to store it.
    if (!word.isEmpty())
        result.insert(word);
    return result;
}

bool RunCommands::asksFirst(const QString &name)
{
    return sharesWord(words(name), askWords());
}

std::optional<QString> RunCommands::scriptCommand(
    const QString &name, const QString &path, bool isExecutable, bool inProjectFolder)
{
    // The path enters the command unquoted, so the name may hold only characters that a shell
    // takes literally.
    if (!isSimpleName(name, QLatin1StringView("_.-")))
        return std::nullopt;
    const QString extension = lowerExtension(name);
    static const QSet<QString> shellExtensions = latinSet({"sh", "bash", "zsh", "command"});
    // This also turns away an executable without an extension when it lies in the project folder;
    // in "scripts" or "bin" the same file is accepted.
    if (inProjectFolder && !shellExtensions.contains(extension))
        return std::nullopt;
    const auto interpreter = interpreters().constFind(extension);
    const bool hasInterpreter = interpreter != interpreters().constEnd();
    // An executable "notes.txt" fails here and has no interpreter either, so it gives nothing.
    if (isExecutable && (extension.isEmpty() || hasInterpreter))
        return path;
    if (hasInterpreter)
        return *interpreter + u' ' + path;
    return std::nullopt;
}

std::optional<QString> RunCommands::shellWord(const QString &text)
{
    // Inside single quotes fish reads "\\" and "\'" as escapes, POSIX shells do not: a
    // backslash would reach the two families differently.
    if (text.isEmpty() || text.startsWith(u'-') || !RunCommand::isPlainText(text) || text.contains(u'\'')
        || text.contains(u'\\'))
        return std::nullopt;
    // Text outside this set is quoted as a whole: "my app" needs it for the blank, "$x" to keep
    // the shell from expanding it.
    const bool plain = std::all_of(text.begin(), text.end(),
        [](QChar c) { return isAsciiLetterOrDigit(c) || c == u'_' || c == u'.' || c == u'/' || c == u'-'; });
    if (plain)
        return text;
    return shellQuoted(text);
}

// Works in two passes, because a name can only be judged as shared once it is settled which
// commands stay.
QList<RunCommand> RunCommands::unique(const QList<RunCommand> &commands, qsizetype limit)
{
    QList<RunCommand> kept;
    QSet<QString> seen;
    for (const RunCommand &command : commands) {
        if (kept.size() == limit)
            break;
        if (seen.contains(command.command()))
            continue;
        seen.insert(command.command());
        kept.append(command);
    }
    // Counts names among the kept commands only, so a command that was dropped cannot force a
    // rename.
    QHash<QString, int> nameCounts;
    for (const RunCommand &command : std::as_const(kept))
        ++nameCounts[command.name()];
    for (RunCommand &command : kept) {
        if (nameCounts.value(command.name()) < 2)
            continue;
        // Command texts are already distinct here, so they tell the renamed commands apart. If no
        // command can be made, the old name stays. The folder path is not an argument of make and
        // has to be copied over.
        if (auto renamed = RunCommand::make(command.command(), command.command(), command.asksFirst())) {
            renamed->setFolderPath(command.folderPath());
            command = std::move(*renamed);
        }
    }
    return kept;
}

RunCommands::Found RunCommands::scripts(const QString &folder)
{
    Found found;
    static const char *const scriptFolders[] = {"", "scripts", "script", "bin", "tools"};
    for (const char *scriptFolder : scriptFolders) {
        const bool inProjectFolder = *scriptFolder == '\0';
        const QString subfolder = QString::fromLatin1(scriptFolder);
        const QString listed = inProjectFolder ? folder : folder + u'/' + subfolder;
        QStringList names = QDir(listed).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        // The listing comes unsorted, so this sort alone fixes the order of the commands, and with
        // it which ones survive the limits.
        std::sort(names.begin(), names.end(), composedCodePointLess);

        for (const QString &name : std::as_const(names)) {
            const QString path = listed + u'/' + name;
            const QByteArray nativePath = QFile::encodeName(path);
            struct stat status { };
            // lstat does not follow links, so a linked script is skipped along with folders and
            // special files.
            if (::lstat(nativePath.constData(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            // Commands are relative to the project folder, as in "./run.sh" or "scripts/build.sh".
            // The "./" is needed because a shell looks up a bare name in PATH.
            const QString relative = inProjectFolder ? QLatin1String("./") + name : subfolder + u'/' + name;
            const bool isExecutable = ::access(nativePath.constData(), X_OK) == 0;
            const std::optional<QString> command = scriptCommand(name, relative, isExecutable, inProjectFolder);
            if (!command)
                continue;
            // A script that cannot be read is still offered; it only gets no dry-run entry.
            const std::optional<QString> text = ProjectScanner::readText(path);
            const QSet<QString> nameWords = words(name);
            const bool asks = sharesWord(nameWords, askWords());
            const std::optional<RunCommand> plain = RunCommand::make(name, *command, asks);
            // No bundle is ever opened after a run script: every run script enters run as
            // its plain command, with its own asks-first flag.
            const bool isRun = sharesWord(nameWords, runWords()) && !sharesWord(nameWords, otherWords());
            // A run script is added to both lists. find later removes from other what the final
            // run list holds.
            if (plain) {
                if (isRun)
                    found.run.append(*plain);
                found.other.append(*plain);
            }
            // Any mention of the option in the text counts. A "deploy.sh" that has it gives two
            // entries: the plain one, which asks first, and "deploy.sh --dry-run", which does not.
            if (text && text->contains(QLatin1String("--dry-run"))) {
                if (auto dryRun = RunCommand::make(
                        name + QLatin1String(" --dry-run"), *command + QLatin1String(" --dry-run"), false))
                    found.other.append(std::move(*dryRun));
            }
        }
    }
    return found;
}

RunCommands::Found RunCommands::find(const QString &folder, const QuorvelFile *file)
{
    Found found = scripts(folder);
    const QStringList manifestFolders = ProjectFileCandidates::searchFolders(folder);
    for (qsizetype index = 0; index < manifestFolders.size(); ++index) {
        const Found manifests = manifestCommands(manifestFolders[index], folder);
        // The first searched folder is taken as the project folder itself, so its commands need no
        // "cd".
        if (index == 0) {
            found.run += manifests.run;
            found.other += manifests.other;
            continue;
        }
        const QString subfolder = QFileInfo(manifestFolders[index]).fileName();
        // Pairs each source list with its target, so a subfolder's run commands stay run commands.
        for (const auto &[from, into] :
            {std::pair {&manifests.run, &found.run}, std::pair {&manifests.other, &found.other}}) {
            for (const RunCommand &command : *from) {
                if (auto rewritten = inSubfolder(subfolder, command))
                    into->append(std::move(*rewritten));
            }
        }
    }

    // An empty run list leaves the discovered one in place. Where the file's list wins, a
    // discovered run script is still offered through other, but a manifest's run command is lost,
    // as it was never added there.
    if (file && !file->run.isEmpty())
        found.run = file->run;
    // Must come before the texts are collected: of 25 different run scripts 20 stay in run, and
    // the remaining 5 must not be filtered out of other.
    found.run = unique(found.run, maxRunCommands);

    QSet<QString> runTexts;
    for (const RunCommand &command : std::as_const(found.run))
        runTexts.insert(command.command());
    // Compares command texts, since names may have been changed by the renaming. Filtering before
    // the limit keeps these entries from using up places in other.
    found.other.removeIf([&](const RunCommand &command) { return runTexts.contains(command.command()); });
    found.other = unique(found.other, maxOtherScripts);
    return found;
}

} // namespace quorvel
