/*
 * Converts an inbox idea to and from its JSON object and hashes it. Both directions spell out the
 * same four keys, so a key has to change in both. fromJson returns an idea in any case; its caller
 * has to ask the reader whether the reads succeeded.
 */
#include "QuorvelShared/Projects/InboxIdea.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonObject>

namespace quorvel {

QJsonObject InboxIdea::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("details"), details);
    object.insert(QStringLiteral("createdAt"), isoDateString(createdAt));
    return object;
}

InboxIdea InboxIdea::fromJson(JsonReader &reader)
{
    InboxIdea idea;
    idea.id = reader.requiredUuid(QStringLiteral("id"));
    idea.title = reader.requiredString(QStringLiteral("title"));
    idea.details = reader.requiredString(QStringLiteral("details"));
    idea.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    return idea;
}

size_t qHash(const InboxIdea &idea, size_t seed) noexcept
{
    // QDateTime's == compares instants, so the hash takes the instant too: equal dates in
    // different time zones hash alike.
    return qHashMulti(seed, idea.id, idea.title, idea.details, idea.createdAt.toMSecsSinceEpoch());
}

} // namespace quorvel
