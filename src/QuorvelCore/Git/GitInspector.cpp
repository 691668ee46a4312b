#include "QuorvelCore/Git/GitInspector.h"

#include "QuorvelCore/Git/GitRunScheduler.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Git/GitText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace quorvel {

namespace {

const QString filterRefusal =
    QStringLiteral("This repository’s own config has a filter Quorvel can’t turn off, so Git wasn’t run.");

// What the invocation answers, without running git, when a filter cannot be switched off.
ProcessResult filterRefusalResult()
{
    ProcessResult refused;
    refused.exitCode = 128;
    refused.standardError = filterRefusal.toUtf8();
    return refused;
}

constexpr qsizetype maximumMessageCharacters = 300;
constexpr qsizetype maximumLastSubjectCharacters = 200;

QString errorText(const ProcessResult &result)
{
    return gitText::decode(result.standardError);
}

// Whether a capped run failed: a run stopped at the output limit was ended by us, and its
// exit code says nothing.
bool runFailed(const ProcessResult &result)
{
    return result.exitCode != 0 && !result.outputLimitReached;
}

// The start of Git's own message, as the history errors carry it.
GitHistoryError historyFailure(const ProcessResult &result)
{
    return GitHistoryError::failed(gitText::prefix(errorText(result), maximumMessageCharacters));
}

bool isWholeHash(QStringView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
}

// Whole seconds since 1970, the fraction cut off toward zero.
QString wholeSeconds(const QDateTime &date)
{
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    return QString::number(milliseconds / 1000);
}

// The first `limit` bytes as text, a character split at the end becoming U+FFFD.
QString firstBytes(const QByteArray &bytes, qint64 limit)
{
    return gitText::decode(QByteArrayView(bytes).first(std::min<qint64>(bytes.size(), limit)));
}

// Git starts in the folder it reads, so that whatever it runs in turn starts there too. A
// folder that is not there cannot be entered; git then starts at the root and reports the
// folder through "-C" itself, as it would for any folder it cannot read.
QString workingFolderFor(const QString &folder)
{
    struct stat info {};
    if (folder.startsWith(u'/') && ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return folder;
    return QStringLiteral("/");
}

bool startsWithFilterDot(QStringView key)
{
    static constexpr char16_t prefix[] = u"filter.";
    if (key.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i) {
        char16_t c = key[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The repository files read in place of a Git run are a few lines; a larger one is left to Git.
constexpr qint64 maximumPlainFileSize = 256 * 1024;

// Whether HEAD's text is one Git takes as a repository's: a branch under refs/ or a
// whole hash.
bool headGitAccepts(const QByteArray &head)
{
    if (head.startsWith("ref: refs/"))
        return true;
    const qsizetype end = head.indexOf('\n');
    return isWholeHash(QString::fromLatin1(end < 0 ? head : head.first(end)));
}

bool isFolderAt(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The working copy whose ".git" is in `folder` itself, when it is plainly the one Git takes
// (a HEAD Git accepts, objects and refs), so that Git looks no further up.
std::optional<GitWorkingCopy> workingCopyAtTop(const QString &folder)
{
    std::optional<GitWorkingCopy> copy = GitWorkingCopy::find(folder);
    if (!copy || GitWorkingCopy::gitFolderNamedBy(folder + QStringLiteral("/.git")) != copy->gitFolder)
        return std::nullopt;
    const auto head = readRegularFile(copy->gitFolder + QStringLiteral("/HEAD"), maximumPlainFileSize);
    if (!head || !headGitAccepts(*head) || !isFolderAt(copy->commonGitFolder + QStringLiteral("/objects"))
        || !isFolderAt(copy->commonGitFolder + QStringLiteral("/refs")))
        return std::nullopt;
    return copy;
}

// Whether a small file that may be missing is there and free of every one of `words`, in
// any case; false also when it cannot be read.
bool lacksWords(const QString &path, std::initializer_list<const char *> words)
{
    const auto text = readRegularFile(path, maximumPlainFileSize);
    if (!text)
        return text.error().kind == FileReadError::Kind::missing;
    if (text->size() > maximumPlainFileSize)
        return false;
    const QByteArray lower = text->toLower();
    return std::none_of(words.begin(), words.end(), [&](const char *word) { return lower.contains(word); });
}

// Whether the repository's own files show, without running Git, that its local and worktree
// configuration set no filter: none of its configuration files mentions a filter or includes
// another file. Whatever is less plain is Git's to answer.
bool knownToSetNoFilter(const QString &folder)
{
    const std::optional<GitWorkingCopy> copy = workingCopyAtTop(folder);
    if (!copy)
        return false;
    for (const QString &gitFolder : {copy->gitFolder, copy->commonGitFolder}) {
        for (const QString &name : {QStringLiteral("/config"), QStringLiteral("/config.worktree")}) {
            if (!lacksWords(gitFolder + name, {"filter", "include"}))
                return false;
        }
    }
    return true;
}

// Whether the repository's files show that it has no tag: no tag file, none in the packed
// refs, and the refs kept in files (no other store named in its configuration).
bool knownToHaveNoTags(const QString &folder)
{
    const std::optional<GitWorkingCopy> copy = workingCopyAtTop(folder);
    if (!copy || !lacksWords(copy->commonGitFolder + QStringLiteral("/config"), {"refstorage", "include"})
        || !lacksWords(copy->commonGitFolder + QStringLiteral("/packed-refs"), {"refs/tags/"}))
        return false;
    const QString tags = copy->commonGitFolder + QStringLiteral("/refs/tags");
    if (!isFolderAt(tags))
        return !QFileInfo::exists(tags) && !QFileInfo(tags).isSymLink();
    return QDir(tags).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

} // namespace

GitInspector::GitInspector(std::shared_ptr<ProcessRunning> runner, QString gitExecutable, double timeoutSeconds)
    : m_runner(std::move(runner))
    , m_gitExecutable(std::move(gitExecutable))
    , m_timeout(timeoutSeconds)
{
}

const QSet<QString> &GitInspector::commandsRunningFilters()
{
    // Never destroyed: a Git run still going on a worker thread at exit reads it after the
    // exit handlers have run.
    static const QSet<QString> *const commands = new QSet<QString>{QStringLiteral("status"), QStringLiteral("diff")};
    return *commands;
}

ProcessEnvironment GitInspector::environment()
{
    ProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    // Where the user's own Git configuration is found.
    for (const char *name : {"HOME", "DEVELOPER_DIR", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    return environment;
}

ProcessOutcome GitInspector::git(const QString &folder, const QStringList &arguments,
                                 const std::optional<QStringList> &filters, const QStringList &options,
                                 std::optional<qint64> outputLimit) const
{
    // "-C" with an empty or relative path would read whatever repository the application
    // happens to run in.
    if (!QDir::isAbsolutePath(folder)) {
        ProcessResult refused;
        refused.exitCode = 128;
        refused.standardError = QStringLiteral("fatal: cannot change to '%1': not an absolute path\n").arg(folder).toUtf8();
        return refused;
    }

    QStringList filterArguments;
    QStringList commandArguments = arguments;
    if (!arguments.isEmpty() && commandsRunningFilters().contains(arguments.first())) {
        if (filters) {
            filterArguments = *filters;
        } else {
            auto computed = filterOverrides(folder);
            if (!computed)
                return unexpected(computed.error());
            if (!computed.value())
                return filterRefusalResult();
            filterArguments = *computed.value();
        }
        commandArguments.insert(1, QStringLiteral("--ignore-submodules=all"));
    }

    QStringList all{QStringLiteral("--no-optional-locks"), QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                    QStringLiteral("-C"), folder};
    all += options;
    all += filterArguments;
    all += commandArguments;
    return m_runner->run(m_gitExecutable, all, environment(), workingFolderFor(folder), m_timeout, outputLimit);
}

Expected<std::optional<QStringList>, ProcessRunError> GitInspector::filterOverrides(const QString &folder) const
{
    // Most repositories set no filter of their own, which their files show: no query then.
    if (knownToSetNoFilter(folder))
        return std::optional<QStringList>(QStringList());
    const QStringList arguments{QStringLiteral("--no-optional-locks"), QStringLiteral("-c"),
                                QStringLiteral("core.fsmonitor=false"), QStringLiteral("-C"), folder,
                                QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--show-scope"),
                                QStringLiteral("--includes"), QStringLiteral("--get-regexp"),
                                QStringLiteral("^filter\\.")};
    ProcessOutcome outcome =
        m_runner->run(m_gitExecutable, arguments, environment(), workingFolderFor(folder), m_timeout);
    if (!outcome)
        return unexpected(outcome.error());
    if (outcome->exitCode != 0)
        return std::optional<QStringList>(QStringList());
    return filterOverrides(outcome->standardOutput);
}

std::optional<QStringList> GitInspector::filterOverrides(const QByteArray &configList)
{
    const QList<QByteArray> pieces = configList.split('\0');
    QStringList names;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString scope = gitText::decode(pieces[i]);
        if (scope != u"local" && scope != u"worktree")
            continue;
        const QString entry = gitText::decode(pieces[i + 1]);
        const qsizetype lineFeed = entry.indexOf(u'\n');
        const QStringView key = QStringView(entry).left(lineFeed < 0 ? entry.size() : lineFeed);
        if (!startsWithFilterDot(key))
            continue;
        const QStringView rest = key.mid(7);
        const qsizetype lastDot = rest.lastIndexOf(u'.');
        if (lastDot <= 0)
            continue;
        const QString name = rest.left(lastDot).toString();
        if (name.contains(u'='))
            return std::nullopt;
        if (!names.contains(name))
            names.append(name);
    }
    QStringList overrides;
    for (const QString &name : names) {
        for (const char *key : {"clean", "smudge", "process"}) {
            overrides << QStringLiteral("-c")
                      << QStringLiteral("filter.%1.%2=").arg(name, QString::fromLatin1(key));
        }
        overrides << QStringLiteral("-c") << QStringLiteral("filter.%1.required=false").arg(name);
    }
    return overrides;
}

GitInspection GitInspector::classifyFailure(const ProcessResult &result)
{
    const QString text = trimmedWithLineBreaks(errorText(result));
    const QString lower = text.toLower();
    if (lower.contains(u"not a git repository"))
        return GitInspection::notARepository();
    if (lower.contains(u"dubious ownership"))
        return GitInspection::failed(GitInspectionError::unsafeRepository());
    if (lower.contains(u"xcrun: error") || lower.contains(u"active developer path")
        || lower.contains(u"command line tools"))
        return GitInspection::failed(GitInspectionError::gitUnavailable());

    QString message;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!line.isEmpty()) {
            message = line.toString();
            break;
        }
    }
    if (message.isEmpty())
        message = QStringLiteral("Exit code %1.").arg(result.exitCode);
    return GitInspection::failed(GitInspectionError::failed(gitText::prefix(message, maximumMessageCharacters)));
}

namespace {

const QStringList &statusArguments()
{
    // Never destroyed, like the filters above.
    static const QStringList *const arguments = new QStringList{QStringLiteral("status"),
        QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"), QStringLiteral("-z"),
        QStringLiteral("--untracked-files=normal")};
    return *arguments;
}

GitInspection failureOfRun(const ProcessRunError &error)
{
    return GitInspection::failed(error.kind == ProcessRunError::Kind::timedOut ? GitInspectionError::timedOut()
                                                                                : GitInspectionError::gitUnavailable());
}

// One inspection: the filter query, then the status with its overrides and the remotes at
// once. The last commit is read only when there is one: at once with the status when the
// working copy was looked up before, else once the status has said so.
class InspectorRuns final : public GitInspectionRuns {
public:
    InspectorRuns(const GitInspector &git, QString folder, std::optional<bool> hasCommits)
        : m_git(git), m_folder(std::move(folder)), m_hasCommits(hasCommits)
    {
    }

    QList<std::function<void()>> next() override
    {
        switch (m_stage++) {
        case 0:
            if (!QDir::isAbsolutePath(m_folder)) {
                // Refused by the invocation without running anything.
                m_result = GitInspector::classifyFailure(*m_git.git(m_folder, statusArguments()));
                return {};
            }
            return {[this] { m_filters.emplace(m_git.filterOverrides(m_folder)); }};
        case 1: {
            if (!*m_filters) {
                m_result = failureOfRun(m_filters->error());
                return {};
            }
            if (!m_filters->value()) {
                // As the invocation refuses the status without running git.
                m_result = GitInspector::classifyFailure(filterRefusalResult());
                return {};
            }
            QList<std::function<void()>> runs{
                [this] { m_status.emplace(m_git.git(m_folder, statusArguments(), *m_filters->value())); },
                [this] { m_remotes.emplace(m_git.git(m_folder, {QStringLiteral("remote"), QStringLiteral("-v")})); }};
            if (m_hasCommits.value_or(false))
                runs.append(logRun());
            return runs;
        }
        case 2:
            if (*m_status && (*m_status)->exitCode == 0) {
                m_snapshot = GitSnapshot::parse((*m_status)->standardOutput);
                if (!m_log && m_snapshot->headCommit)
                    return {logRun()};
            }
            m_result = assembled();
            return {};
        case 3:
            m_result = assembled();
            return {};
        default:
            return {};
        }
    }

    GitInspection result() const override { return m_result; }

private:
    std::function<void()> logRun()
    {
        return [this] {
            m_log.emplace(m_git.git(m_folder,
                                    {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--no-show-signature"),
                                     QStringLiteral("--format=%h%x00%ct%x00%s")},
                                    std::nullopt, {}, GitInspector::lastCommitLimit));
        };
    }

    GitInspection assembled()
    {
        const ProcessOutcome &status = *m_status;
        if (!status)
            return failureOfRun(status.error());
        if (status->exitCode != 0)
            return GitInspector::classifyFailure(*status);
        GitSnapshot snapshot = std::move(*m_snapshot);
        if (snapshot.headCommit && m_log)
            snapshot.lastCommit = GitInspector::lastCommit(*m_log);
        const ProcessOutcome &remotes = *m_remotes;
        if (remotes && remotes->exitCode == 0)
            snapshot.remotes = GitRemote::parse(remotes->standardOutput);
        return GitInspection::repository(std::move(snapshot));
    }

    const GitInspector &m_git;
    const QString m_folder;
    const std::optional<bool> m_hasCommits;
    int m_stage = 0;
    std::optional<Expected<std::optional<QStringList>, ProcessRunError>> m_filters;
    std::optional<ProcessOutcome> m_status;
    std::optional<ProcessOutcome> m_log;
    std::optional<ProcessOutcome> m_remotes;
    std::optional<GitSnapshot> m_snapshot;
    GitInspection m_result = GitInspection::notARepository();
};

} // namespace

std::unique_ptr<GitInspectionRuns> GitInspector::inspectionRuns(const QString &folder,
                                                                const std::optional<GitWorkingCopy> &known) const
{
    return std::make_unique<InspectorRuns>(*this, folder,
                                           known ? std::optional<bool>(known->hasCommits) : std::nullopt);
}

GitInspection GitInspector::inspect(const QString &folder) const
{
    // The working copy's files tell whether there is a last commit to read alongside the status.
    std::shared_ptr<GitInspectionRuns> runs = inspectionRuns(folder, GitWorkingCopy::find(folder));
    GitRunScheduler::runAll({GitRunScheduler::Job{[runs] { return runs->next(); }, 0}});
    return runs->result();
}

GitInspection GitInspector::workingTreeStatus(const QString &folder) const
{
    // The invocation works out the filter overrides, and refuses a folder it cannot run in.
    const ProcessOutcome status = git(folder, statusArguments());
    if (!status)
        return failureOfRun(status.error());
    if (status->exitCode != 0)
        return classifyFailure(*status);
    return GitInspection::repository(GitSnapshot::parse(status->standardOutput));
}

std::optional<GitCommitSummary> GitInspector::lastCommit(const ProcessOutcome &log)
{
    if (!log || runFailed(*log))
        return std::nullopt;
    const QString text = log->outputLimitReached ? gitText::decodeCut(log->standardOutput)
                                                 : gitText::decode(log->standardOutput);
    const QList<QStringView> fields =
        gitText::split(trimmedBy(QStringView(text), isLineBreak), QChar(0), 2, false);
    if (fields.size() != 3)
        return std::nullopt;
    const std::optional<double> seconds = decimalNumber(fields[1]);
    if (!seconds)
        return std::nullopt;
    return GitCommitSummary{fields[0].toString(),
                            gitText::prefix(fields[2].toString(), maximumLastSubjectCharacters),
                            dateFromSeconds(*seconds)};
}

namespace {

const QString logFormat = QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s");

// The output of a run that reads one field of one commit, as text: what the cap left of it
// in whole characters, or all of it without its NUL.
QString fieldText(const ProcessResult &result)
{
    QByteArrayView bytes(result.standardOutput);
    if (result.outputLimitReached)
        return gitText::decodeCut(bytes);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return gitText::decode(bytes);
}

// One commit of a log whose record alone was longer than the log's cap: each field that can
// be of any length comes from a run of its own, so that each is kept up to its own cap, and
// the record is put together again and read as any other. Absent when it does not read.
GitHistoryResult<std::optional<GitCommit>> commitByFields(const GitInspector &git, const QString &folder,
                                                          const QString &hash)
{
    const QStringList head{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("-z"),
                           QStringLiteral("--no-show-signature"), QStringLiteral("--decorate=full")};
    const QStringList tail{hash, QStringLiteral("--")};
    // The fixed fields with the subject, which may be cut, last; the author; the names.
    const QString formats[] = {QStringLiteral("--format=%H%x1f%P%x1f%ct%x1f%s"), QStringLiteral("--format=%an"),
                               QStringLiteral("--format=%D")};
    std::optional<ProcessOutcome> runs[3];
    QList<GitRunScheduler::Run> starts;
    for (int i = 0; i < 3; ++i) {
        starts.append([&, i] {
            runs[i].emplace(git.git(folder, head + QStringList{formats[i]} + tail, std::nullopt, {},
                                    GitInspector::commitFieldLimit));
        });
    }
    GitRunScheduler::runAtOnce(std::move(starts));
    for (const std::optional<ProcessOutcome> &run : runs) {
        if (!*run)
            return unexpected(run->error());
        if (runFailed(**run))
            return unexpected(historyFailure(**run));
    }

    const QString fixed = fieldText(**runs[0]);
    const QList<QStringView> fields = gitText::split(fixed, QChar(0x1F), 3, false);
    if (fields.size() != 4)
        return std::optional<GitCommit>();
    QString names = fieldText(**runs[2]);
    // A name the cap cut short is left out with everything after it.
    if ((*runs[2])->outputLimitReached)
        names.truncate(std::max<qsizetype>(names.lastIndexOf(QStringLiteral(", ")), 0));
    const QString record = QStringList{fields[0].toString(), fields[1].toString(), names, fieldText(**runs[1]),
                                       fields[2].toString(), fields[3].toString()}
                               .join(QChar(0x1F));
    const QList<GitCommit> commits = GitCommit::parse(record.toUtf8());
    return commits.isEmpty() ? std::optional<GitCommit>() : std::optional<GitCommit>(commits.first());
}

} // namespace

GitHistoryResult<QList<GitCommit>> GitInspector::recentCommits(const QString &folder, int limit,
                                                               bool allBranches) const
{
    const int wanted = std::max(limit, 1);
    QList<GitCommit> commits;
    // The log's records read so far. Each run is capped at a size every ordinary commit
    // fits in many times over; a run that reaches it is followed by one that skips what it
    // read whole, and the record it cut is read field by field.
    int consumed = 0;
    while (consumed < wanted) {
        QStringList arguments{QStringLiteral("log"), QStringLiteral("-z"), QStringLiteral("--no-show-signature"),
                              QStringLiteral("--date-order"), QStringLiteral("--decorate=full")};
        if (consumed > 0)
            arguments << QStringLiteral("--skip=%1").arg(consumed);
        arguments << QStringLiteral("--max-count=%1").arg(wanted - consumed) << logFormat;
        if (allBranches)
            arguments << QStringLiteral("--exclude=refs/stash") << QStringLiteral("--exclude=refs/notes/*")
                      << QStringLiteral("--all");
        arguments << QStringLiteral("--");

        ProcessOutcome log = git(folder, arguments, std::nullopt, {}, qint64(wanted - consumed) * logLimitPerCommit);
        if (!log)
            return unexpected(log.error());
        if (runFailed(*log)) {
            if (consumed == 0 && errorText(*log).contains(u"does not have any commits"))
                return QList<GitCommit>();
            return unexpected(historyFailure(*log));
        }
        QByteArray &output = log->standardOutput;
        if (!log->outputLimitReached) {
            commits += GitCommit::parse(output);
            break;
        }

        // The records that came whole, each ended by its NUL; then the one the cap cut.
        const qsizetype end = output.lastIndexOf('\0') + 1;
        const QByteArrayView cut = QByteArrayView(output).sliced(end);
        const qsizetype separator = cut.indexOf('\x1F');
        const QString hash = separator < 0 ? QString() : QString::fromLatin1(cut.first(separator));
        const int whole = int(QByteArrayView(output).first(end).count('\0'));
        output.truncate(end);
        commits += GitCommit::parse(output);
        consumed += whole;
        if (cut.isEmpty())
            continue;
        if (separator < 0) {
            // Its hash may be cut short: the next run starts with it. A first record without
            // its end of hash within the cap has no hash at all.
            if (whole == 0)
                ++consumed;
            continue;
        }
        ++consumed;
        if (!GitCommit::isValidHash(hash))
            continue;
        const GitHistoryResult<std::optional<GitCommit>> commit = commitByFields(*this, folder, hash);
        if (!commit)
            return unexpected(commit.error());
        if (*commit)
            commits.append(**commit);
    }
    return commits;
}

GitHistoryResult<QList<QDateTime>> GitInspector::commitDates(const QString &folder, const QDateTime &since) const
{
    const ProcessOutcome log =
        git(folder, {QStringLiteral("log"), QStringLiteral("--no-show-signature"), QStringLiteral("--max-count=50000"),
                     QStringLiteral("--since=@") + wholeSeconds(since), QStringLiteral("--format=%at"),
                     QStringLiteral("--")});
    if (!log)
        return unexpected(log.error());
    if (log->exitCode != 0) {
        if (errorText(*log).contains(u"does not have any commits"))
            return QList<QDateTime>();
        return unexpected(historyFailure(*log));
    }
    QList<QDateTime> dates = parse(log->standardOutput);
    // Git selects by committer date; the dates printed are author dates.
    dates.removeIf([&](const QDateTime &date) { return date < since; });
    return dates;
}

QList<QDateTime> GitInspector::parse(const QByteArray &timestamps)
{
    QList<QDateTime> dates;
    const QString text = gitText::decode(timestamps);
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringView trimmedLine = trimmedBy(line, isTrimSpace);
        if (const std::optional<double> seconds = decimalNumber(trimmedLine))
            dates.append(dateFromSeconds(*seconds));
    }
    return dates;
}

std::optional<ProjectVersion> GitInspector::latestVersionTag(const QString &folder) const
{
    // Many repositories have no tag at all, which their files show: no run then.
    if (knownToHaveNoTags(folder))
        return std::nullopt;
    // Pre-releases ("v2.0.0-rc2") sort below their release: without the suffix rule Git's
    // version order puts them above it.
    const ProcessOutcome tags =
        git(folder,
            {QStringLiteral("for-each-ref"), QStringLiteral("--sort=-v:refname"), QStringLiteral("--count=50"),
             QStringLiteral("--format=%(refname:short)%1f%(creatordate:unix)"), QStringLiteral("refs/tags")},
            std::nullopt, {QStringLiteral("-c"), QStringLiteral("versionsort.suffix=-")});
    if (!tags || tags->exitCode != 0)
        return std::nullopt;
    return ProjectVersion::latestTag(tags->standardOutput);
}

std::optional<QString> GitInspector::committedText(const QString &folder, const QString &path,
                                                   const QDateTime &before) const
{
    const ProcessOutcome log =
        git(folder, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--no-show-signature"),
                     QStringLiteral("--format=%H"), QStringLiteral("--before=@") + wholeSeconds(before),
                     QStringLiteral("--"), path});
    if (!log || log->exitCode != 0)
        return std::nullopt;
    const QString hash = trimmedWithLineBreaks(gitText::decode(log->standardOutput));
    if (!isWholeHash(hash))
        return std::nullopt;

    // "./" makes the path relative to the folder, which may lie below the repository's top.
    const ProcessOutcome blob = git(folder, {QStringLiteral("cat-file"), QStringLiteral("blob"),
                                             hash + QStringLiteral(":./") + path},
                                    std::nullopt, {}, committedTextLimit + 1);
    if (!blob || blob->outputLimitReached || blob->exitCode != 0)
        return std::nullopt;
    const QByteArray &bytes = blob->standardOutput;
    if (bytes.size() > committedTextLimit || QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 8000)).contains('\0'))
        return std::nullopt;
    return gitText::decode(bytes);
}

std::optional<GitWorkingCopy> GitInspector::workingCopy(const QString &folder) const
{
    return GitWorkingCopy::find(folder);
}

namespace {

// The file statistics and the patch as Git prints them together: statistics, a blank line,
// the patch. Each comes from its own run with its own cap.
QString statisticsAndPatch(const QString &statistics, const QString &patch)
{
    if (statistics.isEmpty() || patch.isEmpty())
        return statistics + patch;
    return statistics + u'\n' + patch;
}

} // namespace

GitHistoryResult<GitCommitDetail> GitInspector::commitDetail(const QString &folder, const QString &hash) const
{
    if (!GitCommit::isValidHash(hash))
        return unexpected(GitHistoryError::invalidCommit());

    // No outside diff or text-conversion programs, no colour, no signature checks; a merge
    // shows its changes against its first parent. Names are printed unquoted where Git allows,
    // after "a/" and "b/" whatever the user's prefix settings say.
    const QStringList common{QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
                             QStringLiteral("--no-color"), QStringLiteral("--no-show-signature"),
                             QStringLiteral("--diff-merges=first-parent"), QStringLiteral("--src-prefix=a/"),
                             QStringLiteral("--dst-prefix=b/")};
    const QStringList options{QStringLiteral("-c"), QStringLiteral("core.quotePath=false")};
    const QStringList end{hash, QStringLiteral("--")};

    // The message, the names, the statistics and the patch at once: the statistics of a
    // large change can be larger than the cap, and Git works out every file's diff before
    // their first byte, so the patch runs on its own and its diffs appear whatever the
    // statistics' size. The message has a cap of its own, so it runs apart from the names.
    std::optional<ProcessOutcome> message, names, statistics, patch;
    GitRunScheduler::runAtOnce({
        [&] {
            message.emplace(git(folder,
                                QStringList{QStringLiteral("show"), QStringLiteral("-s"), QStringLiteral("--format=%B")}
                                    + common + end,
                                std::nullopt, options, messageLimit));
        },
        [&] {
            // An empty message, then the names.
            names.emplace(git(folder,
                              QStringList{QStringLiteral("show"), QStringLiteral("-z"), QStringLiteral("--name-status"),
                                          QStringLiteral("--format=%x00")}
                                  + common + end,
                              std::nullopt, options));
        },
        [&] {
            statistics.emplace(git(folder,
                                   QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--stat")}
                                       + common + end,
                                   std::nullopt, options, patchLimit + 1));
        },
        [&] {
            patch.emplace(git(folder,
                              QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--patch")}
                                  + common + end,
                              std::nullopt, options, patchLimit + 1));
        },
    });
    for (const std::optional<ProcessOutcome> *run : {&message, &names, &statistics, &patch}) {
        if (!**run)
            return unexpected((*run)->error());
        if (runFailed(***run))
            return unexpected(historyFailure(***run));
    }

    const QByteArray &messageBytes = (*message)->standardOutput;
    QString messageText = (*message)->outputLimitReached
        ? trimmedWithLineBreaks(gitText::decodeCut(messageBytes)) + u'…'
        : trimmedWithLineBreaks(gitText::decode(messageBytes));
    GitCommitDetail::NameStatus nameStatus = GitCommitDetail::parse((*names)->standardOutput);
    const QByteArray &statisticsBytes = (*statistics)->standardOutput;
    const QByteArray &patchBytes = (*patch)->standardOutput;
    const QString patchText = firstBytes(patchBytes, patchLimit);
    const QByteArray shown = statisticsAndPatch(firstBytes(statisticsBytes, patchLimit), patchText).toUtf8();
    const bool truncated =
        statisticsBytes.size() > patchLimit || patchBytes.size() > patchLimit || shown.size() > patchLimit;
    return GitCommitDetail(std::move(messageText), std::move(nameStatus.files), firstBytes(shown, patchLimit),
                           GitFileDiff::parse(patchText, std::nullopt), truncated);
}

GitHistoryResult<GitCommitDetail> GitInspector::uncommittedChanges(const QString &folder) const
{
    const auto overrides = filterOverrides(folder);
    if (!overrides)
        return unexpected(overrides.error());
    if (!overrides.value())
        return unexpected(GitHistoryError::failed(filterRefusal));

    const QStringList options{QStringLiteral("-c"), QStringLiteral("core.quotePath=false")};
    // The names after "a/" and "b/" whatever the user's prefix settings say.
    const QStringList tail{QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
                           QStringLiteral("--no-color"), QStringLiteral("--src-prefix=a/"),
                           QStringLiteral("--dst-prefix=b/"), QStringLiteral("--")};
    struct Group {
        QString name;
        QStringList leading;
        std::optional<ProcessOutcome> statistics;
        std::optional<ProcessOutcome> patch;
    };
    Group groups[] = {
        {QStringLiteral("Staged"), {QStringLiteral("diff"), QStringLiteral("--cached")}, {}, {}},
        {QStringLiteral("Not staged"), {QStringLiteral("diff")}, {}, {}},
    };
    // Every run at once; each is capped, since past the cap nothing more of it can be shown.
    QList<GitRunScheduler::Run> runs;
    for (Group &group : groups) {
        runs.append([&] {
            group.statistics.emplace(git(folder, group.leading + QStringList{QStringLiteral("--stat")} + tail,
                                         *overrides.value(), options, patchLimit + 1));
        });
        runs.append([&] {
            group.patch.emplace(git(folder, group.leading + QStringList{QStringLiteral("--patch")} + tail,
                                    *overrides.value(), options, patchLimit + 1));
        });
    }
    GitRunScheduler::runAtOnce(std::move(runs));

    QString patch;
    QList<GitFileDiff> diffs;
    bool runCut = false;
    for (const Group &group : groups) {
        for (const std::optional<ProcessOutcome> *run : {&group.statistics, &group.patch}) {
            if (!**run)
                return unexpected((*run)->error());
            if (runFailed(***run))
                return unexpected(historyFailure(***run));
            runCut = runCut || (**run)->standardOutput.size() > patchLimit;
        }
        const QString patchText = firstBytes((*group.patch)->standardOutput, patchLimit);
        const QString output = statisticsAndPatch(firstBytes((*group.statistics)->standardOutput, patchLimit), patchText);
        if (output.isEmpty())
            continue;
        patch += group.name + QStringLiteral("\n\n") + output + u'\n';
        diffs += GitFileDiff::parse(patchText, group.name);
    }

    const QByteArray patchBytes = patch.toUtf8();
    if (patchBytes.size() <= patchLimit)
        return GitCommitDetail({}, {}, patch, diffs, runCut);

    // The diffs share the same budget as the patch text.
    QList<GitFileDiff> kept;
    qint64 budget = patchLimit;
    for (GitFileDiff &diff : diffs) {
        if (budget <= 0)
            break;
        const QByteArray bytes = diff.patch.toUtf8();
        if (bytes.size() > budget)
            diff.patch = firstBytes(bytes, budget);
        kept.append(std::move(diff));
        budget -= bytes.size();
    }
    return GitCommitDetail({}, {}, firstBytes(patchBytes, patchLimit), kept, true);
}

} // namespace quorvel
