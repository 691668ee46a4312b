/*
 * Derives a folder's name from its path and converts folder records to and from JSON. Bookmarks
 * are raw bytes in memory and Base64 text in JSON. The helpers in projectrecords read and hash
 * such optional bytes for both ProjectFolder and Project, so a change to them affects both
 * records.
 */
#include "QuorvelShared/Projects/ProjectFolder.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonObject>
#include <QUrl>

namespace quorvel {

QUrl ProjectFolder::url() const
{
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}

QString ProjectFolder::directoryName(const QString &path)
{
    qsizetype end = path.size();
    // Stopping at 1 keeps the root: "///" shrinks to "/" and not to nothing. An empty path skips
    // the loop.
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const QString withoutSlash = path.left(end);
    // The root has no last component; the line below would cut it to an empty name.
    if (withoutSlash == u"/")
        return withoutSlash;
    // For "/a/app" the last slash is at 2, so the text from 3 on, "app", is returned. Without a
    // slash lastIndexOf gives -1 and the whole text is kept.
    return withoutSlash.mid(withoutSlash.lastIndexOf(u'/') + 1);
}

QJsonObject ProjectFolder::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("path"), path);
    if (bookmark)
        object.insert(QStringLiteral("bookmark"), QString::fromLatin1(bookmark->toBase64()));
    if (gitHubRepository)
        object.insert(QStringLiteral("gitHubRepository"), gitHubRepository->toJson());
    // Tests for presence, not for the value, so a stored false is written too.
    if (isInside)
        object.insert(QStringLiteral("isInside"), *isInside);
    return object;
}

ProjectFolder ProjectFolder::fromJson(JsonReader &reader)
{
    ProjectFolder folder;
    folder.id = reader.requiredUuid(QStringLiteral("id"));
    folder.name = reader.requiredString(QStringLiteral("name"));
    folder.path = reader.requiredString(QStringLiteral("path"));
    folder.bookmark = projectrecords::readBase64(reader, QStringLiteral("bookmark"));
    if (auto repository = reader.optionalObject(QStringLiteral("gitHubRepository")))
        folder.gitHubRepository = GitHubRepository::fromJson(*repository);
    folder.isInside = reader.optionalBool(QStringLiteral("isInside"));
    return folder;
}

size_t qHash(const ProjectFolder &folder, size_t seed) noexcept
{
    seed = qHashMulti(seed, folder.id, folder.name, folder.path);
    seed = projectrecords::hashOptional(folder.bookmark, seed);
    seed = folder.gitHubRepository ? qHashMulti(seed, 1, *folder.gitHubRepository) : qHashMulti(seed, 0);
    return folder.isInside ? qHashMulti(seed, 1, *folder.isInside) : qHashMulti(seed, 0);
}

namespace projectrecords {

std::optional<QByteArray> readBase64(JsonReader &reader, const QString &key)
{
    // An absent key gives nothing and leaves the reader alone; bad Base64 gives nothing as well
    // but fails the reader. Callers can tell the two apart only through the reader.
    const std::optional<QString> text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    // Characters outside Latin-1 become '?', which is no Base64 character either.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The abort option makes the result false when it meets invalid input. By default Qt skips
    // invalid characters and returns the bytes the rest decodes to.
    if (!decoded) {
        reader.fail(key, QStringLiteral("expected Base64 data"));
        return std::nullopt;
    }
    return *decoded;
}

size_t hashOptional(const std::optional<QByteArray> &bytes, size_t seed) noexcept
{
    return bytes ? qHashMulti(seed, 1, *bytes) : qHashMulti(seed, 0);
}

} // namespace projectrecords

} // namespace quorvel
