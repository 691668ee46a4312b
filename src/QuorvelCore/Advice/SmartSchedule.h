#pragma once

#include "QuorvelCore/Advice/ClaudeAdvice.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvel {

class JsonReader;

// The Smart Schedule plan: tasks from the projects' QUORVEL.md that Claude picked, and the
// user adjusted, for today and the rest of the week; its prompt, the reading of Claude's
// answer and when to plan by itself. Plain values; any thread.
namespace ClaudeAdvice {

// One planned task.
struct ScheduleItem {
    std::optional<QUuid> projectID;
    QString project;
    QString task;
    // The task stood under Now (else under Next).
    bool inNow = false;
    QStringList reasons;
    // The user put the item into the plan by hand; only true counts.
    std::optional<bool> addedByYou;

    // The upper-case project identifier (or, without one, the project's name), "|", the task.
    QString id() const;
    QuorvelFile::Section section() const;
    bool belongs(const QUuid &projectID, const QString &name) const;

    friend bool operator==(const ScheduleItem &, const ScheduleItem &) = default;
};

// The plan's identifier of a task of a project known by identifier or only by name.
QString planID(const std::optional<QUuid> &projectID, const QString &project, const QString &task);

struct Plan {
    QList<ScheduleItem> today;
    QList<ScheduleItem> week;

    bool isEmpty() const { return today.isEmpty() && week.isEmpty(); }
    bool contains(const QString &id) const;
    void remove(const QString &id);
    void put(const ScheduleItem &item, bool today);
    Plan keeping(const Plan &previous, const QSet<QString> &removed,
                 const std::function<bool(const ScheduleItem &)> &stillOpen) const;
    std::optional<qsizetype> rank(const QUuid &projectID, const QString &name) const;

    friend bool operator==(const Plan &, const Plan &) = default;
};

QJsonObject toJson(const ScheduleItem &item);
ScheduleItem readScheduleItem(JsonReader &reader);
QJsonObject toJson(const Plan &plan);
Plan readPlan(JsonReader &reader);

// One numbered task of the schedule prompt.
struct NumberedTask {
    ProjectBrief brief;
    QString text;
    bool inNow = false;

    friend bool operator==(const NumberedTask &, const NumberedTask &) = default;
};

struct SchedulePrompt {
    QString prompt;
    // "T1", "T2", … to the task each number stands for.
    QHash<QString, NumberedTask> tasks;
};

// The selection without the tasks whose plan identifiers are in `excluded`.
FocusSelection selection(const FocusSelection &selection, const QSet<QString> &excluded);
// `now` in the time zone the prompt's date is written in.
SchedulePrompt schedulePrompt(const FocusSelection &selection, const QDateTime &now);
// The plan of a smartSchedule answer; the error names what did not decode.
Expected<Plan, QString> plan(const QByteArray &answer, const QHash<QString, NumberedTask> &tasks);

// A stable sort that puts ranked elements first, by rank; the rest by `otherwise`.
template<typename T, typename Rank, typename Less>
QList<T> ordered(QList<T> list, Rank rank, Less otherwise)
{
    std::stable_sort(list.begin(), list.end(), [&](const T &a, const T &b) {
        const auto ra = rank(a);
        const auto rb = rank(b);
        if (ra && rb)
            return *ra < *rb;
        if (ra || rb)
            return bool(ra);
        return bool(otherwise(a, b));
    });
    return list;
}

} // namespace ClaudeAdvice

// When Smart Schedule plans by itself.
namespace SmartScheduleTiming {
// From this hour of the day a plan made before it counts as yesterday's.
inline constexpr int morningHour = 5;
// The least time between two automatic attempts, in seconds.
inline constexpr qint64 minimumGap = 1800;
// `now`'s calendar day and 05:00 are taken in `zone`.
bool isDue(const std::optional<QDateTime> &planMadeAt, bool todayIsDone, const std::optional<QDateTime> &lastTry,
           const QDateTime &now, const QTimeZone &zone);
} // namespace SmartScheduleTiming

} // namespace quorvel
