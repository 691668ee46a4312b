/*
 * Converts the list of trashed chats to JSON text and back, and checks whether a chat's transcript
 * is still in the Trash. Paths are held as plain absolute paths in memory and as file URLs in the
 * stored text, so encodeList and decodeList must keep the same keys and the same path conversion.
 * Decoding is all or nothing.
 */
#include "QuorvelCore/Agents/TrashedChat.h"

#include "QuorvelShared/Foundation/ReferenceDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

#include <sys/stat.h>

namespace quorvel {

namespace {

// Full encoding keeps special characters from being read as URL syntax: a "#" in a file name is
// written "%23".
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The absolute path a local file URL names, cleaned ("///a/./b" is "/a/b"); the empty text,
// which names no item, for anything else: another scheme, a host, or a path that is not
// absolute. Only such paths read the same once written back as URLs.
QString pathOfUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isLocalFile() || !url.host().isEmpty())
        return {};
    const QString path = url.toLocalFile();
    return path.startsWith(u'/') ? QDir::cleanPath(path) : QString();
}

} // namespace

bool TrashedChat::isInTrash() const
{
    if (moves.isEmpty() || moves.first().trashed.isEmpty())
        return false;
    // lstat looks at the item itself, so a symbolic link whose target is gone still counts as
    // present.
    struct stat info {};
    return ::lstat(QFile::encodeName(moves.first().trashed).constData(), &info) == 0;
}

QByteArray TrashedChat::encodeList(const QList<TrashedChat> &chats)
{
    QJsonArray list;
    for (const TrashedChat &chat : chats) {
        QJsonArray moves;
        for (const Move &move : chat.moves)
            moves.append(QJsonObject{{"original", fileUrl(move.original)}, {"trashed", fileUrl(move.trashed)}});
        list.append(QJsonObject{{"id", chat.id},
                                {"title", chat.title},
                                {"projectPath", chat.projectPath},
                                {"deletedAt", referenceSeconds(chat.deletedAt)},
                                {"moves", moves}});
    }
    return compactJsonText(list);
}

Expected<QList<TrashedChat>, QString> TrashedChat::decodeList(const QByteArray &bytes)
{
    QString error;
    const std::optional<QJsonArray> array = parseJsonArray(bytes, &error);
    if (!array)
        return unexpected(error);
    JsonReader reader;
    QList<TrashedChat> chats;
    for (JsonReader &item : reader.topLevelObjects(*array)) {
        TrashedChat chat;
        chat.id = item.requiredString("id");
        chat.title = item.requiredString("title");
        chat.projectPath = item.requiredString("projectPath");
        const double seconds = item.requiredDouble("deletedAt");
        // A URL that names no local path does not fail the list; it is stored as an empty path,
        // for which isInTrash() answers false when it is the first move's place in the Trash.
        for (JsonReader &move : item.requiredObjectArray("moves"))
            chat.moves.append(Move{pathOfUrl(move.requiredString("original")), pathOfUrl(move.requiredString("trashed"))});
        // Checked before the date is converted, so that a missing or mistyped field is reported as
        // such and not as a bad date.
        if (!reader.ok())
            break;
        const std::optional<QDateTime> deletedAt = dateFromReferenceSeconds(seconds);
        if (!deletedAt) {
            item.fail("deletedAt", QStringLiteral("expected a date"));
            break;
        }
        chat.deletedAt = *deletedAt;
        chats.append(std::move(chat));
    }
    // Both breaks above end here, and the chats already decoded are then discarded in favour of
    // the error.
    if (!reader.ok())
        return unexpected(reader.error());
    return chats;
}

} // namespace quorvel
