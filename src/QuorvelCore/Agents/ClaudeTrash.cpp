// Running Claude Code sessions, and moving a chat to the Trash and back.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Files/Trash.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

// Running-session records larger than this are not Claude Code's.
constexpr qint64 maxRunningSessionBytes = 99'999;

// Looks at the entry itself, so a symbolic link whose target is gone still counts as existing. An
// empty path never does.
bool trashEntryExists(const QString &path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Cuts the last component off as text: "/home/u/.claude/projects" gives "/home/u/.claude", while
// "/projects", with its only slash at 0, gives "/".
QString claudeFolder(const QString &root)
{
    const qsizetype slash = root.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : root.left(slash);
}

} // namespace

QString ClaudeHistory::DeleteError::message() const
{
    switch (kind) {
    case Kind::running:
        return QStringLiteral("This chat is still running. Quit Claude in its terminal first.");
    case Kind::notFound:
        return QStringLiteral("This chat isn\u2019t in Claude Code\u2019s history anymore.");
    case Kind::trashFailed:
        return detail;
    }
    return {};
}

QString ClaudeHistory::PutBackError::message() const
{
    switch (kind) {
    case Kind::notInTrash:
        return QStringLiteral("This chat isn\u2019t in the Trash anymore. The Trash may have been emptied.");
    case Kind::alreadyThere:
        return QStringLiteral("A chat with the same ID is already in Claude Code\u2019s history.");
    case Kind::outsideHistory:
        return QStringLiteral("This chat can\u2019t be put back: it doesn\u2019t belong in Claude Code\u2019s history.");
    case Kind::moveFailed:
        return detail;
    }
    return {};
}

// The order is a contract: the transcript comes first, then the session's folder beside it, then
// its file history. Both moveSessionToTrash and putBack take the first place for the transcript.
// An id that is no UUID gives no places, so its text never becomes part of a path.
QStringList ClaudeHistory::sessionPlaces(const QString &id, const QString &projectPath) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!uuid)
        return {};
    const QString lowerId = uuidText(*uuid).toLower();
    const QString folder = historyFolder(projectPath);
    return {folder + u'/' + lowerId + QStringLiteral(".jsonl"), folder + u'/' + lowerId,
            claudeFolder(m_root) + QStringLiteral("/file-history/") + lowerId};
}

// Keeps the order of sessionPlaces, so the transcript is first whenever it exists.
QStringList ClaudeHistory::files(const QString &sessionID, const QString &projectPath) const
{
    QStringList existing;
    for (const QString &place : sessionPlaces(sessionID, projectPath)) {
        if (trashEntryExists(place))
            existing.append(place);
    }
    return existing;
}

QString ClaudeHistory::runningSessionsFolder() const
{
    return claudeFolder(m_root) + QStringLiteral("/sessions");
}

QSet<QString> ClaudeHistory::runningSessionIDs(const std::function<bool(qint32)> &isAlive) const
{
    QSet<QString> running;
    const QString folder = runningSessionsFolder();
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return running;
    QStringList names;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        // A name that does not survive decoding and encoding again would lead to a different path
        // than the entry's own, so it is passed over. The size test drops a file called just
        // ".json".
        if (QFile::encodeName(name) == raw && name.size() > 5 && name.endsWith(QLatin1String(".json")))
            names.append(name);
    }
    ::closedir(directory);
    for (const QString &name : names) {
        // Read under the bounded rule: a huge file or a FIFO named like a record is skipped
        // without being read whole or waited for.
        const Expected<QByteArray, FileReadError> bytes = readRegularFile(folder + u'/' + name, maxRunningSessionBytes);
        if (!bytes)
            continue;
        const std::optional<RunningSession> record = decoder().decodeRunningSession(*bytes);
        if (!record || !record->pid || !record->sessionId)
            continue;
        const std::optional<QUuid> uuid = parseUuid(*record->sessionId);
        // A record can outlive its process, so it counts only while its pid is alive. The id is
        // stored in lower case, the form moveSessionToTrash looks up.
        if (uuid && isAlive(*record->pid))
            running.insert(uuidText(*uuid).toLower());
    }
    return running;
}

bool ClaudeHistory::processIsAlive(qint32 pid)
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled. Zero and
    // negative pids are ruled out first because kill takes them as process groups.
    return pid > 0 && ::kill(pid, 0) == 0;
}

Expected<QString, QString> ClaudeHistory::trashItem(const QString &path)
{
    return Trash::moveToTrash(path);
}

Expected<QList<TrashedChat::Move>, ClaudeHistory::DeleteError> ClaudeHistory::moveSessionToTrash(
    const QString &id, const QString &projectPath, const QSet<QString> &running, const TrashFunction &trash)
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!uuid)
        return unexpected(DeleteError{DeleteError::Kind::notFound, {}});
    if (running.contains(uuidText(*uuid).toLower()))
        return unexpected(DeleteError{DeleteError::Kind::running, {}});
    const QStringList existing = files(id, projectPath);
    // With the transcript gone, the first existing place is a folder without this ending, so
    // leftovers alone are reported as not found and stay where they are.
    if (existing.isEmpty() || !existing.first().endsWith(QLatin1String(".jsonl")))
        return unexpected(DeleteError{DeleteError::Kind::notFound, {}});

    // The transcript goes first: if this move fails, nothing has been moved and the chat is still
    // whole.
    const Expected<QString, QString> transcript = trash(existing.first());
    if (!transcript)
        return unexpected(DeleteError{DeleteError::Kind::trashFailed, transcript.error()});
    QList<TrashedChat::Move> moves{{existing.first(), *transcript}};
    {
        // Taken only after the move, so the lock is not held during file work; it covers just the
        // removal of the moved transcript's cache entry.
        const std::lock_guard guard(m_lock);
        m_cache.remove(existing.first());
    }
    // A failure here does not undo the deletion. Only places that really moved are recorded, so
    // putBack has no entry for one that stayed.
    for (const QString &place : existing.mid(1)) {
        if (const Expected<QString, QString> moved = trash(place))
            moves.append({place, *moved});
    }
    return moves;
}

Expected<void, ClaudeHistory::PutBackError> ClaudeHistory::putBack(const TrashedChat &chat,
                                                                   const MoveFunction &move) const
{
    if (chat.moves.isEmpty() || !chat.isInTrash())
        return unexpected(PutBackError{PutBackError::Kind::notInTrash, {}});
    QStringList places = sessionPlaces(chat.id, chat.projectPath);
    // Both sides of the comparisons below are cleaned, so a doubled slash or a dot component does
    // not make equal paths differ.
    for (QString &place : places)
        place = QDir::cleanPath(place);
    const TrashedChat::Move &transcript = chat.moves.first();
    if (places.isEmpty() || QDir::cleanPath(transcript.original) != places.first())
        return unexpected(PutBackError{PutBackError::Kind::outsideHistory, {}});
    // All moves are checked before the first one is carried out, so one entry with a foreign
    // origin, or one lying outside the Trash, stops the whole put-back with nothing changed.
    for (const TrashedChat::Move &item : chat.moves) {
        if (!places.contains(QDir::cleanPath(item.original)) || !Trash::isInTrash(item.trashed))
            return unexpected(PutBackError{PutBackError::Kind::outsideHistory, {}});
    }
    // Tested before the folder is made, so a refusal leaves no empty folder behind.
    if (trashEntryExists(transcript.original))
        return unexpected(PutBackError{PutBackError::Kind::alreadyThere, {}});
    // The project's history folder may have been removed since; mkpath also succeeds when it is
    // still there.
    const QString folder = QFileInfo(places.first()).path();
    if (!QDir().mkpath(folder))
        return unexpected(PutBackError{PutBackError::Kind::moveFailed,
                                       QStringLiteral("The folder \u201C%1\u201D could not be made.").arg(folder)});
    if (const Expected<void, QString> moved = move(transcript.trashed, places.first()); !moved)
        return unexpected(PutBackError{PutBackError::Kind::moveFailed, moved.error()});
    // With the transcript back, the chat counts as restored. The other items are moved where
    // possible: one gone from the Trash, or whose place is taken, is skipped, and a failed move is
    // not reported.
    for (const TrashedChat::Move &item : chat.moves.mid(1)) {
        if (trashEntryExists(item.trashed) && !trashEntryExists(item.original))
            (void)move(item.trashed, QDir::cleanPath(item.original));
    }
    return {};
}

Expected<void, QString> ClaudeHistory::moveBack(const QString &from, const QString &to)
{
    return Trash::restore(from, to);
}

} // namespace quorvel
