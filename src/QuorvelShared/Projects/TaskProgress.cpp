/*
 * Converts a task count to and from a JSON object with two integer fields; the keys must stay the
 * same in both directions. The numbers pass through unchecked, so neither their sign nor completed
 * staying within total is tested here.
 */
#include "QuorvelShared/Projects/TaskProgress.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonObject>

namespace quorvel {

QJsonObject TaskProgress::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("completed"), completed);
    object.insert(QStringLiteral("total"), total);
    return object;
}

TaskProgress TaskProgress::fromJson(JsonReader &reader)
{
    TaskProgress progress;
    progress.completed = reader.requiredInt64(QStringLiteral("completed"));
    progress.total = reader.requiredInt64(QStringLiteral("total"));
    return progress;
}

} // namespace quorvel
