#include "Quorvel/Advice/ClaudeAnswersFile.h"

#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace quorvel::ClaudeAnswersFile {

namespace {

QJsonObject scheduleJson(const ClaudeAdviceStore::Schedule &schedule)
{
    QJsonObject object {
        {QStringLiteral("askedAt"), isoDateString(schedule.askedAt)},
        {QStringLiteral("automatic"), schedule.automatic},
        {QStringLiteral("plan"), ClaudeAdvice::toJson(schedule.plan)},
    };
    QJsonArray waiting;
    for (const ClaudeAdvice::Waiting &entry : schedule.waiting)
        waiting.append(ClaudeAdvice::toJson(entry));
    object.insert(QStringLiteral("waiting"), waiting);
    if (schedule.removed)
        object.insert(QStringLiteral("removed"), QJsonArray::fromStringList(*schedule.removed));
    if (schedule.removedAt)
        object.insert(QStringLiteral("removedAt"), isoDateString(*schedule.removedAt));
    return object;
}

QJsonObject ideasJson(const ClaudeAdviceStore::Ideas &ideas)
{
    QJsonArray list;
    for (const ClaudeAdvice::ProjectIdea &idea : ideas.ideas)
        list.append(ClaudeAdvice::toJson(idea));
    return {{QStringLiteral("askedAt"), isoDateString(ideas.askedAt)}, {QStringLiteral("ideas"), list}};
}

ClaudeAdviceStore::Schedule readSchedule(JsonReader &reader)
{
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = reader.requiredDate(QStringLiteral("askedAt"));
    schedule.automatic = reader.requiredBool(QStringLiteral("automatic"));
    JsonReader plan = reader.requiredObject(QStringLiteral("plan"));
    schedule.plan = ClaudeAdvice::readPlan(plan);
    schedule.removed = reader.optionalStringArray(QStringLiteral("removed"));
    schedule.removedAt = reader.optionalDate(QStringLiteral("removedAt"));
    for (JsonReader &entry : reader.requiredObjectArray(QStringLiteral("waiting")))
        schedule.waiting.append(ClaudeAdvice::readWaiting(entry));
    return schedule;
}

ClaudeAdviceStore::Ideas readIdeas(JsonReader &reader)
{
    ClaudeAdviceStore::Ideas ideas;
    ideas.askedAt = reader.requiredDate(QStringLiteral("askedAt"));
    for (JsonReader &idea : reader.requiredObjectArray(QStringLiteral("ideas")))
        ideas.ideas.append(ClaudeAdvice::readProjectIdea(idea));
    return ideas;
}

// One section of the file through a reader of its own, so that its failure leaves the
// other section alone.
template<typename Record, typename Read>
std::optional<Record> answersSection(const QJsonObject &file, const QString &key, Read read)
{
    JsonReader top(file);
    std::optional<JsonReader> section = top.optionalObject(key);
    if (!section)
        return std::nullopt;
    Record record = read(*section);
    if (!top.ok())
        return std::nullopt;
    return record;
}

} // namespace

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

QByteArray encode(const Contents &contents)
{
    QJsonObject top;
    if (contents.schedule)
        top.insert(QStringLiteral("schedule"), scheduleJson(*contents.schedule));
    if (contents.ideas)
        top.insert(QStringLiteral("ideas"), ideasJson(*contents.ideas));
    return jsonText(top);
}

Contents decode(const QByteArray &bytes)
{
    const std::optional<QJsonObject> file = parseJsonObject(bytes);
    if (!file)
        return {};
    return {answersSection<ClaudeAdviceStore::Schedule>(*file, QStringLiteral("schedule"), readSchedule),
            answersSection<ClaudeAdviceStore::Ideas>(*file, QStringLiteral("ideas"), readIdeas)};
}

Contents load(const QString &path)
{
    const auto bytes = readRegularFile(path, maximumBytes);
    return bytes ? decode(*bytes) : Contents {};
}

void save(const QString &path, const Contents &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    (void)writeFileAtomically(path, encode(contents));
}

} // namespace quorvel::ClaudeAnswersFile
