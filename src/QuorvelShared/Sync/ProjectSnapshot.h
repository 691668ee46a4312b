#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/ProjectFile/Reminder.h"
#include "QuorvelShared/Projects/ProjectStatus.h"
#include "QuorvelShared/Projects/TaskProgress.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvel {

class GitHubRepository;
class JsonReader;
class QuorvelFile;
struct GitHubActivity;
struct GitSnapshot;
struct Project;
struct ProjectVersion;

// Everything the phone knows about one project: name and status, version, task counts and
// the first tasks of each section, why it needs the user, a Git and a GitHub summary, the last
// seven days, its recent agent sessions and its reminders. The desktop builds one per project
// on Today (`make`) and sends it as the payload of a "Project" record; the phone decodes the
// same bytes, so the fields, their keys and which of them may be absent are a wire format.
// A plain value, identified by `id`; everything here is pure and may be called from any
// thread.
struct ProjectSnapshot {
    // One task line.
    struct Task {
        QString text;
        bool isDone = false;

        QJsonObject payload() const;
        static Task fromPayload(JsonReader &reader);

        friend bool operator==(const Task &, const Task &) = default;
    };

    // The state of the project's working copy.
    struct Git {
        std::optional<QString> branch;
        qint64 changedFiles = 0;
        // Commits not yet pushed, and not yet pulled.
        qint64 ahead = 0;
        qint64 behind = 0;
        std::optional<QString> lastCommitSubject;
        std::optional<QDateTime> lastCommitDate;

        QJsonObject payload() const;
        static Git fromPayload(JsonReader &reader);

        friend bool operator==(const Git &, const Git &) = default;
    };

    // The project's linked GitHub repository and what is known of its activity.
    struct GitHub {
        struct PullRequest {
            qint64 number = 0;
            QString title;
            bool isDraft = false;
            // Its web page, as GitHub reported it.
            QString url;

            QJsonObject payload() const;
            static PullRequest fromPayload(JsonReader &reader);

            friend bool operator==(const PullRequest &, const PullRequest &) = default;
        };

        // The latest Actions workflow run.
        struct Run {
            // "running", "succeeded", "failed", "cancelled", or GitHub's own word.
            QString outcome;
            QString name;
            std::optional<QString> branch;
            std::optional<QDateTime> startedAt;
            QString url;

            QJsonObject payload() const;
            static Run fromPayload(JsonReader &reader);

            friend bool operator==(const Run &, const Run &) = default;
        };

        // "owner/name".
        QString repository;
        // The repository's web page.
        QString url;
        // The first open pull requests; absent when they were not loaded.
        std::optional<QList<PullRequest>> pullRequests;
        // All open pull requests loaded, not only those listed.
        std::optional<qint64> openPullRequestCount;
        std::optional<qint64> openIssueCount;
        std::optional<Run> latestRun;

        QJsonObject payload() const;
        static GitHub fromPayload(JsonReader &reader);

        friend bool operator==(const GitHub &, const GitHub &) = default;
    };

    // One recent agent session of the project (the snapshot keeps at most ten). A plain
    // value, identified by `id`; a decoded record keeps its values as found.
    struct RecentSession {
        static constexpr qsizetype maxTitleLength = 200;

        // The session's UUID, canonical form in lower case.
        QString id;
        // Trimmed, at most 200 characters and "…".
        QString title;
        QDateTime lastActivityAt;
        // Absent means Claude.
        std::optional<CodingAgent> agent;

        // Nothing when `id` is not a UUID (either case); otherwise the id in lower case and
        // the title trimmed of white space and line breaks and cut to 200 characters.
        static std::optional<RecentSession> make(
            const QString &id, const QString &title, QDateTime lastActivityAt, std::optional<CodingAgent> agent);

        CodingAgent codingAgent() const { return agent.value_or(CodingAgent::claude); }

        // The nested object's fields (see SyncSchema); reading keeps the values as found.
        QJsonObject payload() const;
        static RecentSession fromPayload(JsonReader &reader);

        friend bool operator==(const RecentSession &, const RecentSession &) = default;
    };

    // The wall clock that `make` reads for choosing reminders.
    using Clock = std::function<QDateTime()>;

    static constexpr int currentFormatVersion = 1;
    static constexpr qsizetype maxTasksPerSection = 20;
    static constexpr qsizetype maxRecentlyDone = 5;
    static constexpr qsizetype maxPullRequests = 10;
    static constexpr qsizetype maxRecentSessions = 10;
    static constexpr qsizetype maxReminders = 20;

    int formatVersion = currentFormatVersion;
    // The project's identifier in the library.
    QUuid id;
    QString name;
    ProjectStatus status = ProjectStatus::active;
    // "high", "normal" or "low".
    std::optional<QString> priority;
    std::optional<QString> version;
    std::optional<QString> nextVersion;
    // Checkbox tasks ticked, and all checkbox tasks, of the four task sections.
    qint64 completedTasks = 0;
    qint64 totalTasks = 0;
    // The first items of Now, Next and Blocked in file order, and the last of Done, last first.
    QList<Task> now;
    QList<Task> next;
    QList<Task> blocked;
    QList<Task> recentlyDone;
    // Why the project needs the user, in the order of the attention rules.
    QStringList attention;
    qint64 attentionScore = 0;
    std::optional<Git> git;
    std::optional<GitHub> gitHub;
    std::optional<ProjectWeek> week;
    // The project's folder is not available on the desktop.
    bool folderMissing = false;
    // When the library entry was last updated.
    QDateTime updatedAt;
    // Newest first.
    std::optional<QList<RecentSession>> recentSessions;
    // Whether QUORVEL.md was found and read; the builder always says, an older payload may not.
    std::optional<bool> hasStatusFile;
    // Earliest first; absent without QUORVEL.md.
    std::optional<QList<Reminder>> reminders;

    // Derived, never stored.
    TaskProgress progress() const { return TaskProgress {completedTasks, totalTasks}; }

    // The snapshot of one project from what the caller already holds; reads no file and runs
    // nothing. `file` and `git` may be null, and every optional input absent: the project has
    // no QUORVEL.md, no Git status, and so on. `now` is the moment the attention rules measure
    // against; the reminders are chosen against `clock` (the wall clock when not given).
    static ProjectSnapshot make(const Project &project, const QuorvelFile *file, const GitSnapshot *git,
        const std::optional<ProjectVersion> &versionTag, const std::optional<ProjectVersion> &projectFileVersion,
        const std::optional<GitHubActivity> &gitHubActivity, const std::optional<ProjectWeek> &week, bool folderMissing,
        const std::optional<QList<RecentSession>> &recentSessions, const QDateTime &now, const Clock &clock = {});

    // The GitHub summary of a linked repository with what is known of its activity (not
    // checked to be that repository's). Named apart from the field it fills.
    static GitHub gitHubSummary(const GitHubRepository &repository, const std::optional<GitHubActivity> &activity);

    // The same snapshot with every text (not ids or web addresses) cut, at a boundary between
    // user-perceived characters, to at most `maxBytes` bytes of UTF-8 followed by "…": the
    // form sent for the rare project whose texts make its payload too large (SyncRecord).
    ProjectSnapshot withTextsCutTo(qsizetype maxBytes) const;

    // The phone's order of the Today projects: higher attentionScore first; between equal
    // scores the status that stands earlier in `statusOrder` (a status not listed goes after
    // every listed one), then the later updatedAt. Stable: full ties keep their order.
    static QList<ProjectSnapshot> rankedForToday(
        QList<ProjectSnapshot> snapshots, const QList<ProjectStatus> &statusOrder);

    // "project-" and the id in lower case.
    QString recordName() const;
    // The payload's fields (see SyncSchema); reading keeps the values as found, uncut.
    QJsonObject payload() const;
    static ProjectSnapshot fromPayload(JsonReader &reader);

    friend bool operator==(const ProjectSnapshot &, const ProjectSnapshot &) = default;
};

} // namespace quorvel
