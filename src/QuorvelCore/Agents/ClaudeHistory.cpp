// The Claude Code session list: folder names, the per-transcript summary and its cache.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/AgentReadPool.h"
#include "QuorvelCore/Agents/AgentText.h"
#include "QuorvelCore/Agents/TranscriptMarks.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString jsonlExtension = QStringLiteral(".jsonl");

// The bytes just before a resume offset identify what was read: a transcript that only grew
// still has them there.
constexpr qsizetype fingerprintBytes = 4096;

// Both cache lookups compare this stamp with the cached one, so a transcript is reread as soon as
// its time or its size differs.
ClaudeHistory::FileStamp stampOf(const struct stat &item)
{
    return {modificationTime(item), qint64(item.st_size)};
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Empty for a path without a slash and for one directly under the root: "/a/b" gives "/a", "/a"
// gives nothing.
QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QString() : path.left(slash);
}

QString baseName(const QString &fileName)
{
    return fileName.endsWith(jsonlExtension) ? fileName.chopped(jsonlExtension.size()) : fileName;
}

// A stable sort on the last activity, latest first; the times are compared as numbers.
void sortNewestFirst(QList<ClaudeSession> &sessions)
{
    // Time and index pairs are sorted instead of the sessions, so each time is converted once and
    // each session moves once. The index stays out of the comparison; the stable sort alone keeps
    // equal times in their incoming order.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(sessions.size()));
    for (qsizetype i = 0; i < sessions.size(); ++i)
        order.emplace_back(sessions[i].lastActivityAt.toMSecsSinceEpoch(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<ClaudeSession> sorted;
    sorted.reserve(sessions.size());
    for (const auto &[time, index] : order)
        sorted.append(std::move(sessions[index]));
    sessions = std::move(sorted);
}

QString newlinesAsSpaces(const QString &text)
{
    return oneLineTitle(text);
}

} // namespace

// ---- Summary ------------------------------------------------------------------------------

void ClaudeHistory::Summary::read(QByteArrayView bytes)
{
    RecordSplitter splitter(RecordFormat::jsonLines());
    const auto line = [this](QByteArrayView record) {
        readPaddedLine(record);
        return true;
    };
    splitter.push(bytes, line);
    splitter.finish(line);
}

void ClaudeHistory::Summary::readLine(QByteArrayView line)
{
    // The decoder may read past the end of the line, so the copy gets zero bytes behind it. The
    // view handed on still has the line's own length.
    QByteArray padded(line.size() + RecordSplitter::padding, '\0');
    std::copy(line.begin(), line.end(), padded.begin());
    readPaddedLine(QByteArrayView(padded.constData(), line.size()));
}

// One step of the fold. Lines must arrive in file order: a later title, prompt or branch replaces
// the earlier one, and the commands kept are the latest. A title line returns early, so its time
// never reaches firstDate or lastDate.
void ClaudeHistory::Summary::readPaddedLine(QByteArrayView line)
{
    // A cheap byte scan comes first, so lines that no rule can use are never decoded as JSON.
    const TranscriptMarks marks = TranscriptMarks::of(line);
    if (!marks.aiTitle && !marks.customTitle && !marks.mightBeConversation())
        return;
    // Each line is decoded at most once, whichever rules look at it.
    std::optional<std::optional<Entry>> decoded;
    // The outer optional says whether decoding has run, the inner one whether it succeeded. A line
    // that failed to decode is therefore not tried again by the next rule.
    const auto entry = [&]() -> const std::optional<Entry> & {
        if (!decoded)
            decoded = decoder().decodePadded(line);
        return *decoded;
    };

    // The mark only shows that the bytes look right. When the decoded line has no such key,
    // control falls through to the rules below.
    if (marks.aiTitle) {
        const std::optional<Entry> &e = entry();
        if (e && e->aiTitle) {
            title = graphemePrefix(*e->aiTitle, 120);
            return;
        }
    }
    if (marks.customTitle) {
        const std::optional<Entry> &e = entry();
        if (e) {
            const QString trimmed = trimmedWithLineBreaks(e->customTitle.value_or(QString()));
            // A blank title clears an earlier custom one, and session() then falls back to the
            // other titles.
            customTitle = trimmed.isEmpty() ? std::nullopt : std::optional(graphemePrefix(trimmed, 120));
            return;
        }
    }
    if (!marks.mightBeConversation())
        return;
    const std::optional<Entry> &e = entry();
    if (!e)
        return;

    // Earliest and latest are found by comparison, not by position, so lines written out of time
    // order still give the right span.
    if (const std::optional<QDateTime> date = e->date()) {
        if (!firstDate || *date < *firstDate)
            firstDate = *date;
        if (!lastDate || *date > *lastDate)
            lastDate = *date;
    }

    if (const std::optional<QString> prompt = e->prompt()) {
        ++promptCount;
        if (!firstPrompt)
            firstPrompt = *prompt;
        // The limit counts graphemes, and each prompt's line feed counts as one. With 4990
        // counted, a prompt of 30 is cut to 10 and the count becomes 5001, so later prompts add
        // nothing. The running count saves measuring promptsText again.
        if (promptsTextCount < searchTextLimit) {
            const qsizetype room = searchTextLimit - promptsTextCount;
            const QString taken = graphemePrefix(*prompt, room);
            promptsText += taken;
            promptsText += u'\n';
            promptsTextCount += graphemeCount(taken) + 1;
        }
        // A slash command still counts as a prompt and may be the first one, but it never replaces
        // the last prompt shown.
        if (!prompt->startsWith(u'/'))
            lastPrompt = *prompt;
        // Git gives "HEAD" in place of a branch name when the checkout is detached, so the last
        // real branch is kept.
        if (e->gitBranch && !e->gitBranch->isEmpty() && *e->gitBranch != QLatin1String("HEAD"))
            gitBranch = graphemePrefix(*e->gitBranch, 100);
    }

    if (e->type != QLatin1String("assistant"))
        return;
    // An absent flag counts as false. Commands of a sidechain are left out, yet its replies still
    // reach hasReplies and models below.
    if (e->isSidechain != true) {
        const std::optional<QDateTime> date = e->date();
        for (const Entry::Block &block : e->blocks()) {
            if (block.type != QLatin1String("tool_use") || block.name != QLatin1String("Bash") || !block.input
                || !block.input->command)
                continue;
            const QString command = trimmedWithLineBreaks(*block.input->command);
            if (command.isEmpty())
                continue;
            std::optional<QString> description;
            if (block.input->description)
                description = graphemePrefix(newlinesAsSpaces(*block.input->description), 200);
            // Only the latest 20 commands stay, while commandCount keeps rising, so numbers are
            // not reused. The 21st command gets number 20 and pushes out number 0, leaving 1 to
            // 20. A resumed read carries on the same numbering.
            if (commands.size() >= recentCommandLimit)
                commands.removeFirst();
            commands.append(ClaudeCommand{sessionID, commandCount, cutWithEllipsis(command, 500), description, date});
            ++commandCount;
        }
    }
    if (e->message) {
        hasReplies = true;
        // A "<synthetic>" reply proves the chat has replies but names no real model.
        if (e->message->model && *e->message->model != QLatin1String("<synthetic>"))
            models.insert(graphemePrefix(*e->message->model, 60));
    }
}

std::optional<ClaudeSession> ClaudeHistory::Summary::session(const QString &fileURL) const
{
    if (!firstDate || !lastDate)
        return std::nullopt;
    if (promptCount == 0 && !hasReplies)
        return std::nullopt;
    ClaudeSession session;
    session.id = sessionID;
    const QString shownTitle =
        customTitle ? *customTitle : title ? *title : firstPrompt ? *firstPrompt : QStringLiteral("Untitled session");
    // The cut is needed here because firstPrompt is stored at full length; the other two titles
    // were already cut when they were read.
    session.title = graphemePrefix(newlinesAsSpaces(shownTitle), 120);
    session.startedAt = *firstDate;
    session.lastActivityAt = *lastDate;
    session.promptCount = promptCount;
    if (lastPrompt)
        session.lastPrompt = graphemePrefix(newlinesAsSpaces(*lastPrompt), 200);
    session.gitBranch = gitBranch;
    session.models = QStringList(models.begin(), models.end());
    // A QSet has no fixed iteration order; sorting gives the same list for the same transcript at
    // every read.
    std::sort(session.models.begin(), session.models.end(), composedCodePointLess);
    session.recentCommands = commands;
    session.fileURL = fileURL;
    session.promptsText = promptsText;
    return session;
}

// ---- Reader -------------------------------------------------------------------------------

struct ClaudeHistory::CacheEntry {
    FileStamp stamp;
    // Empty when the read failed and also when the transcript has nothing to list. Both outcomes
    // are cached until the stamp changes.
    std::optional<ClaudeSession> session;
    // Where a read of the transcript can continue when it only grew: the summary of its
    // complete lines, the offset after them and a hash of the bytes just before it.
    bool resumable = false;
    // Leaves out a last line that had no line feed yet, because that line is read again once it is
    // complete.
    Summary summary;
    quint64 offset = 0;
    size_t fingerprint = 0;
};

struct ClaudeHistory::Pending {
    QString path;
    FileStamp stamp;
    bool regular = true;
    // The outdated cache entry, or null for a transcript not in the cache; readPending tries to
    // continue from it.
    std::shared_ptr<const CacheEntry> previous;
    // Set by readPending on every path, failures included, so callers use it after refresh()
    // without a null check.
    std::shared_ptr<const CacheEntry> result;
};

ClaudeHistory::ClaudeHistory(QString root) : m_root(QDir::cleanPath(std::move(root))) {}

ClaudeHistory::~ClaudeHistory() = default;

qint64 ClaudeHistory::readCount() const
{
    return m_reads.load();
}

QString ClaudeHistory::folderName(const QString &projectPath)
{
    QString name;
    name.reserve(projectPath.size());
    // Going by graphemes turns an emoji or a letter with a combining mark into one "-", not one
    // per code unit. "/work/a.b" gives "-work-a-b", and so does "/work/a/b": different paths can
    // share a folder.
    for (const QString &character : graphemes(projectPath)) {
        const QChar c = character.size() == 1 ? character.at(0) : QChar();
        const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        name += keep ? c : QChar(u'-');
    }
    return name;
}

QString ClaudeHistory::historyFolder(const QString &projectPath) const
{
    return m_root + u'/' + folderName(projectPath);
}

QString ClaudeHistory::transcriptPath(const QString &folder, const QString &lowerId) const
{
    return m_root + u'/' + folder + u'/' + lowerId + jsonlExtension;
}

namespace {

size_t fingerprintOf(QByteArrayView bytes)
{
    return qHashBits(bytes.data(), size_t(bytes.size()), 0x51ed270b);
}

} // namespace

// Runs on several pool threads at once without the lock. That works because each call writes only
// its own item and the atomic counter, and the previous entry is const.
void ClaudeHistory::readPending(Pending &item) const
{
    auto entry = std::make_shared<CacheEntry>();
    // The stamp was taken before the file is opened. If the transcript grows during the read, the
    // next listing finds a different stamp and reads on.
    entry->stamp = item.stamp;
    m_reads.fetch_add(1);
    Expected<StreamedFile, FileReadError> file = item.regular ? StreamedFile::open(item.path)
                                                               : unexpected(FileReadError{});
    if (!file) {
        item.result = std::move(entry);
        return;
    }

    Summary summary;
    summary.sessionID = baseName(lastComponent(item.path));
    quint64 from = 0;
    const CacheEntry *previous = item.previous.get();
    // A file shorter than the old offset cannot be the same one grown longer, so it is read from
    // the start with a fresh summary.
    if (previous && previous->resumable && file->size() >= previous->offset) {
        // With an offset of 10000 the window covers bytes 5904 to 9999; an offset under 4096 takes
        // everything before it. A different hash means the earlier content was rewritten, and the
        // old summary is dropped.
        const qsizetype window = qsizetype(std::min<quint64>(previous->offset, fingerprintBytes));
        Expected<QByteArray, FileReadError> before = file->readAt(previous->offset - quint64(window), window);
        if (before && fingerprintOf(*before) == previous->fingerprint) {
            summary = previous->summary;
            from = previous->offset;
        }
    }

    std::optional<Summary> withTrailing;
    const Expected<RecordRead, FileReadError> read = file->readRecords(
        from, RecordFormat::jsonLines(),
        [&summary](QByteArrayView line) {
            summary.readPaddedLine(line);
            return true;
        },
        [&summary, &withTrailing](QByteArrayView line) {
            // The unfinished line goes into a copy, so the session shows it while the resumable
            // summary does not. Folding it into both would count its prompt twice when the next
            // read starts at that line again.
            withTrailing = summary;
            withTrailing->readPaddedLine(line);
            return true;
        });
    if (!read) {
        item.result = std::move(entry);
        return;
    }
    entry->session = (withTrailing ? *withTrailing : summary).session(item.path);
    const qsizetype window = qsizetype(std::min<quint64>(read->consumed, fingerprintBytes));
    // If these bytes cannot be read, the session is still valid; the entry just stays
    // non-resumable and the next change causes a full read.
    if (Expected<QByteArray, FileReadError> before = file->readAt(read->consumed - quint64(window), window)) {
        entry->resumable = true;
        entry->summary = std::move(summary);
        entry->offset = read->consumed;
        entry->fingerprint = fingerprintOf(*before);
    }
    item.result = std::move(entry);
}

// Fills in every result and then stores them all. The caller must not hold m_lock, since it is
// taken here and std::mutex is not recursive.
void ClaudeHistory::refresh(QList<Pending> &pending)
{
    if (pending.isEmpty())
        return;
    if (pending.size() == 1) {
        // A single transcript is read on the calling thread, which spares the trip through the
        // pool.
        readPending(pending.first());
    } else {
        // Largest first, so one big transcript does not start last.
        QList<Pending *> order;
        for (Pending &item : pending)
            order.append(&item);
        std::stable_sort(order.begin(), order.end(), [](const Pending *a, const Pending *b) {
            return a->stamp.size.value_or(0) > b->stamp.size.value_or(0);
        });
        // Blocks until every item is done. The pointers stay valid because the pending list is not
        // resized meanwhile.
        QtConcurrent::blockingMap(&agentReadPool(), order, [this](Pending *item) { readPending(*item); });
    }
    const std::lock_guard guard(m_lock);
    for (const Pending &item : pending)
        m_cache.insert(item.path, item.result);
}

// A folder that cannot be opened gives an empty list, so a project without history simply has no
// sessions.
QList<ClaudeHistory::Listed> ClaudeHistory::listFolder(const QString &folder)
{
    QList<Listed> listed;
    const QByteArray folderName = QFile::encodeName(folder);
    DIR *directory = ::opendir(folderName.constData());
    if (!directory)
        return listed;
    while (const dirent *item = ::readdir(directory)) {
        const QByteArray rawName(item->d_name);
        const QString name = QFile::decodeName(rawName);
        // Names that do not survive the trip through text cannot be opened again by text.
        if (QFile::encodeName(name) != rawName || !name.endsWith(jsonlExtension))
            continue;
        if (!parseUuid(baseName(name)))
            continue;
        Listed entry{folder + u'/' + name, {}, true};
        struct stat info {};
        // Links are not followed, so a symbolic link is listed as not regular and never opened.
        // When the call fails, the stamp stays empty and the entry is still tried as a regular
        // file.
        if (::fstatat(::dirfd(directory), rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.stamp = stampOf(info);
            entry.regular = S_ISREG(info.st_mode);
        }
        listed.append(entry);
    }
    ::closedir(directory);
    return listed;
}

QList<ClaudeSession> ClaudeHistory::sessions(const QString &projectPath)
{
    return sessions(QStringList{projectPath});
}

QList<ClaudeSession> ClaudeHistory::sessions(const QStringList &projectPaths)
{
    // Every folder is listed first, so that the transcripts that changed in any of them are
    // read in one batch on the pool.
    QList<QList<Listed>> folders;
    for (const QString &path : projectPaths)
        folders.append(listFolder(historyFolder(path)));

    // The cache entry of every listed transcript, beside the listings.
    QList<QList<std::shared_ptr<const CacheEntry>>> found(folders.size());
    QList<Pending> pending;
    QHash<QString, qsizetype> pendingIndex;
    {
        const std::lock_guard guard(m_lock);
        for (qsizetype f = 0; f < folders.size(); ++f) {
            found[f].resize(folders[f].size());
            for (qsizetype i = 0; i < folders[f].size(); ++i) {
                const Listed &entry = folders[f][i];
                // The copied pointer keeps the entry alive after the lock is released, even if
                // another thread replaces it in the cache.
                std::shared_ptr<const CacheEntry> cached = m_cache.value(entry.path);
                if (cached && cached->stamp == entry.stamp) {
                    found[f][i] = std::move(cached);
                } else if (!pendingIndex.contains(entry.path)) {
                    pendingIndex.insert(entry.path, pending.size());
                    pending.append(Pending{entry.path, entry.stamp, entry.regular, std::move(cached), nullptr});
                }
            }
        }
    }
    refresh(pending);

    // Each folder's sessions in listing order, the folders in the order of the paths, then
    // one stable sort.
    QList<ClaudeSession> sessions;
    for (qsizetype f = 0; f < folders.size(); ++f) {
        for (qsizetype i = 0; i < folders[f].size(); ++i) {
            // An empty slot means the transcript was outdated or new, so its entry comes from the
            // batch just read.
            const std::shared_ptr<const CacheEntry> &entry =
                found[f][i] ? found[f][i] : pending[pendingIndex.value(folders[f][i].path)].result;
            if (entry->session)
                sessions.append(*entry->session);
        }
    }
    sortNewestFirst(sessions);
    return sessions;
}

// The path string itself is the cache key, so a fileURL taken from a listed session finds the
// entry that sessions() stored.
std::optional<ClaudeSession> ClaudeHistory::session(const QString &fileURL)
{
    Pending item{fileURL, {}, true, nullptr, nullptr};
    struct stat info {};
    if (::lstat(QFile::encodeName(fileURL).constData(), &info) == 0) {
        item.stamp = stampOf(info);
        item.regular = S_ISREG(info.st_mode);
    }
    {
        const std::lock_guard guard(m_lock);
        item.previous = m_cache.value(fileURL);
        if (item.previous && item.previous->stamp == item.stamp)
            return item.previous->session;
    }
    QList<Pending> pending{item};
    refresh(pending);
    return pending.first().result->session;
}

std::optional<ClaudeSession> ClaudeHistory::session(const QString &id, const QString &projectPath)
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!uuid)
        return std::nullopt;
    // Writing the parsed id out again in lower case lets an id given in capitals find its file on
    // a case-sensitive file system.
    return session(transcriptPath(folderName(projectPath), uuidText(*uuid).toLower()));
}

// Compares names only and does not touch the disk. When several paths share a folder name, the
// first in the list wins.
std::optional<QString> ClaudeHistory::projectPath(const ClaudeSession &session, const QStringList &among)
{
    const QString folder = lastComponent(parentFolder(session.fileURL));
    for (const QString &path : among) {
        if (folderName(path) == folder)
            return path;
    }
    return std::nullopt;
}

std::optional<QString> ClaudeHistory::projectPath(const QString &sessionID, const QStringList &among) const
{
    const std::optional<QUuid> uuid = parseUuid(sessionID);
    if (!uuid)
        return std::nullopt;
    const QString lowerId = uuidText(*uuid).toLower();
    for (const QString &path : among) {
        struct stat info {};
        // Only existence counts here; the transcript is neither opened nor checked for a listable
        // session.
        if (::lstat(QFile::encodeName(transcriptPath(folderName(path), lowerId)).constData(), &info) == 0)
            return path;
    }
    return std::nullopt;
}

// Unlike the cached session(), a failed read comes back as an error, separate from a readable
// transcript that has no session to list.
Expected<std::optional<ClaudeSession>, FileReadError> ClaudeHistory::summarize(const QString &fileURL)
{
    Summary summary;
    summary.sessionID = baseName(lastComponent(fileURL));
    const Expected<RecordRead, FileReadError> read =
        readRecordFile(fileURL, RecordFormat::jsonLines(), [&summary](QByteArrayView line) {
            summary.readPaddedLine(line);
            return true;
        });
    if (!read)
        return unexpected(read.error());
    return summary.session(fileURL);
}

} // namespace quorvel
