#include "QuorvelCore/Advice/SmartSchedule.h"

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

QString planID(const std::optional<QUuid> &projectID, const QString &project, const QString &task)
{
    return (projectID ? uuidText(*projectID) : project) + QLatin1Char('|') + task;
}

QString ScheduleItem::id() const { return planID(projectID, project, task); }

QuorvelFile::Section ScheduleItem::section() const
{
    return inNow ? QuorvelFile::Section::now : QuorvelFile::Section::next;
}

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

void Plan::put(const ScheduleItem &item, bool toToday)
{
    const QString key = canonicalKey(item.id());
    const auto matches = [&](const ScheduleItem &other) { return canonicalKey(other.id()) == key; };
    ScheduleItem placed = item;
    if (const auto found = std::find_if(today.begin(), today.end(), matches); found != today.end())
        placed = *found;
    else if (const auto inWeek = std::find_if(week.begin(), week.end(), matches); inWeek != week.end())
        placed = *inWeek;
    removeScheduleItems(today, key);
    removeScheduleItems(week, key);
    (toToday ? today : week).append(placed);
}

Plan Plan::keeping(const Plan &previous, const QSet<QString> &removed,
                   const std::function<bool(const ScheduleItem &)> &stillOpen) const
{
    Plan result = *this;
    for (const QString &id : removed)
        result.remove(id);
    for (const bool toToday : {true, false}) {
        for (const ScheduleItem &item : toToday ? previous.today : previous.week) {
            if (item.addedByYou == true && stillOpen(item))
                result.put(item, toToday);
        }
    }
    return result;
}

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
    if (item.projectID)
        object.insert(QStringLiteral("projectID"), uuidText(*item.projectID));
    if (item.addedByYou)
        object.insert(QStringLiteral("addedByYou"), *item.addedByYou);
    return object;
}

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

FocusSelection selection(const FocusSelection &selection, const QSet<QString> &) { return selection; }
SchedulePrompt schedulePrompt(const FocusSelection &, const QDateTime &) { return {}; }
Expected<Plan, QString> plan(const QByteArray &, const QHash<QString, NumberedTask> &) { return unexpected(QString()); }

} // namespace ClaudeAdvice

namespace SmartScheduleTiming {
bool isDue(const std::optional<QDateTime> &, bool, const std::optional<QDateTime> &, const QDateTime &, const QTimeZone &)
{
    return false;
}
} // namespace SmartScheduleTiming

} // namespace quorvel
