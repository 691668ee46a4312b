/*
 * Compares an earlier and a current project file to tell which tasks were finished and whether a
 * version was released, and carries a project's week to and from JSON. Tasks are matched by a
 * normalized form of their text, so a reworded task counts as a different one.
 */
#include "QuorvelShared/Analysis/WeekRecap.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace quorvel {

bool ProjectWeek::isEmpty() const
{
    return commits == 0 && finishedTasks.isEmpty() && !release && claudeSessions == 0;
}

qint64 ProjectWeek::weight() const
{
    // Sessions add no weight, though they keep a week from being empty. 3 commits, 2 tasks and a
    // release give 3 + 20 + 15 = 38.
    return commits + 10 * qint64(finishedTasks.size()) + (release ? 15 : 0);
}

QJsonObject ProjectWeek::toJson() const
{
    QJsonObject object {{QStringLiteral("commits"), commits},
        {QStringLiteral("finishedTasks"), QJsonArray::fromStringList(finishedTasks)},
        {QStringLiteral("claudeSessions"), claudeSessions}};
    // The key is left out when there is no release, and fromJson reads it as optional.
    if (release)
        object.insert(QStringLiteral("release"), *release);
    return object;
}

ProjectWeek ProjectWeek::fromJson(JsonReader &reader)
{
    ProjectWeek week;
    week.commits = reader.requiredInt64(QStringLiteral("commits"));
    week.finishedTasks = reader.requiredStringArray(QStringLiteral("finishedTasks"));
    week.release = reader.optionalString(QStringLiteral("release"));
    week.claudeSessions = reader.requiredInt64(QStringLiteral("claudeSessions"));
    return week;
}

QDateTime WeekRecap::start(const QDateTime &now)
{
    return now.addSecs(-qint64(days) * 86'400);
}

QList<QuorvelFile::Item> WeekRecap::doneItems(const QuorvelFile &file)
{
    QList<QuorvelFile::Item> items;
    // The section order decides the order of finishedTasks, which walks this list backwards.
    for (const QList<QuorvelFile::Item> *section : {&file.done, &file.now, &file.next, &file.blocked}) {
        for (const QuorvelFile::Item &item : *section) {
            if (item.isCheckbox && item.isDone)
                items.append(item);
        }
    }
    return items;
}

QString WeekRecap::key(const QString &text)
{
    return collapsedWhiteSpace(text.toLower());
}

QStringList WeekRecap::finishedTasks(const QuorvelFile *before, const QuorvelFile *now)
{
    // Without an earlier file, every checked item would look newly finished, so nothing is
    // reported.
    if (!before || !now)
        return {};
    QSet<QString> doneBefore;
    for (const QuorvelFile::Item &item : doneItems(*before))
        doneBefore.insert(key(item.text));
    QSet<QString> taken;
    QStringList finished;
    const QList<QuorvelFile::Item> items = doneItems(*now);
    // Of items with equal keys, the one nearest the end gives the text; checked items under
    // blocked come out before those under done.
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        const QString itemKey = key(item->text);
        if (doneBefore.contains(itemKey) || taken.contains(itemKey))
            continue;
        taken.insert(itemKey);
        finished.append(item->text);
    }
    return finished;
}

std::optional<QString> WeekRecap::release(
    const QuorvelFile *before, const QuorvelFile *now, const std::optional<ProjectVersion> &tag, const QDateTime &since)
{
    // A changed version in the file wins over the tag, including a first version where the earlier
    // file had none.
    if (before && now && now->version && !now->version->isEmpty() && before->version != now->version)
        return now->version;
    if (tag) {
        const auto *gitTag = std::get_if<ProjectVersion::GitTag>(&tag->source);
        // An undated tag gives no release; one dated exactly at `since` does.
        if (gitTag && gitTag->date && *gitTag->date >= since)
            return tag->number;
    }
    return std::nullopt;
}

} // namespace quorvel
