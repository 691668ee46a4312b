/*
 * Finds threads in another application's data folder and turns them into links. Both link builders
 * read the environment id first and give up before opening the database when it can't be had; then
 * they run one of the two SQL texts through query() and pass each thread id to threadLink(), the
 * one place where ids are checked and escaped. Nothing is kept between calls: a query opens its
 * own connection and closes it again. Failures come back as an empty optional or container.
 */
#include "QuorvelCore/Agents/T3Code.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

constexpr int maxRows = 10000;
constexpr qint64 maxEnvironmentIDBytes = 64 * 1024;

// The text is returned as stored, untrimmed; threadLink() trims it. Invalid UTF-8 is refused here
// because fromUtf8 would silently put replacement characters into the id.
std::optional<QString> environmentID(const QString &dataFolder)
{
    const Expected<QByteArray, FileReadError> bytes =
        readRegularFile(dataFolder + QStringLiteral("/environment-id"), maxEnvironmentIDBytes);
    if (!bytes || !isValidUtf8(*bytes))
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

QString databaseFile(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/statev2.sqlite");
}

// A folder path as the database keeps project roots: standardised, without a trailing "/".
QString folderKey(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Example: "a:b" becomes "a%3Ab".
QString escapedColons(const QString &id)
{
    QString result = id;
    result.replace(u':', QStringLiteral("%3A"));
    return result;
}

} // namespace

QString T3Code::name()
{
    return QStringLiteral("T3 Code");
}

QString T3Code::bundleIdentifier()
{
    return QStringLiteral("com.t3tools.t3code");
}

QString T3Code::dataFolder(const QString &home)
{
    return QDir::cleanPath(home) + QStringLiteral("/.t3/userdata");
}

// IS NOT matters: a thread without a lineage yields NULL, which IS NOT 'subagent' accepts, while
// != would give NULL and drop the row. A payload that is not valid JSON also keeps its thread. ?1
// must come from folderKey(), since the stored root is compared without its trailing slashes.
QByteArray T3Code::latestThreadQuery()
{
    return QByteArrayLiteral(
        "SELECT t.thread_id FROM orchestration_v2_projection_threads t\n"
        "JOIN projection_projects p ON p.project_id = t.project_id\n"
        "WHERE rtrim(p.workspace_root, '/') = ?1 AND p.deleted_at IS NULL\n"
        "  AND t.deleted_at IS NULL AND t.archived_at IS NULL\n"
        "  AND (NOT json_valid(t.payload_json)\n"
        "       OR json_extract(t.payload_json, '$.lineage.relationshipToParent') IS NOT 'subagent')\n"
        "ORDER BY t.updated_at DESC LIMIT 1");
}

// ?1 is a JSON array of folder keys, so one bound text carries any number of folders. The
// ascending order is part of the contract: claudeThreadLinks() lets later rows overwrite earlier
// ones, which makes the most recently updated thread win.
QByteArray T3Code::claudeThreadsQuery()
{
    return QByteArrayLiteral(
        "SELECT lower(json_extract(pt.payload_json, '$.nativeThreadRef.nativeId')), t.thread_id\n"
        "FROM orchestration_v2_projection_provider_threads pt\n"
        "JOIN orchestration_v2_projection_threads t ON t.thread_id = pt.thread_id\n"
        "JOIN projection_projects p ON p.project_id = t.project_id\n"
        "WHERE json_valid(pt.payload_json)\n"
        "  AND json_extract(pt.payload_json, '$.nativeThreadRef.driver') = 'claudeAgent'\n"
        "  AND rtrim(p.workspace_root, '/') IN (SELECT value FROM json_each(?1))\n"
        "  AND p.deleted_at IS NULL AND t.deleted_at IS NULL AND t.archived_at IS NULL\n"
        "ORDER BY t.updated_at");
}

QList<QStringList> T3Code::query(const QByteArray &sql, const QString &binding, const QString &database, int columns)
{
    // stat follows symbolic links, so a link to a regular file is accepted too.
    const QByteArray path = QFile::encodeName(database);
    struct stat info {};
    // Only a regular file: SQLite opens without O_NONBLOCK, so a FIFO named like the
    // database would wait for a writer forever.
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it has to be closed; closing
        // null does nothing.
        sqlite3_close(db);
        return {};
    }
    sqlite3_busy_timeout(db, 500);
    QList<QStringList> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK && statement) {
        const QByteArray value = binding.toUtf8();
        // Fails when the SQL has no ?1, which leaves the result empty. SQLITE_TRANSIENT makes
        // SQLite take its own copy of the text.
        if (sqlite3_bind_text(statement, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK) {
            while (rows.size() < maxRows && sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int column = 0; column < columns; ++column) {
                    // The text must be fetched before its byte count: this call may convert the
                    // value to UTF-8, and sqlite3_column_bytes then reports the converted length.
                    // The pointer lasts only until the next step, so the text is copied into a
                    // QString at once.
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                    if (!text)
                        break;
                    row.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
                }
                // A null column ended the inner loop early and left the row short, so it is
                // dropped here. Callers can therefore index all the columns they asked for.
                if (row.size() == columns)
                    rows.append(row);
            }
        }
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has an
    // unfinalized statement. Finalizing null is harmless when preparing failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::optional<QString> T3Code::latestThreadID(const QString &folder, const QString &database)
{
    const QList<QStringList> rows = query(latestThreadQuery(), folderKey(folder), database, 1);
    if (rows.isEmpty())
        return std::nullopt;
    // Safe to index: query() was asked for one column and returns only full rows.
    return rows.first().first();
}

// An empty id passes, which is why threadLink() tests for emptiness itself. Characters such as
// "/", "?" and "#" are refused, as they would change how the link divides into parts.
bool T3Code::isPlainID(const QString &id)
{
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_' || c == u':';
    });
}

std::optional<QUrl> T3Code::threadLink(const QString &environmentID, const QString &threadID)
{
    const QString environment = trimmedWithLineBreaks(environmentID);
    if (environment.isEmpty() || !isPlainID(environment) || threadID.isEmpty() || !isPlainID(threadID))
        return std::nullopt;
    const QUrl link(QStringLiteral("t3code://threads/") + escapedColons(environment) + u'/' + escapedColons(threadID),
                    QUrl::StrictMode);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

std::optional<QUrl> T3Code::latestThreadLink(const QString &folder, const QString &dataFolder)
{
    const std::optional<QString> environment = environmentID(dataFolder);
    if (!environment)
        return std::nullopt;
    const std::optional<QString> thread = latestThreadID(folder, databaseFile(dataFolder));
    if (!thread)
        return std::nullopt;
    return threadLink(*environment, *thread);
}

QHash<QString, QUrl> T3Code::claudeThreadLinks(const QStringList &folders, const QString &dataFolder)
{
    if (folders.isEmpty())
        return {};
    const std::optional<QString> environment = environmentID(dataFolder);
    if (!environment)
        return {};
    // The folders get the same normal form as in latestThreadID(), since the SQL compares them as
    // exact text.
    QJsonArray paths;
    for (const QString &folder : folders)
        paths.append(folderKey(folder));
    const QString parameter = QString::fromUtf8(QJsonDocument(paths).toJson(QJsonDocument::Compact));
    QHash<QString, QUrl> links;
    for (const QStringList &row : query(claudeThreadsQuery(), parameter, databaseFile(dataFolder), 2)) {
        // Rows whose native id is not a UUID are skipped, so the keys are session ids in the lower
        // case the query produced.
        if (!parseUuid(row[0]))
            continue;
        // A thread id that makes no link is passed over and leaves an earlier link for the same
        // session in place.
        if (const std::optional<QUrl> link = threadLink(*environment, row[1]))
            links.insert(row[0], *link);
    }
    return links;
}

} // namespace quorvel
