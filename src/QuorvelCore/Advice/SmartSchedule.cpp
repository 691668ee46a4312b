/*
 * Makes a plan for today and the week by way of a prompt, and keeps that plan over time.
 * schedulePrompt numbers the open tasks and returns the text with a table from number to task;
 * plan needs that same table to turn the answer's numbers back into tasks. Items are matched by an
 * id built from project and task text, compared in canonical form, and edits to a plan go through
 * that id. The last part tells when a new plan is due, from times the caller passes in.
 */
#include "QuorvelCore/Advice/SmartSchedule.h"

#include "QuorvelCore/Advice/PromptText.h"

#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonArray>

namespace quorvel {
namespace ClaudeAdvice {

namespace {

// Every item of `list` whose id is canonically equal to `key` (a canonical key) removed.
void removeScheduleItems(QList<ScheduleItem> &list, const QString &key)
{
    list.removeIf([&](const ScheduleItem &item) { return canonicalKey(item.id()) == key; });
}

} // namespace

// The project's id is used when there is one, else its name. The task's text is part of the id, so
// a reworded task counts as a different one, while a renamed project with an id keeps its items.
QString planID(const std::optional<QUuid> &projectID, const QString &project, const QString &task)
{
    return (projectID ? uuidText(*projectID) : project) + QLatin1Char('|') + task;
}

QString ScheduleItem::id() const { return planID(projectID, project, task); }

QuorvelFile::Section ScheduleItem::section() const
{
    return inNow ? QuorvelFile::Section::now : QuorvelFile::Section::next;
}

// The name counts only for an item without a project id; with one, an equal name does not make a
// match.
bool ScheduleItem::belongs(const QUuid &otherID, const QString &name) const
{
    return projectID ? *projectID == otherID : canonicallyEqual(project, name);
}

bool Plan::contains(const QString &id) const
{
    const auto matches = [&](const ScheduleItem &item) { return canonicallyEqual(item.id(), id); };
    return std::any_of(today.begin(), today.end(), matches) || std::any_of(week.begin(), week.end(), matches);
}

void Plan::remove(const QString &id)
{
    const QString key = canonicalKey(id);
    removeScheduleItems(today, key);
    removeScheduleItems(week, key);
}

// Moves or adds an item so that its id stands once in the plan, at the end of the chosen list.
// When the plan already holds the id, the stored copy is placed instead of the given one: moving a
// task from week to today keeps its reasons.
void Plan::put(const ScheduleItem &item, bool toToday)
{
    const QString key = canonicalKey(item.id());
    const auto matches = [&](const ScheduleItem &other) { return canonicalKey(other.id()) == key; };
    // Copied before the removals below, since the stored item they delete is the one being placed.
    ScheduleItem placed = item;
    if (const auto found = std::find_if(today.begin(), today.end(), matches); found != today.end())
        placed = *found;
    else if (const auto inWeek = std::find_if(week.begin(), week.end(), matches); inWeek != week.end())
        placed = *inWeek;
    removeScheduleItems(today, key);
    removeScheduleItems(week, key);
    (toToday ? today : week).append(placed);
}

// Works on a copy of this plan: the removed ids are taken out first, then the previous plan's
// items added by the user go back in if still open. An item this plan already holds keeps this
// plan's copy but moves to the list the user had it in.
Plan Plan::keeping(const Plan &previous, const QSet<QString> &removed,
                   const std::function<bool(const ScheduleItem &)> &stillOpen) const
{
    Plan result = *this;
    for (const QString &id : removed)
        result.remove(id);
    for (const bool toToday : {true, false}) {
        for (const ScheduleItem &item : toToday ? previous.today : previous.week) {
            // addedByYou is optional, and an absent value compares unequal to true, so such items
            // are not carried over.
            if (item.addedByYou == true && stillOpen(item))
                result.put(item, toToday);
        }
    }
    return result;
}

// The position of the project's first item, counted from 0 through today and then on through week.
// With three items today and a match on the second of week, the rank is 4.
std::optional<qsizetype> Plan::rank(const QUuid &projectID, const QString &name) const
{
    qsizetype position = 0;
    for (const QList<ScheduleItem> *list : {&today, &week}) {
        for (const ScheduleItem &item : *list) {
            if (item.belongs(projectID, name))
                return position;
            ++position;
        }
    }
    return std::nullopt;
}

QJsonObject toJson(const ScheduleItem &item)
{
    QJsonObject object{
        {QStringLiteral("project"), item.project},
        {QStringLiteral("task"), item.task},
        {QStringLiteral("inNow"), item.inNow},
        {QStringLiteral("reasons"), QJsonArray::fromStringList(item.reasons)},
    };
    // Absent optionals are left out of the object rather than written as null; readScheduleItem
    // reads these two keys as optional to match.
    if (item.projectID)
        object.insert(QStringLiteral("projectID"), uuidText(*item.projectID));
    if (item.addedByYou)
        object.insert(QStringLiteral("addedByYou"), *item.addedByYou);
    return object;
}

// Problems are left in the reader, so the caller has to check it before using the returned item.
ScheduleItem readScheduleItem(JsonReader &reader)
{
    ScheduleItem item;
    item.projectID = reader.optionalUuid(QStringLiteral("projectID"));
    item.project = reader.requiredString(QStringLiteral("project"));
    item.task = reader.requiredString(QStringLiteral("task"));
    item.inNow = reader.requiredBool(QStringLiteral("inNow"));
    item.reasons = reader.requiredStringArray(QStringLiteral("reasons"));
    item.addedByYou = reader.optionalBool(QStringLiteral("addedByYou"));
    return item;
}

namespace {

QJsonArray scheduleItemsJson(const QList<ScheduleItem> &items)
{
    QJsonArray array;
    for (const ScheduleItem &item : items)
        array.append(toJson(item));
    return array;
}

QList<ScheduleItem> readScheduleItems(JsonReader &reader, const QString &key)
{
    QList<ScheduleItem> items;
    for (JsonReader &itemReader : reader.requiredObjectArray(key))
        items.append(readScheduleItem(itemReader));
    return items;
}

} // namespace

QJsonObject toJson(const Plan &plan)
{
    return QJsonObject{
        {QStringLiteral("today"), scheduleItemsJson(plan.today)},
        {QStringLiteral("week"), scheduleItemsJson(plan.week)},
    };
}

Plan readPlan(JsonReader &reader)
{
    Plan plan;
    plan.today = readScheduleItems(reader, QStringLiteral("today"));
    plan.week = readScheduleItems(reader, QStringLiteral("week"));
    return plan;
}

namespace {

// These limits are written into the prompt and also applied to the answer, because the answer may
// ignore what was asked.
constexpr qsizetype scheduleTodayLimit = 3;
constexpr qsizetype scheduleWeekLimit = 10;
constexpr qsizetype scheduleReasonsLimit = 3;
constexpr qsizetype scheduleReasonLength = 200;
// Applies to Now, Next and Blocked separately. Now and Next tasks past it get no number, so no
// answer can pick them.
constexpr qsizetype scheduleTasksListed = 15;

// The canonical keys of a set of plan ids.
QSet<QString> canonicalPlanKeys(const QSet<QString> &ids)
{
    QSet<QString> keys;
    keys.reserve(ids.size());
    for (const QString &id : ids)
        keys.insert(canonicalKey(id));
    return keys;
}

// The names are fixed in English to fit the prompt, whatever the system's language. Qt counts from
// Monday as 1, so 3 reads names[2], Wednesday; an invalid date has day 0 and gives an empty text.
QString englishWeekday(const QDate &date)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const int day = date.dayOfWeek();
    return day >= 1 && day <= 7 ? QLatin1StringView(names[day - 1]) : QString();
}

QString scheduleDateLine(const QDateTime &now)
{
    const QDate day = now.date();
    return QStringLiteral("Today is ") + englishWeekday(day) + QStringLiteral(", ")
           + QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day()) + QLatin1Char('.');
}

// One entry of the answer as Claude wrote it; its task is a number such as "T3", not yet looked
// up.
struct SchedulePick {
    QString task;
    QStringList reasons;
};

QList<SchedulePick> readSchedulePicks(JsonReader &reader, const QString &key)
{
    QList<SchedulePick> picks;
    for (JsonReader &pickReader : reader.requiredObjectArray(key))
        picks.append(SchedulePick{pickReader.requiredString(QStringLiteral("task")),
                                  pickReader.requiredStringArray(QStringLiteral("reasons"))});
    return picks;
}

// Looks up the picks in the order given and drops unknown numbers and repeats. Project and task
// text come from the table, not from the answer, so a plan cannot hold a task that was never
// offered. The caller passes the same seen set for both lists.
QList<ScheduleItem> scheduleItems(const QList<SchedulePick> &picks, const QHash<QString, NumberedTask> &tasks,
                                  QSet<QString> &seen)
{
    QList<ScheduleItem> items;
    for (const SchedulePick &pick : picks) {
        // Spaces are trimmed, a no-break space as well, but line breaks are not: "T3\n" or
        // "T3." names no task.
        const auto entry = tasks.constFind(trimmed(pick.task).toUpper());
        if (entry == tasks.constEnd())
            continue;
        const ProjectBrief &brief = entry->brief;
        // Repeats are judged by id, not by number: two equal lines in one project have different
        // numbers but give one item.
        const QString key = canonicalKey(planID(brief.projectID, brief.name, entry->text));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QStringList reasons;
        for (const QString &reason : pick.reasons) {
            // The limit counts kept reasons, so a blank one takes no place.
            if (reasons.size() == scheduleReasonsLimit)
                break;
            const QString kept = graphemePrefix(trimmedWithLineBreaks(reason), scheduleReasonLength);
            if (!kept.isEmpty())
                reasons.append(kept);
        }
        items.append(ScheduleItem{brief.projectID, brief.name, entry->text, entry->inNow, reasons, std::nullopt});
    }
    return items;
}

} // namespace

// Takes the excluded plan ids out of Now and Next. A project with nothing left in either is
// dropped, even if it has blocked tasks; the waiting part is passed on unchanged.
FocusSelection selection(const FocusSelection &selection, const QSet<QString> &excluded)
{
    if (excluded.isEmpty())
        return selection;
    const QSet<QString> keys = canonicalPlanKeys(excluded);
    FocusSelection result;
    result.waiting = selection.waiting;
    for (ProjectBrief brief : selection.projects) {
        // Must build the same text as planID, or excluded tasks would be offered again.
        const QString prefix = (brief.projectID ? uuidText(*brief.projectID) : brief.name) + QLatin1Char('|');
        const auto offered = [&](const QString &task) { return !keys.contains(canonicalKey(prefix + task)); };
        QStringList now;
        QStringList next;
        std::copy_if(brief.now.cbegin(), brief.now.cend(), std::back_inserter(now), offered);
        std::copy_if(brief.next.cbegin(), brief.next.cend(), std::back_inserter(next), offered);
        if (now.isEmpty() && next.isEmpty())
            continue;
        brief.now = now;
        brief.next = next;
        result.projects.append(brief);
    }
    return result;
}

// Returns the prompt and the table of its numbered tasks, which belong together: numbers from one
// prompt mean nothing in another's table.
SchedulePrompt schedulePrompt(const FocusSelection &selection, const QDateTime &now)
{
    SchedulePrompt result;
    PromptText prompt;
    prompt.lines({
        QStringLiteral("You help a solo developer plan their work across projects. Below are only the projects they can work on now, from the Quorvel app."),
        QStringLiteral("Make a plan from the numbered Now and Next tasks:"),
        QStringLiteral("- today: 1 to ") + QString::number(scheduleTodayLimit)
            + QStringLiteral(" tasks to do today, in order. Only as much as one person can finish in a day."),
        QStringLiteral("- week: up to ") + QString::number(scheduleWeekLimit)
            + QStringLiteral(" more tasks for the rest of the week, in order. Do not repeat today's tasks."),
        QStringLiteral("A project can have more than one task in the plan. Keep a project's tasks in the order of its list, unless there is a good reason."),
        QStringLiteral("Put first: high priority projects, tasks with a date coming soon, work that unblocks other work or ships a release,"),
        QStringLiteral("and finishing what is in Now before starting something new. Do not leave a project without commits for too long."),
        QStringLiteral("Low priority projects go last."),
        QStringLiteral("For each task, give its number and 1 to ") + QString::number(scheduleReasonsLimit)
            + QStringLiteral(" short reasons, each a few words or one short sentence."),
        QStringLiteral("Write simple English, for a reader whose first language is not English."),
        scheduleDateLine(now),
        QString(),
    });
    const QString bullet = QStringLiteral("- ");
    qsizetype numbered = 0;
    for (const ProjectBrief &brief : selection.projects)
        numbered += std::min(brief.now.size(), scheduleTasksListed) + std::min(brief.next.size(), scheduleTasksListed);
    result.tasks.reserve(numbered);
    // Runs on across lists and projects, so a number is unique in the whole prompt. A first
    // project with 20 Now and 2 Next tasks gets T1 to T15 and then T16 and T17; the next project
    // starts at T18.
    qsizetype counter = 0;
    for (const ProjectBrief &brief : selection.projects) {
        prompt.lines(header(brief));
        for (const bool inNow : {true, false}) {
            const QStringList &tasks = inNow ? brief.now : brief.next;
            if (tasks.isEmpty())
                continue;
            prompt.line(inNow ? u"Now:" : u"Next:");
            for (qsizetype i = 0; i < std::min(tasks.size(), scheduleTasksListed); ++i) {
                const QString number = QLatin1Char('T') + QString::number(++counter);
                prompt.line({u"- ", number, u": ", tasks[i]});
                result.tasks.insert(number, NumberedTask{brief, tasks[i], inNow});
            }
        }
        // Blocked tasks are shown without numbers, so they cannot be picked.
        if (!brief.blocked.isEmpty()) {
            prompt.line(u"Blocked (cannot be done now, only for context):");
            for (qsizetype i = 0; i < std::min(brief.blocked.size(), scheduleTasksListed); ++i)
                prompt.line({bullet, brief.blocked[i]});
        }
        prompt.line(QString());
    }
    result.prompt = prompt.take();
    return result;
}

// An answer that is not a JSON object or lacks a needed field gives an error, while a pick that
// names no task is merely skipped. An empty plan is therefore a valid result.
Expected<Plan, QString> plan(const QByteArray &answer, const QHash<QString, NumberedTask> &tasks)
{
    QString error;
    const std::optional<QJsonObject> object = parseJsonObject(answer, &error);
    if (!object)
        return unexpected(error);
    JsonReader reader(*object);
    const QList<SchedulePick> todayPicks = readSchedulePicks(reader, QStringLiteral("today"));
    const QList<SchedulePick> weekPicks = readSchedulePicks(reader, QStringLiteral("week"));
    // Checked once after both lists are read, and before any pick is used.
    if (!reader.ok())
        return unexpected(reader.error());
    QSet<QString> seen;
    Plan result;
    // Today goes first, so a task named in both lists stays in today. The cut to the limit
    // follows, after unknown and repeated picks are gone, so those use up no places.
    result.today = scheduleItems(todayPicks, tasks, seen);
    result.today = result.today.first(std::min(result.today.size(), scheduleTodayLimit));
    result.week = scheduleItems(weekPicks, tasks, seen);
    result.week = result.week.first(std::min(result.week.size(), scheduleWeekLimit));
    // A plan with work in it should not have an empty today, so the first task of week moves up.
    if (result.today.isEmpty() && !result.week.isEmpty())
        result.today.append(result.week.takeFirst());
    return result;
}

} // namespace ClaudeAdvice

namespace SmartScheduleTiming {

bool isDue(const std::optional<QDateTime> &planMadeAt, bool todayIsDone, const std::optional<QDateTime> &lastTry,
           const QDateTime &now, const QTimeZone &zone)
{
    // Comes before the other tests, so even a missing plan waits out the gap. A last try later
    // than now gives a negative difference and also counts as too recent.
    if (lastTry && lastTry->msecsTo(now) < minimumGap * 1000)
        return false;
    if (!planMadeAt)
        return true;
    // A zone Qt cannot name stands for the C library's local time.
    const QDate today = zone.isValid() ? now.toTimeZone(zone).date() : now.toLocalTime().date();
    const std::optional<QDateTime> morning = localDateTime(today, QTime(morningHour, 0), zone);
    // When the morning cannot be worked out for that day, only finished work makes a plan due.
    if (!morning)
        return todayIsDone;
    if (now >= *morning)
        return *planMadeAt < *morning || todayIsDone;
    // Before morning the old plan still stands, however old it is, until its tasks for today are
    // done.
    return todayIsDone;
}

} // namespace SmartScheduleTiming

} // namespace quorvel
