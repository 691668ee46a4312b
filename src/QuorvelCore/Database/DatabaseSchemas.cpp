/*
 * Finds the database schemas in a folder tree and collects sentences about what could not be read
 * or parsed. One walk only sorts files into SQL groups by folder, Prisma files and model
 * snapshots; their contents are read once the walk has ended. An SQL group runs through one parser
 * into one schema, while a Prisma or snapshot file makes a schema of its own, and a source without
 * tables makes none. The schemas are sorted at the end. A set stop flag, checked between steps,
 * turns the whole result empty.
 */
#include "QuorvelCore/Database/DatabaseSchemas.h"

#include "QuorvelCore/Analysis/FolderWalk.h"
#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Database/EntityFrameworkSnapshotParser.h"
#include "QuorvelCore/Database/PrismaSchemaParser.h"
#include "QuorvelCore/Database/SQLSchemaParser.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/SystemError.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace quorvel {

namespace {

// A schema source found by the walk: its path relative to the folder as shown, and its path
// in the file system's bytes, which is how it is read.
struct DatabaseSchemasFile {
    QString relative;
    QByteArray path;
};

// The file's text by the shared read rule; a file that exists but cannot be read adds its
// sentence to `problems`.
std::optional<QString> databaseSchemasRead(const DatabaseSchemasFile &file, QStringList &problems)
{
    const Expected<QByteArray, FileReadError> bytes
        = readRegularNativeFile(file.path, ProjectScanner::maxFileSize);
    if (!bytes) {
        // Other kinds of read error drop the file without a sentence.
        if (bytes.error().kind == FileReadError::Kind::unreadable)
            problems.append(file.relative + QStringLiteral(" can\u2019t be read: ") + bytes.error().text);
        return std::nullopt;
    }
    // A zero byte near the start marks the file as binary, and it is skipped silently. The smaller
    // of the two lengths keeps the search inside a short file's bytes.
    if (std::memchr(bytes->constData(), 0, size_t(std::min(bytes->size(), ProjectScanner::binaryCheckLength))))
        return std::nullopt;
    return decodeUtf8Repairing(*bytes);
}

QString databaseSchemasMistake(const QString &file, const SQLSchemaParser::Mistake &mistake)
{
    return file + QStringLiteral(" has a mistake")
        + (mistake.line > 0 ? QStringLiteral(" on line ") + QString::number(mistake.line) : QString())
        + QStringLiteral(": ") + mistake.message + u'.';
}

bool databaseSchemasStopped(const std::atomic<bool> *stop)
{
    // Without a flag the search can't be stopped. Relaxed order is enough, since no other data is
    // read on the strength of the flag.
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace

// More tables come first, and equal counts go by name: 12 tables stand before 5.
bool DatabaseSchemas::comesBefore(const DatabaseSchema &a, const DatabaseSchema &b)
{
    if (a.tables.size() != b.tables.size())
        return a.tables.size() > b.tables.size();
    return codePointLess(a.name, b.name);
}

// Drops the problems, so a stopped search looks the same here as a folder without schemas.
QList<DatabaseSchema> DatabaseSchemas::find(const QString &folder, const std::atomic<bool> *stop)
{
    return search(folder, stop).schemas;
}

DatabaseSchemas::Found DatabaseSchemas::search(const QString &folder, const std::atomic<bool> *stop)
{
    QStringList problems;
    // SQL files by the relative path of their folder ("" for the folder itself).
    std::map<QString, std::vector<DatabaseSchemasFile>> sqlGroups;
    std::vector<DatabaseSchemasFile> prismaFiles;
    std::vector<DatabaseSchemasFile> snapshotFiles;
    int entries = 0;
    int sqlFiles = 0;

    FolderWalk::walk(QFile::encodeName(folder), [&](const FolderWalk::Entry &entry) {
        // Ends only the walk; the checks after it discard what was gathered, so a flag once set
        // must stay set.
        if (databaseSchemasStopped(stop))
            return FolderWalk::Step::stop;
        const QString name = decodeUtf8Repairing(entry.name, false);
        if (entry.kind == FolderWalk::Kind::folder) {
            return ProjectScanner::isSkippedFolderName(name) || name.startsWith(u'.') ? FolderWalk::Step::skipContents
                                                                                      : FolderWalk::Step::next;
        }
        // Folders have returned above, so only files and links count. Reaching the limit ends the
        // walk, but the files found so far are still parsed.
        if (entries == maxEntries)
            return FolderWalk::Step::stop;
        ++entries;
        // Links use up the limit but are not read, whatever their extension.
        if (entry.kind == FolderWalk::Kind::link)
            return FolderWalk::Step::next;
        const QString extension = pathExtension(name).toLower();
        DatabaseSchemasFile file {decodeUtf8Repairing(entry.relative, false), entry.path};
        if (extension == QLatin1String("sql")) {
            // SQL files past the limit are left out while the walk goes on for the other kinds.
            if (sqlFiles < maxSQLFiles) {
                ++sqlFiles;
                // "db/init.sql" goes to group "db", "init.sql" to "". The key is taken before
                // push_back moves the file away.
                const qsizetype slash = file.relative.lastIndexOf(u'/');
                sqlGroups[slash < 0 ? QString() : file.relative.left(slash)].push_back(std::move(file));
            }
        } else if (extension == QLatin1String("prisma")) {
            prismaFiles.push_back(std::move(file));
        } else if (extension == QLatin1String("cs") && name.endsWith(QLatin1String("ModelSnapshot.cs"))) {
            snapshotFiles.push_back(std::move(file));
        }
        return FolderWalk::Step::next;
    }, [&](const QByteArray &relative, int error) {
        // A folder that has gone, or was never there, is simply empty.
        if (error == ENOENT || error == ENOTDIR)
            return;
        problems.append((relative.isEmpty() ? QStringLiteral("The folder") : decodeUtf8Repairing(relative, false))
            + QStringLiteral(" can\u2019t be read: ") + systemErrorText(error));
    });

    QList<DatabaseSchema> schemas;
    for (auto &[groupFolder, files] : sqlGroups) {
        if (databaseSchemasStopped(stop))
            return {};
        // Migrations apply in the order a file manager lists them: 2_users before 10_posts.
        std::stable_sort(files.begin(), files.end(), [](const DatabaseSchemasFile &a, const DatabaseSchemasFile &b) {
            return naturalLess(a.relative, b.relative);
        });
        // One reader takes the group's files in sorted order, so its tables build up across files;
        // a new one for each group keeps folders apart.
        SQLSchemaParser reader;
        for (const DatabaseSchemasFile &file : files) {
            const std::optional<QString> text = databaseSchemasRead(file, problems);
            if (!text)
                continue;
            // The file's first mistake by its line, whether the tokens or a statement show it.
            std::optional<SQLSchemaParser::Mistake> mistake;
            for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(*text, &mistake)) {
                std::optional<SQLSchemaParser::Mistake> found = reader.apply(statement, file.relative);
                if (found && (!mistake || found->line < mistake->line))
                    mistake = std::move(found);
            }
            if (mistake)
                problems.append(databaseSchemasMistake(file.relative, *mistake));
        }
        if (reader.tables().isEmpty())
            continue;
        // Counts the files found, not those that could be read: two files in "db" give the name
        // "db" even if one was skipped.
        const QString name = files.size() == 1 ? files.front().relative
            : groupFolder.isEmpty()            ? QStringLiteral("SQL files")
                                               : groupFolder;
        schemas.append(DatabaseSchema {name, DatabaseSchema::Kind::sql, reader.tables()});
    }
    const auto readEach = [&](const std::vector<DatabaseSchemasFile> &files, DatabaseSchema::Kind kind, auto tablesOf) {
        for (const DatabaseSchemasFile &file : files) {
            // Leaves only this lambda; the check after both calls empties the result.
            if (databaseSchemasStopped(stop))
                return;
            const std::optional<QString> text = databaseSchemasRead(file, problems);
            if (!text)
                continue;
            QList<DatabaseSchema::Table> tables = tablesOf(*text, file.relative);
            if (!tables.isEmpty())
                schemas.append(DatabaseSchema {file.relative, kind, std::move(tables)});
        }
    };
    readEach(prismaFiles, DatabaseSchema::Kind::prisma, &PrismaSchemaParser::tables);
    readEach(snapshotFiles, DatabaseSchema::Kind::entityFramework, &EntityFrameworkSnapshotParser::tables);
    if (databaseSchemasStopped(stop))
        return {};
    std::stable_sort(schemas.begin(), schemas.end(), comesBefore);
    return Found {std::move(schemas), std::move(problems)};
}

} // namespace quorvel
