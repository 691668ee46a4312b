#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;

namespace quorvel {

class JsonReader;

// What happened in one project during the last seven days. Also sent to the phone inside
// the project's snapshot, so its JSON form is a wire format.
struct ProjectWeek {
    qint64 commits = 0;
    QStringList finishedTasks;
    std::optional<QString> release;
    qint64 claudeSessions = 0;

    // No commits, tasks, release or sessions (an empty release text still counts).
    bool isEmpty() const;
    // Commits + 10 per finished task + 15 for a release; sessions do not weigh.
    qint64 weight() const;

    // Keys "commits", "finishedTasks", "claudeSessions" (required) and "release" (left out
    // when absent; a null reads as absent).
    QJsonObject toJson() const;
    static ProjectWeek fromJson(JsonReader &reader);

    friend bool operator==(const ProjectWeek &, const ProjectWeek &) = default;
};

// The rules of the week recap: the window, which tasks count as finished and what counts as
// a release. Pure; safe on any thread.
class WeekRecap {
public:
    WeekRecap() = delete;

    static constexpr int days = 7;

    // `now` less seven periods of 24 hours: no calendar, so a daylight-saving change in the
    // window does not move its start.
    static QDateTime start(const QDateTime &now);

    // The checked tasks of `now` that were not checked in `before` (compared by key), walked
    // from the bottom of Blocked up through Next, Now and Done; of several with one key the
    // first met counts. Empty unless both files are given.
    static QStringList finishedTasks(const QuorvelFile *before, const QuorvelFile *now);

    // The version of `now` when it differs from that of `before` (both files given), else the
    // tag's number when the tag is a Git tag dated at or after `since`, else nothing.
    static std::optional<QString> release(const QuorvelFile *before, const QuorvelFile *now,
        const std::optional<ProjectVersion> &tag, const QDateTime &since);

    // The checked checkbox items of Done, Now, Next and Blocked, in that order.
    static QList<QuorvelFile::Item> doneItems(const QuorvelFile &file);
    // A task's comparison key: lower-cased, white-space runs made one space, none at the ends.
    static QString key(const QString &text);
};

} // namespace quorvel
