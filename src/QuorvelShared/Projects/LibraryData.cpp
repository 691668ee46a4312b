/*
 * Turns the whole library into bytes and back. encode passes the result of toJson to jsonText;
 * decode parses the bytes into an object, wraps it in a JsonReader and runs fromJson on it.
 * Projects and inbox ideas convert themselves, and both lists keep their order.
 */
#include "QuorvelShared/Projects/LibraryData.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quorvel {

QJsonObject LibraryData::toJson() const
{
    QJsonArray projectArray;
    for (const Project &project : projects)
        projectArray.append(project.toJson());
    QJsonArray inboxArray;
    for (const InboxIdea &idea : inbox)
        inboxArray.append(idea.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("inbox"), inboxArray);
    object.insert(QStringLiteral("projects"), projectArray);
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    return object;
}

LibraryData LibraryData::fromJson(JsonReader &reader)
{
    LibraryData data;
    for (JsonReader &idea : reader.requiredObjectArray(QStringLiteral("inbox")))
        data.inbox.append(InboxIdea::fromJson(idea));
    for (JsonReader &project : reader.requiredObjectArray(QStringLiteral("projects")))
        data.projects.append(Project::fromJson(project));
    data.schemaVersion = reader.requiredInt64(QStringLiteral("schemaVersion"));
    return data;
}

QByteArray LibraryData::encode(const LibraryData &data)
{
    return jsonText(data.toJson());
}

Expected<LibraryData, QString> LibraryData::decode(const QByteArray &bytes)
{
    QString error;
    const std::optional<QJsonObject> object = parseJsonObject(bytes, &error);
    if (!object)
        return unexpected(error);
    JsonReader reader(*object);
    // fromJson fills and returns the data even if a read failed, so the result must not leave this
    // function before reader.ok() has been checked.
    LibraryData data = fromJson(reader);
    if (!reader.ok())
        return unexpected(reader.error());
    return data;
}

} // namespace quorvel
