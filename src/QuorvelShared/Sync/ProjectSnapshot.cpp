/*
 * Condenses what is known of a project into one plain value for syncing, and turns that value into
 * JSON and back. make() gathers the project, its status file, Git state, GitHub activity and
 * sessions, shortening the lists as it goes; withTextsCutTo() then gives a copy with shorter
 * texts, and payload() writes it out. On the other side fromPayload() rebuilds the value, and
 * rankedForToday() puts several in order. Optional fields keep "not known" apart from "empty" or
 * zero along the whole way. Reading reports trouble through the JsonReader, not the return value,
 * so a result counts only once its reader has been checked.
 */
#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include "QuorvelShared/Analysis/Attention.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <variant>

namespace quorvel {

namespace {

// Works for element types with a payload() method that gives a JSON value; keeps their order. An
// empty list gives an empty array, not a missing one.
template<typename Element> QJsonArray projectSnapshotArray(const QList<Element> &elements)
{
    QJsonArray array;
    for (const Element &element : elements)
        array.append(element.payload());
    return array;
}

template<typename Element> QList<Element> projectSnapshotElements(const QList<JsonReader> &readers)
{
    QList<Element> elements;
    elements.reserve(readers.size());
    // Each reader is copied because fromPayload() takes it by non-const reference, while the list
    // is const.
    for (JsonReader reader : readers)
        elements.append(Element::fromPayload(reader));
    return elements;
}

// An absent array stays apart from an empty one: the first gives nothing, the second an empty
// list.
template<typename Element>
std::optional<QList<Element>> projectSnapshotOptionalElements(JsonReader &reader, const QString &key)
{
    const std::optional<QList<JsonReader>> readers = reader.optionalObjectArray(key);
    if (!readers)
        return std::nullopt;
    return projectSnapshotElements<Element>(*readers);
}

// A web address: any string the strict URL parser takes, as written.
QString projectSnapshotUrl(JsonReader &reader, const QString &key)
{
    QString text = reader.requiredString(key);
    // The address is tested only while the reader has no failure, so a missing string is not
    // reported a second time as a bad address. The text is returned as it was read, not as QUrl
    // would normalise it, so writing it again gives the same string.
    if (reader.ok() && (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid()))
        reader.fail(key, QStringLiteral("expected a web address"));
    return text;
}

QString projectSnapshotUrlText(const QUrl &url)
{
    // The fully encoded form holds only ASCII and can be parsed again by the strict check in
    // projectSnapshotUrl().
    return url.toString(QUrl::FullyEncoded);
}

// A reminder inside a payload: its date as a payload date, not the library's ISO text.
QJsonObject projectSnapshotReminderPayload(const Reminder &reminder)
{
    return QJsonObject {
        {QStringLiteral("key"), reminder.key},
        {QStringLiteral("date"), SyncSchema::dateValue(reminder.date)},
        {QStringLiteral("text"), reminder.text},
        {QStringLiteral("toClaude"), reminder.toClaude},
    };
}

// Counterpart of projectSnapshotReminderPayload(): the keys and the date form of the two must
// change together.
Reminder projectSnapshotReminder(JsonReader &reader)
{
    Reminder reminder;
    reminder.key = reader.requiredString(QStringLiteral("key"));
    reminder.date = SyncSchema::readDate(reader, QStringLiteral("date"));
    reminder.text = reader.requiredString(QStringLiteral("text"));
    reminder.toClaude = reader.requiredBool(QStringLiteral("toClaude"));
    return reminder;
}

// Keeps the first items of a section in file order and drops the rest without a mark. The task
// totals in make() come from the file's own progress, so they are not bound by this limit.
QList<ProjectSnapshot::Task> projectSnapshotTasks(const QList<QuorvelFile::Item> &items)
{
    QList<ProjectSnapshot::Task> tasks;
    const qsizetype count = std::min(items.size(), ProjectSnapshot::maxTasksPerSection);
    tasks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        tasks.append({items[i].text, items[i].isDone});
    return tasks;
}

QString projectSnapshotOutcome(const GitHubActivity::WorkflowRun::Outcome &outcome)
{
    using Kind = GitHubActivity::WorkflowRun::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::running:
        return QStringLiteral("running");
    case Kind::succeeded:
        return QStringLiteral("succeeded");
    case Kind::failed:
        return QStringLiteral("failed");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    // An outcome outside the four named ones travels as its own text, so a receiver has to accept
    // strings other than those above.
    case Kind::other:
        return outcome.text;
    }
    // Reached only for a value outside the enumeration. The switch has no default label, which
    // lets a compiler warn when a new kind is not handled.
    return outcome.text;
}

} // namespace

// ---- Task, Git, GitHub ----

QJsonObject ProjectSnapshot::Task::payload() const
{
    return QJsonObject {{QStringLiteral("text"), text}, {QStringLiteral("isDone"), isDone}};
}

ProjectSnapshot::Task ProjectSnapshot::Task::fromPayload(JsonReader &reader)
{
    Task task;
    task.text = reader.requiredString(QStringLiteral("text"));
    task.isDone = reader.requiredBool(QStringLiteral("isDone"));
    return task;
}

QJsonObject ProjectSnapshot::Git::payload() const
{
    QJsonObject object {
        {QStringLiteral("changedFiles"), changedFiles},
        {QStringLiteral("ahead"), ahead},
        {QStringLiteral("behind"), behind},
    };
    SyncSchema::insertPresent(object, QStringLiteral("branch"), branch);
    SyncSchema::insertPresent(object, QStringLiteral("lastCommitSubject"), lastCommitSubject);
    SyncSchema::insertPresent(object, QStringLiteral("lastCommitDate"), lastCommitDate);
    return object;
}

// Counterpart of payload(): the three counts must be there, while branch and last commit may be
// missing, as they are for a repository without a commit.
ProjectSnapshot::Git ProjectSnapshot::Git::fromPayload(JsonReader &reader)
{
    Git git;
    git.branch = reader.optionalString(QStringLiteral("branch"));
    git.changedFiles = reader.requiredInt64(QStringLiteral("changedFiles"));
    git.ahead = reader.requiredInt64(QStringLiteral("ahead"));
    git.behind = reader.requiredInt64(QStringLiteral("behind"));
    git.lastCommitSubject = reader.optionalString(QStringLiteral("lastCommitSubject"));
    git.lastCommitDate = SyncSchema::readOptionalDate(reader, QStringLiteral("lastCommitDate"));
    return git;
}

QJsonObject ProjectSnapshot::GitHub::PullRequest::payload() const
{
    return QJsonObject {
        {QStringLiteral("number"), number},
        {QStringLiteral("title"), title},
        {QStringLiteral("isDraft"), isDraft},
        {QStringLiteral("url"), url},
    };
}

ProjectSnapshot::GitHub::PullRequest ProjectSnapshot::GitHub::PullRequest::fromPayload(JsonReader &reader)
{
    PullRequest pullRequest;
    pullRequest.number = reader.requiredInt64(QStringLiteral("number"));
    pullRequest.title = reader.requiredString(QStringLiteral("title"));
    pullRequest.isDraft = reader.requiredBool(QStringLiteral("isDraft"));
    // Goes through the address check, so an entry whose address does not parse marks its reader as
    // failed.
    pullRequest.url = projectSnapshotUrl(reader, QStringLiteral("url"));
    return pullRequest;
}

QJsonObject ProjectSnapshot::GitHub::Run::payload() const
{
    QJsonObject object {
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},
    };
    SyncSchema::insertPresent(object, QStringLiteral("branch"), branch);
    SyncSchema::insertPresent(object, QStringLiteral("startedAt"), startedAt);
    return object;
}

ProjectSnapshot::GitHub::Run ProjectSnapshot::GitHub::Run::fromPayload(JsonReader &reader)
{
    Run run;
    // Taken as any string, since projectSnapshotOutcome() passes unnamed outcomes through as free
    // text.
    run.outcome = reader.requiredString(QStringLiteral("outcome"));
    run.name = reader.requiredString(QStringLiteral("name"));
    run.branch = reader.optionalString(QStringLiteral("branch"));
    run.startedAt = SyncSchema::readOptionalDate(reader, QStringLiteral("startedAt"));
    run.url = projectSnapshotUrl(reader, QStringLiteral("url"));
    return run;
}

QJsonObject ProjectSnapshot::GitHub::payload() const
{
    QJsonObject object {
        {QStringLiteral("repository"), repository},
        {QStringLiteral("url"), url},
    };
    // Written only when the list is known. A known list without entries is still written, as an
    // empty array, so the receiver can tell "none open" from "not known".
    if (pullRequests)
        object.insert(QStringLiteral("pullRequests"), projectSnapshotArray(*pullRequests));
    SyncSchema::insertPresent(object, QStringLiteral("openPullRequestCount"), openPullRequestCount);
    SyncSchema::insertPresent(object, QStringLiteral("openIssueCount"), openIssueCount);
    if (latestRun)
        object.insert(QStringLiteral("latestRun"), latestRun->payload());
    return object;
}

ProjectSnapshot::GitHub ProjectSnapshot::GitHub::fromPayload(JsonReader &reader)
{
    GitHub gitHub;
    gitHub.repository = reader.requiredString(QStringLiteral("repository"));
    gitHub.url = projectSnapshotUrl(reader, QStringLiteral("url"));
    // The listed pull requests and their count are read independently: the count may be larger
    // than the list, because gitHubSummary() shortens only the list.
    gitHub.pullRequests = projectSnapshotOptionalElements<PullRequest>(reader, QStringLiteral("pullRequests"));
    gitHub.openPullRequestCount = reader.optionalInt64(QStringLiteral("openPullRequestCount"));
    gitHub.openIssueCount = reader.optionalInt64(QStringLiteral("openIssueCount"));
    if (std::optional<JsonReader> run = reader.optionalObject(QStringLiteral("latestRun")))
        gitHub.latestRun = Run::fromPayload(*run);
    return gitHub;
}

// ---- Recent sessions ----

std::optional<ProjectSnapshot::RecentSession> ProjectSnapshot::RecentSession::make(
    const QString &id, const QString &title, QDateTime lastActivityAt, std::optional<CodingAgent> agent)
{
    // Nothing is made for an id that is not a UUID, so the caller has to leave such a session out.
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!uuid)
        return std::nullopt;
    // The id is parsed and written again in lower case, so two spellings of one UUID end up equal.
    // The title is trimmed before it is cut, so blanks at its ends do not use up the allowed
    // length.
    return RecentSession {uuidText(*uuid).toLower(), cutWithEllipsis(trimmedWithLineBreaks(title), maxTitleLength),
        std::move(lastActivityAt), agent};
}

QJsonObject ProjectSnapshot::RecentSession::payload() const
{
    QJsonObject object {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("lastActivityAt"), SyncSchema::dateValue(lastActivityAt)},
    };
    SyncSchema::insertPresent(object, QStringLiteral("agent"), agent);
    return object;
}

// Takes id and title as they stand; the parsing, lower-casing and cutting of make() are not
// repeated here.
ProjectSnapshot::RecentSession ProjectSnapshot::RecentSession::fromPayload(JsonReader &reader)
{
    RecentSession session;
    session.id = reader.requiredString(QStringLiteral("id"));
    session.title = reader.requiredString(QStringLiteral("title"));
    session.lastActivityAt = SyncSchema::readDate(reader, QStringLiteral("lastActivityAt"));
    session.agent = SyncSchema::readOptionalAgent(reader, QStringLiteral("agent"));
    return session;
}

// ---- Building ----

ProjectSnapshot ProjectSnapshot::make(const Project &project, const QuorvelFile *file, const GitSnapshot *git,
    const std::optional<ProjectVersion> &versionTag, const std::optional<ProjectVersion> &projectFileVersion,
    const std::optional<GitHubActivity> &gitHubActivity, const std::optional<ProjectWeek> &week, bool folderMissing,
    const std::optional<QList<RecentSession>> &recentSessions, const QDateTime &now, const Clock &clock)
{
    ProjectSnapshot snapshot;

    // Without Git state, or without a commit in it, both this and the date below stay empty, and
    // the attention rules receive no commit date.
    const std::optional<GitCommitSummary> lastCommit = git ? git->lastCommit : std::nullopt;
    const std::optional<QDateTime> lastCommitDate
        = lastCommit ? std::optional<QDateTime>(lastCommit->date) : std::nullopt;
    // Attention is judged against the `now` that was passed in, and from the full file and Git
    // state, before any list is shortened. Tasks that do not fit into the snapshot can therefore
    // still count.
    const Attention attention = Attention::evaluate(project.status, file, git, lastCommitDate, now);
    snapshot.attentionScore = attention.score;
    snapshot.attention = attention.reasons;

    // Without a status file the counts keep the values a new snapshot starts with.
    if (file) {
        const TaskProgress progress = file->progress();
        snapshot.completedTasks = progress.completed;
        snapshot.totalTasks = progress.total;
    }

    snapshot.id = project.id;
    snapshot.name = project.name;
    snapshot.status = project.status;
    snapshot.updatedAt = project.updatedAt;

    if (file && file->priority)
        snapshot.priority = QuorvelFile::rawValue(*file->priority);
    // The version is chosen from up to three sources: the status file, the version tag and the
    // project file. Only the number of the chosen one is kept; when none is found the field stays
    // unset.
    if (const std::optional<ProjectVersion> version = ProjectVersion::best(file, versionTag, projectFileVersion))
        snapshot.version = version->number;
    if (file)
        snapshot.nextVersion = file->nextVersion;

    if (file) {
        snapshot.now = projectSnapshotTasks(file->now);
        snapshot.next = projectSnapshotTasks(file->next);
        snapshot.blocked = projectSnapshotTasks(file->blocked);
        // Walks `done` from its end, so the last entries come first: with a, b, c in the file and
        // a limit of 2, the result would be c, b. The index is signed, so an empty list starts at
        // -1 and the loop does not run.
        for (qsizetype i = file->done.size() - 1; i >= 0 && snapshot.recentlyDone.size() < maxRecentlyDone; --i)
            snapshot.recentlyDone.append({file->done[i].text, file->done[i].isDone});
    }

    if (git) {
        Git summary;
        summary.branch = git->branch;
        // Only the number of changed files goes into the snapshot, not their paths.
        summary.changedFiles = git->changedFiles.size();
        summary.ahead = git->ahead;
        summary.behind = git->behind;
        if (lastCommit) {
            summary.lastCommitSubject = lastCommit->subject;
            summary.lastCommitDate = lastCommit->date;
        }
        snapshot.git = std::move(summary);
    }

    // Only the first linked repository is summarised. The test for an empty list must stay, since
    // first() may not be called on one. The activity passed in has to belong to that same
    // repository, as nothing here compares the two.
    const QList<Project::LinkedRepository> linked = project.linkedRepositories();
    if (!linked.isEmpty())
        snapshot.gitHub = gitHubSummary(linked.first().repository, gitHubActivity);

    snapshot.week = week;
    snapshot.folderMissing = folderMissing;

    // Unset means the sessions are not known, and the field then stays unset too; an empty list is
    // passed on as an empty list.
    if (recentSessions) {
        QList<RecentSession> sessions = *recentSessions;
        // Newest first, with sessions of equal time left in the order given. Sorting has to come
        // before the cut, or newer sessions could be the ones dropped.
        std::stable_sort(sessions.begin(), sessions.end(),
            [](const RecentSession &a, const RecentSession &b) { return a.lastActivityAt > b.lastActivityAt; });
        // Tested first because resize() would also lengthen a short list, filling it with empty
        // sessions.
        if (sessions.size() > maxRecentSessions)
            sessions.resize(maxRecentSessions);
        snapshot.recentSessions = std::move(sessions);
    }

    // Set in both cases, so a built snapshot says plainly whether there was a file. A payload
    // without this key is read back as unset, which is different from false.
    snapshot.hasStatusFile = file != nullptr;

    // Which reminders are upcoming is a matter of the moment of sending, not of `now`.
    if (file) {
        // An empty `clock` means the system time in UTC; a caller that needs repeatable results
        // passes its own.
        const QDateTime wallClock = clock ? clock() : QDateTime::currentDateTimeUtc();
        snapshot.reminders = Reminder::keeping(file->reminders, maxReminders, wallClock);
    }

    snapshot.formatVersion = currentFormatVersion;
    return snapshot;
}

// Name and address of the repository are filled in even without activity. Each part of the
// activity is a variant, and a count or list is set only when that variant holds its data; any
// other content leaves the field unset instead of claiming zero.
ProjectSnapshot::GitHub ProjectSnapshot::gitHubSummary(
    const GitHubRepository &repository, const std::optional<GitHubActivity> &activity)
{
    GitHub summary;
    summary.repository = repository.fullName();
    summary.url = projectSnapshotUrlText(repository.webURL());
    if (!activity)
        return summary;

    if (const auto *pullRequests = std::get_if<QList<GitHubActivity::Item>>(&activity->pullRequests)) {
        QList<GitHub::PullRequest> listed;
        const qsizetype count = std::min(pullRequests->size(), maxPullRequests);
        listed.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const GitHubActivity::Item &item = (*pullRequests)[i];
            // The values are matched to the fields of PullRequest by position, so this line
            // depends on their order of declaration.
            listed.append({item.number, item.title, item.isDraft, projectSnapshotUrlText(item.url)});
        }
        summary.pullRequests = std::move(listed);
        // Counts the whole list, not the shortened one: with 12 items and a limit of 5, five would
        // be listed and the count would be 12.
        summary.openPullRequestCount = pullRequests->size();
    }
    if (const auto *issues = std::get_if<QList<GitHubActivity::Item>>(&activity->issues))
        summary.openIssueCount = issues->size();
    // Two things can be missing here: the variant may hold something else, which makes `run` null,
    // or it may hold an optional without a run. Both leave latestRun unset.
    if (const auto *run = std::get_if<std::optional<GitHubActivity::WorkflowRun>>(&activity->latestRun); run && *run) {
        const GitHubActivity::WorkflowRun &latest = **run;
        summary.latestRun = GitHub::Run {projectSnapshotOutcome(latest.outcome), latest.name, latest.branch,
            latest.startedAt, projectSnapshotUrlText(latest.url)};
    }
    return summary;
}

// The limit applies to each text by itself, not to the snapshot as a whole, so the total size
// still depends on how many entries there are. Ids, addresses, the repository name and the numbers
// stay whole, since a shortened id or address would point elsewhere or nowhere. The snapshot it is
// called on is not changed.
ProjectSnapshot ProjectSnapshot::withTextsCutTo(qsizetype maxBytes) const
{
    const auto cut = [maxBytes](QString &text) { text = SyncSchema::cutToUtf8Bytes(text, maxBytes); };
    // An unset text stays unset; it does not turn into an empty one.
    const auto cutPresent = [&cut](std::optional<QString> &text) {
        if (text)
            cut(*text);
    };
    // The lists of the copy share their data with this snapshot at first. Going through them by
    // non-const reference detaches them, so the cuts reach only the copy.
    ProjectSnapshot snapshot = *this;
    cut(snapshot.name);
    cutPresent(snapshot.priority);
    cutPresent(snapshot.version);
    cutPresent(snapshot.nextVersion);
    for (QList<Task> *tasks : {&snapshot.now, &snapshot.next, &snapshot.blocked, &snapshot.recentlyDone}) {
        for (Task &task : *tasks)
            cut(task.text);
    }
    for (QString &reason : snapshot.attention)
        cut(reason);
    if (snapshot.git) {
        cutPresent(snapshot.git->branch);
        cutPresent(snapshot.git->lastCommitSubject);
    }
    if (snapshot.gitHub) {
        if (snapshot.gitHub->pullRequests) {
            for (GitHub::PullRequest &pullRequest : *snapshot.gitHub->pullRequests)
                cut(pullRequest.title);
        }
        if (snapshot.gitHub->latestRun) {
            // Cut like the other texts because an outcome outside the named ones can be of any
            // length.
            cut(snapshot.gitHub->latestRun->outcome);
            cut(snapshot.gitHub->latestRun->name);
            cutPresent(snapshot.gitHub->latestRun->branch);
        }
    }
    if (snapshot.week) {
        for (QString &task : snapshot.week->finishedTasks)
            cut(task);
        cutPresent(snapshot.week->release);
    }
    if (snapshot.recentSessions) {
        for (RecentSession &session : *snapshot.recentSessions)
            cut(session.title);
    }
    // A reminder's key names it for edits and commands, so it stays whole.
    if (snapshot.reminders) {
        for (Reminder &reminder : *snapshot.reminders)
            cut(reminder.text);
    }
    return snapshot;
}

// ---- Payload ----

QList<ProjectSnapshot> ProjectSnapshot::rankedForToday(
    QList<ProjectSnapshot> snapshots, const QList<ProjectStatus> &statusOrder)
{
    const auto rank = [&statusOrder](ProjectStatus status) {
        const qsizetype index = statusOrder.indexOf(status);
        return index < 0 ? statusOrder.size() : index;
    };
    std::stable_sort(snapshots.begin(), snapshots.end(), [&rank](const ProjectSnapshot &a, const ProjectSnapshot &b) {
        if (a.attentionScore != b.attentionScore)
            return a.attentionScore > b.attentionScore;
        const qsizetype aRank = rank(a.status);
        const qsizetype bRank = rank(b.status);
        if (aRank != bRank)
            return aRank < bRank;
        return a.updatedAt > b.updatedAt;
    });
    return snapshots;
}

QString ProjectSnapshot::recordName() const
{
    return SyncSchema::projectRecordName(id);
}

QJsonObject ProjectSnapshot::payload() const
{
    QJsonObject object {
        {QStringLiteral("formatVersion"), formatVersion},
        {QStringLiteral("id"), SyncSchema::uuidValue(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("completedTasks"), completedTasks},
        {QStringLiteral("totalTasks"), totalTasks},
        {QStringLiteral("now"), projectSnapshotArray(now)},
        {QStringLiteral("next"), projectSnapshotArray(next)},
        {QStringLiteral("blocked"), projectSnapshotArray(blocked)},
        {QStringLiteral("recentlyDone"), projectSnapshotArray(recentlyDone)},
        {QStringLiteral("attention"), QJsonArray::fromStringList(attention)},
        {QStringLiteral("attentionScore"), attentionScore},
        {QStringLiteral("folderMissing"), folderMissing},
        {QStringLiteral("updatedAt"), SyncSchema::dateValue(updatedAt)},
    };
    SyncSchema::insertPresent(object, QStringLiteral("priority"), priority);
    SyncSchema::insertPresent(object, QStringLiteral("version"), version);
    SyncSchema::insertPresent(object, QStringLiteral("nextVersion"), nextVersion);
    if (git)
        object.insert(QStringLiteral("git"), git->payload());
    if (gitHub)
        object.insert(QStringLiteral("gitHub"), gitHub->payload());
    if (week)
        object.insert(QStringLiteral("week"), week->toJson());
    if (recentSessions)
        object.insert(QStringLiteral("recentSessions"), projectSnapshotArray(*recentSessions));
    SyncSchema::insertPresent(object, QStringLiteral("hasStatusFile"), hasStatusFile);
    if (reminders) {
        QJsonArray array;
        for (const Reminder &reminder : *reminders)
            array.append(projectSnapshotReminderPayload(reminder));
        object.insert(QStringLiteral("reminders"), array);
    }
    return object;
}

ProjectSnapshot ProjectSnapshot::fromPayload(JsonReader &reader)
{
    ProjectSnapshot snapshot;
    snapshot.formatVersion = SyncSchema::readFormatVersion(reader);
    snapshot.id = reader.requiredUuid(QStringLiteral("id"));
    snapshot.name = reader.requiredString(QStringLiteral("name"));
    snapshot.status = SyncSchema::readEnum<ProjectStatus>(reader, QStringLiteral("status"), projectStatusFromRawValue);
    snapshot.priority = reader.optionalString(QStringLiteral("priority"));
    snapshot.version = reader.optionalString(QStringLiteral("version"));
    snapshot.nextVersion = reader.optionalString(QStringLiteral("nextVersion"));
    snapshot.completedTasks = reader.requiredInt64(QStringLiteral("completedTasks"));
    snapshot.totalTasks = reader.requiredInt64(QStringLiteral("totalTasks"));
    snapshot.now = projectSnapshotElements<Task>(reader.requiredObjectArray(QStringLiteral("now")));
    snapshot.next = projectSnapshotElements<Task>(reader.requiredObjectArray(QStringLiteral("next")));
    snapshot.blocked = projectSnapshotElements<Task>(reader.requiredObjectArray(QStringLiteral("blocked")));
    snapshot.recentlyDone = projectSnapshotElements<Task>(reader.requiredObjectArray(QStringLiteral("recentlyDone")));
    snapshot.attention = reader.requiredStringArray(QStringLiteral("attention"));
    snapshot.attentionScore = reader.requiredInt64(QStringLiteral("attentionScore"));
    if (std::optional<JsonReader> git = reader.optionalObject(QStringLiteral("git")))
        snapshot.git = Git::fromPayload(*git);
    if (std::optional<JsonReader> gitHub = reader.optionalObject(QStringLiteral("gitHub")))
        snapshot.gitHub = GitHub::fromPayload(*gitHub);
    if (std::optional<JsonReader> week = reader.optionalObject(QStringLiteral("week")))
        snapshot.week = ProjectWeek::fromJson(*week);
    snapshot.folderMissing = reader.requiredBool(QStringLiteral("folderMissing"));
    snapshot.updatedAt = SyncSchema::readDate(reader, QStringLiteral("updatedAt"));
    snapshot.recentSessions = projectSnapshotOptionalElements<RecentSession>(reader, QStringLiteral("recentSessions"));
    snapshot.hasStatusFile = reader.optionalBool(QStringLiteral("hasStatusFile"));
    if (const std::optional<QList<JsonReader>> reminders = reader.optionalObjectArray(QStringLiteral("reminders"))) {
        QList<Reminder> read;
        read.reserve(reminders->size());
        for (JsonReader element : *reminders)
            read.append(projectSnapshotReminder(element));
        snapshot.reminders = std::move(read);
    }
    return snapshot;
}

} // namespace quorvel
