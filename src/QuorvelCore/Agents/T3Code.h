#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorvel {

// Links into T3 Code, an outside application that runs coding agents in threads grouped by
// project folder: the latest thread of a project, and the thread that ran a Claude Code
// session. Reads T3 Code's data folder (its "environment-id" file and its SQLite state
// database, opened read-only for one query at a time) and never writes it. Every failure
// gives no link. Safe on any thread; a query may wait up to 500 ms for T3 Code's write lock,
// so callers keep it off the GUI thread.
class T3Code {
public:
    T3Code() = delete;

    static QString name();
    static QString bundleIdentifier();
    // <home>/.t3/userdata
    static QString dataFolder(const QString &home);

    // The most recently updated live thread of the project whose root is this folder, leaving
    // out sub-agents' threads.
    static std::optional<QUrl> latestThreadLink(const QString &folder, const QString &dataFolder);
    // "t3code://threads/<environment>/<thread>" with ":" written "%3A"; nothing when either id
    // is empty or not plain (the environment id is trimmed first).
    static std::optional<QUrl> threadLink(const QString &environmentID, const QString &threadID);
    // Claude Code session id (lower case, as the database gives it) → link of the thread that
    // ran it, for the threads of these folders; the most recently updated thread wins.
    static QHash<QString, QUrl> claudeThreadLinks(const QStringList &folders, const QString &dataFolder);

    // The two query texts.
    static QByteArray latestThreadQuery();
    static QByteArray claudeThreadsQuery();
    // One read-only query with ?1 bound to `binding`: at most 10,000 rows of `columns` texts,
    // rows with a null column left out; no rows on any failure, and no file created.
    static QList<QStringList> query(const QByteArray &sql, const QString &binding, const QString &database,
                                    int columns);
    static std::optional<QString> latestThreadID(const QString &folder, const QString &database);
    // Only ASCII letters and digits, "-", "_" and ":" (emptiness is tested apart).
    static bool isPlainID(const QString &id);
};

} // namespace quorvel
