// Links into T3 Code read from its database and environment file. Whatever the rows hold, a
// link is only ever "t3code://threads/<environment>/<thread>" of plain ids (letters, digits,
// "-", "_", with ":" written "%3A") that reads back as the trimmed environment id and a
// thread of the database; the Claude Code sessions' links are keyed by lower-case UUIDs.
//   input: environment-id bytes \0 then up to 12 rows, each <kind> and its fields:
//   kind 0 a project: workspace root \0 <deleted>
//   kind 1 a thread: thread id \0 <project pick> <updated> <deleted, archived bits> payload \0
//   kind 2 a provider thread: <thread pick> payload \0
#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/T3Code.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

using namespace quorvel;

namespace {

const char *schema = "CREATE TABLE projection_projects (project_id TEXT PRIMARY KEY, workspace_root TEXT,"
                     " deleted_at TEXT);"
                     "CREATE TABLE orchestration_v2_projection_threads (thread_id TEXT PRIMARY KEY,"
                     " project_id TEXT, updated_at TEXT, deleted_at TEXT, archived_at TEXT, payload_json TEXT);"
                     "CREATE TABLE orchestration_v2_projection_provider_threads (thread_id TEXT PRIMARY KEY,"
                     " payload_json TEXT);";

// Runs one statement with its texts bound in order (a null QByteArray binds NULL).
void run(sqlite3 *db, const char *sql, const QList<QByteArray> &values)
{
    sqlite3_stmt *statement = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK);
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].isNull())
            sqlite3_bind_null(statement, i + 1);
        else
            sqlite3_bind_text(statement, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    }
    (void)sqlite3_step(statement); // a repeated key is refused, as T3 Code would
    sqlite3_finalize(statement);
}

// The environment and thread ids a link names, or nothing when it is not a link of that form.
std::optional<std::pair<QString, QString>> linkIds(const QUrl &link)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^t3code://threads/((?:[A-Za-z0-9_-]|%3A)+)/((?:[A-Za-z0-9_-]|%3A)+)$)"));
    const QRegularExpressionMatch match = form.match(link.toString(QUrl::FullyEncoded));
    if (!match.hasMatch() || link.scheme() != u"t3code" || link.host() != u"threads")
        return std::nullopt;
    const auto decoded = [](QString text) { return text.replace(QStringLiteral("%3A"), QStringLiteral(":")); };
    return std::pair {decoded(match.captured(1)), decoded(match.captured(2))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString folder = fuzz::emptyFolder(QStringLiteral("userdata"));

    const QByteArray environment = input.part();
    QFile file(folder + QStringLiteral("/environment-id"));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(environment) == environment.size());
    file.close();

    sqlite3 *db = nullptr;
    FUZZ_CHECK(sqlite3_open(QFile::encodeName(folder + QStringLiteral("/statev2.sqlite")).constData(), &db)
               == SQLITE_OK);
    // The file only has to outlive this run: no journal, no waits for the disk.
    FUZZ_CHECK(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr)
               == SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK);
    QStringList roots;
    QList<QByteArray> threads;
    int projects = 0;
    for (int row = 0; row < 12 && !input.atEnd(); ++row) {
        switch (input.byte() % 3) {
        case 0: {
            const QByteArray root = input.part();
            const QByteArray deleted = input.byte() % 4 == 0 ? QByteArray("2025-01-01") : QByteArray();
            run(db, "INSERT INTO projection_projects VALUES (?1, ?2, ?3)",
                {QByteArray::number(projects++), root, deleted});
            roots.append(QString::fromUtf8(root));
            break;
        }
        case 1: {
            const QByteArray id = input.part();
            const QByteArray project = QByteArray::number(input.number(std::max(projects, 1)));
            const QByteArray updated = QByteArray::number(input.byte());
            const uint8_t flags = input.byte();
            const QByteArray payload = input.part();
            run(db, "INSERT INTO orchestration_v2_projection_threads VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {id, project, updated, flags & 1 ? QByteArray("x") : QByteArray(),
                 flags & 2 ? QByteArray("x") : QByteArray(), payload});
            threads.append(id);
            break;
        }
        default: {
            const unsigned pick = input.number(256);
            const QByteArray payload = input.part();
            run(db, "INSERT INTO orchestration_v2_projection_provider_threads VALUES (?1, ?2)",
                {threads.isEmpty() ? QByteArray::number(pick) : threads[qsizetype(pick) % threads.size()], payload});
            break;
        }
        }
    }
    sqlite3_close(db);

    const QString environmentID = trimmedWithLineBreaks(QString::fromUtf8(environment));
    QSet<QString> threadIDs;
    for (const QByteArray &id : threads)
        threadIDs.insert(QString::fromUtf8(id));
    const auto checkLink = [&](const QUrl &link) {
        const auto ids = linkIds(link);
        FUZZ_CHECK(ids && ids->first == environmentID && threadIDs.contains(ids->second));
    };

    for (const QString &root : roots) {
        if (const std::optional<QUrl> link = T3Code::latestThreadLink(root, folder))
            checkLink(*link);
    }
    const QHash<QString, QUrl> links = T3Code::claudeThreadLinks(roots, folder);
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const std::optional<QUuid> uuid = parseUuid(it.key());
        FUZZ_CHECK(uuid && uuidText(*uuid).toLower() == it.key());
        checkLink(*it);
    }
    return 0;
}
