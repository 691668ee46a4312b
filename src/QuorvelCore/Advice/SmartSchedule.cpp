#include "QuorvelCore/Advice/SmartSchedule.h"

#include "QuorvelShared/Foundation/StrictJson.h"

namespace quorvel {
namespace ClaudeAdvice {

QString planID(const std::optional<QUuid> &, const QString &project, const QString &task)
{
    return project + '|' + task;
}

QString ScheduleItem::id() const { return planID(projectID, project, task); }
QuorvelFile::Section ScheduleItem::section() const { return inNow ? QuorvelFile::Section::now : QuorvelFile::Section::next; }
bool ScheduleItem::belongs(const QUuid &, const QString &) const { return false; }

bool Plan::contains(const QString &) const { return false; }
void Plan::remove(const QString &) {}
void Plan::put(const ScheduleItem &, bool) {}
Plan Plan::keeping(const Plan &, const QSet<QString> &, const std::function<bool(const ScheduleItem &)> &) const
{
    return *this;
}
std::optional<qsizetype> Plan::rank(const QUuid &, const QString &) const { return std::nullopt; }

QJsonObject toJson(const ScheduleItem &) { return {}; }
ScheduleItem readScheduleItem(JsonReader &) { return {}; }
QJsonObject toJson(const Plan &) { return {}; }
Plan readPlan(JsonReader &) { return {}; }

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
