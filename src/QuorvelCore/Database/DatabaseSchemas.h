#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace quorvel {

// Finds the schema sources of one project folder and reads them: SQL files (".sql") read
// together folder by folder, so that migrations that create and later alter a table give one
// schema; every Prisma schema (".prisma") and every Entity Framework model snapshot (a name
// ending in "ModelSnapshot.cs") a schema of its own. Sources without a table are dropped, the
// rest come largest first. Walks the folder once (never into hidden or skipped folders, never
// through a link), looks at no more than maxEntries entries and takes no more than
// maxSQLFiles SQL files, and reads each file by the shared read rule while holding one file's
// text at a time. Blocks on the file system; any thread; changes nothing.
class DatabaseSchemas {
public:
    static constexpr int maxEntries = 15'000;
    static constexpr int maxSQLFiles = 500;

    DatabaseSchemas() = delete;

    // The schemas of a folder, with a sentence for each file or folder the user should look
    // at: one that cannot be read (with the system's reason), or an SQL file with a mistake
    // (with its line) that was read around.
    struct Found {
        QList<DatabaseSchema> schemas;
        QStringList problems;

        Found() = default;
        // The schemas alone, as a search without problems finds them.
        Found(QList<DatabaseSchema> schemas, QStringList problems = {})
            : schemas(std::move(schemas))
            , problems(std::move(problems))
        {
        }
        friend bool operator==(const Found &, const Found &) = default;
    };

    // The folder's schemas; empty when it cannot be listed or holds none. Ends early, with
    // what it has, once `stop` is set.
    static QList<DatabaseSchema> find(const QString &folder, const std::atomic<bool> *stop = nullptr);
    // The same with the problems met on the way. A missing folder or file is no problem, nor
    // is a file the read rule refuses for what it is (a link, a FIFO, too large, not text).
    static Found search(const QString &folder, const std::atomic<bool> *stop = nullptr);

    // The order of the result: more tables first, then the name in code-point order.
    static bool comesBefore(const DatabaseSchema &a, const DatabaseSchema &b);
};

} // namespace quorvel
