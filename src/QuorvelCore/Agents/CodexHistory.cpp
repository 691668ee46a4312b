// Codex rollout files: finding, reading and decompressing them, the per-file cache, the
// thread-name index and the queries over them.

#include "QuorvelCore/Agents/CodexHistory.h"

#include "QuorvelCore/Agents/AgentReadPool.h"
#include "QuorvelCore/Agents/AgentText.h"
#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <zstd.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

using namespace jsonline;

bool isRolloutName(const QString &name)
{
    return name.startsWith(QLatin1String("rollout-"))
           && (name.endsWith(QLatin1String(".jsonl")) || name.endsWith(QLatin1String(".jsonl.zst")));
}

// zstd's streaming decoder with the output cap: output comes in pieces of the library's
// recommended size, handed to a sink as it is produced.
class ZstdStream {
public:
    using Sink = std::function<bool(QByteArrayView)>;

    // If the decoder cannot be created or initialised, m_stream is null, and feed() and finish()
    // then report failure.
    ZstdStream() : m_stream(ZSTD_createDStream()), m_output(ZSTD_DStreamOutSize(), '\0')
    {
        if (m_stream && ZSTD_isError(ZSTD_initDStream(m_stream))) {
            ZSTD_freeDStream(m_stream);
            m_stream = nullptr;
        }
    }
    ~ZstdStream()
    {
        if (m_stream)
            ZSTD_freeDStream(m_stream);
    }
    // The object owns a raw decoder handle, and a copy would free it a second time.
    ZstdStream(const ZstdStream &) = delete;
    ZstdStream &operator=(const ZstdStream &) = delete;

    // False on a decoding error, past the cap, or when the sink stops.
    bool feed(QByteArrayView input, const Sink &sink)
    {
        if (!m_stream)
            return false;
        ZSTD_inBuffer in{input.data(), size_t(input.size()), 0};
        // One step fills at most one output buffer, so a small input may need many steps; the
        // decoder moves in.pos forward as it consumes.
        while (in.pos < in.size) {
            if (!step(in, sink))
                return false;
        }
        return true;
    }

    // Drains what the decoder still holds once the input has ended.
    bool finish(const Sink &sink)
    {
        if (!m_stream)
            return false;
        ZSTD_inBuffer in{nullptr, 0, 0};
        for (;;) {
            // With no input left, a step that adds nothing to the total means the decoder has been
            // emptied.
            const qint64 before = m_produced;
            if (!step(in, sink))
                return false;
            if (m_produced == before)
                return true;
        }
    }

private:
    bool step(ZSTD_inBuffer &in, const Sink &sink)
    {
        ZSTD_outBuffer out{m_output.data(), size_t(m_output.size()), 0};
        if (ZSTD_isError(ZSTD_decompressStream(m_stream, &out, &in)))
            return false;
        m_produced += qint64(out.pos);
        // Checked before the piece is handed over, so the sink does not receive bytes beyond the
        // cap.
        if (m_produced > CodexHistory::maxDecompressedBytes)
            return false;
        // A step may consume input without producing output; the sink is then not called, and the
        // step counts as a success.
        return out.pos == 0 || sink(QByteArrayView(m_output.constData(), qsizetype(out.pos)));
    }

    ZSTD_DStream *m_stream;
    QByteArray m_output;
    // Runs on over the feeds and the final drain, so the cap applies to the whole stream and not
    // to one chunk.
    qint64 m_produced = 0;
};

} // namespace

struct CodexHistory::Found {
    QString path;
    // Date and size are what readAll() compares with the cache to tell whether a file has changed.
    std::optional<QDateTime> modified;
    std::optional<qint64> size;
};

// What is remembered of one file. An unreadable file gets an entry too, with neither folder nor
// session, so it is not read again until its date or size changes.
struct CodexHistory::CacheEntry {
    std::optional<QDateTime> modified;
    std::optional<qint64> size;
    std::optional<QString> cwd;
    std::optional<ClaudeSession> session;
};

CodexHistory::CodexHistory(QString root) : m_root(QDir::cleanPath(std::move(root))) {}

CodexHistory::~CodexHistory() = default;

Expected<QByteArray, CodexHistory::DecompressionError> CodexHistory::decompress(QByteArrayView bytes)
{
    QByteArray result;
    ZstdStream stream;
    const auto collect = [&result](QByteArrayView piece) {
        result.append(piece);
        return true;
    };
    // The drain runs just when all input was accepted. On failure the bytes gathered so far are
    // dropped with the local result.
    if (!stream.feed(bytes, collect) || !stream.finish(collect))
        return unexpected(DecompressionError{});
    return result;
}

Expected<CodexHistory::Chat, CodexHistory::ReadError> CodexHistory::read(const QString &fileURL, bool keepsEntries)
{
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(fileURL);
    if (!file)
        return unexpected(ReadError{ReadError::Kind::file, file.error()});
    Chat chat(keepsEntries);
    const auto line = [&chat](QByteArrayView record) {
        // The result is ignored on purpose of the loop: a line that does not parse is passed over
        // and the reading goes on.
        chat.addPadded(record);
        return true;
    };
    if (!fileURL.endsWith(QLatin1String(".zst"))) {
        const Expected<RecordRead, FileReadError> read = file->readRecords(0, RecordFormat::jsonLines(), line, line);
        if (!read)
            return unexpected(ReadError{ReadError::Kind::file, read.error()});
        return chat;
    }

    // Decompressed lines are folded as they come; nothing folded survives a failure.
    RecordSplitter splitter(RecordFormat::jsonLines());
    ZstdStream stream;
    // Decompressed pieces end anywhere, also in the middle of a line, so the splitter joins them
    // into records before they are folded.
    const auto lines = [&](QByteArrayView piece) { return splitter.push(piece, line); };
    // Keeps a failure of the decoder apart from one of the file: the callback stops the reading by
    // returning false, and this flag then selects the decompression error.
    bool decoded = true;
    const Expected<quint64, FileReadError> read = file->readChunks(0, [&](QByteArrayView chunk) {
        decoded = stream.feed(chunk, lines);
        return decoded;
    });
    if (!read)
        return unexpected(ReadError{ReadError::Kind::file, read.error()});
    // The decoder must be drained before the splitter is finished, or the last bytes would miss
    // the final line.
    if (!decoded || !stream.finish(lines))
        return unexpected(ReadError{ReadError::Kind::decompression, {}});
    splitter.finish(line);
    return chat;
}

QList<CodexHistory::Found> CodexHistory::findChatFiles() const
{
    // Depth first, each folder's entries in the order the file system gives them, with a
    // stack of our own (the tree's depth is the disk's, not ours to bound by recursion).
    struct Folder {
        QString path;
        QList<QByteArray> names;
        // Where to resume in this folder after one of its subfolders has been walked.
        qsizetype next = 0;
    };
    // Reads all names at once and closes the folder, so a deep tree does not hold one open handle
    // per level. A folder that cannot be opened yields no names and is treated as empty.
    const auto list = [](const QString &path) {
        Folder folder{path, {}, 0};
        if (DIR *directory = ::opendir(QFile::encodeName(path).constData())) {
            while (const dirent *entry = ::readdir(directory)) {
                // Hidden entries (and "." and "..") are skipped.
                if (entry->d_name[0] != '.')
                    folder.names.append(QByteArray(entry->d_name));
            }
            ::closedir(directory);
        }
        return folder;
    };
    QList<Found> found;
    std::vector<Folder> stack;
    stack.push_back(list(m_root + QStringLiteral("/sessions")));
    while (!stack.empty()) {
        // A reference into the vector, which the push_back below may move. It must not be used
        // after that push; the child's path is built beforehand for this reason.
        Folder &folder = stack.back();
        if (folder.next >= folder.names.size()) {
            stack.pop_back();
            continue;
        }
        const QByteArray raw = folder.names[folder.next++];
        const QString name = QFile::decodeName(raw);
        // A name that does not survive the round trip through QString could not be opened again by
        // its path, so it is skipped.
        if (QFile::encodeName(name) != raw)
            continue;
        const QString path = folder.path + u'/' + name;
        struct stat info {};
        // lstat does not follow symbolic links, so a link is neither entered nor listed, and a
        // link back to a parent cannot make the walk endless.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            stack.push_back(list(path));
        } else if (S_ISREG(info.st_mode) && isRolloutName(name)) {
            found.append(Found{path, modificationTime(info), qint64(info.st_size)});
        }
    }
    return found;
}

QStringList CodexHistory::chatFiles() const
{
    QStringList paths;
    for (const Found &file : findChatFiles())
        paths.append(file.path);
    return paths;
}

// Maps lower-case ids to display names. A later line for the same id replaces the earlier name,
// but a blank name is ignored and leaves it standing. If the index cannot be read, the result
// holds whatever was gathered, possibly nothing.
QHash<QString, QString> CodexHistory::threadNames() const
{
    QHash<QString, QString> names;
    const auto line = [&names](QByteArrayView record) {
        parse(record, Padding::present, [&names](const Element &root) {
            const std::optional<Object> object = asObject(root);
            if (!object)
                return false;
            const std::optional<QString> id = memberString(*object, "id");
            const std::optional<QUuid> uuid = id ? parseUuid(*id) : std::nullopt;
            const std::optional<QString> name = memberString(*object, "thread_name");
            if (!uuid || !name)
                return false;
            const QString trimmed = trimmedWithLineBreaks(*name);
            if (trimmed.isEmpty())
                return false;
            names.insert(uuidText(*uuid).toLower(), graphemePrefix(oneLineTitle(trimmed), 120));
            return true;
        });
        // Returned whatever the parse gave, so one bad line does not end the reading of the index.
        return true;
    };
    (void)readRecordFile(m_root + QStringLiteral("/session_index.jsonl"), RecordFormat::jsonLines(), line);
    return names;
}

QList<CodexHistory::Pair> CodexHistory::readAll()
{
    const QList<Found> files = findChatFiles();
    // Slot i belongs to files[i], whether it is filled from the cache or by a worker, so the
    // result keeps the walk order.
    QList<std::shared_ptr<const CacheEntry>> entries(files.size());
    QList<qsizetype> stale;
    {
        // Held just for pruning and lookup. The block ends before the files are read, since the
        // workers take the same lock to store their entries and would otherwise wait forever.
        const std::lock_guard guard(m_lock);
        QSet<QString> present;
        for (const Found &file : files)
            present.insert(file.path);
        // Entries of files that the walk no longer found are dropped, so the cache does not grow
        // with deleted chats.
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = present.contains(it.key()) ? std::next(it) : m_cache.erase(it);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const std::shared_ptr<const CacheEntry> cached = m_cache.value(files[i].path);
            // Both values must agree; a changed date or a changed size is enough to read the file
            // again.
            if (cached && cached->modified == files[i].modified && cached->size == files[i].size)
                entries[i] = cached;
            else
                stale.append(i);
        }
    }
    // Largest first, so one big rollout does not start last.
    std::stable_sort(stale.begin(), stale.end(), [&files](qsizetype a, qsizetype b) {
        return files[a].size.value_or(0) > files[b].size.value_or(0);
    });
    // Each index occurs once in `stale`, so no two workers write the same slot of `entries`. The
    // call returns when all of them are done, which lets the lambda refer to local variables.
    QtConcurrent::blockingMap(&agentReadPool(), stale, [&](qsizetype i) {
        auto entry = std::make_shared<CacheEntry>();
        entry->modified = files[i].modified;
        entry->size = files[i].size;
        m_reads.fetch_add(1);
        // Entries are not kept, because the list of sessions needs just the summary and not the
        // text of each chat.
        const Expected<Chat, ReadError> chat = read(files[i].path, false);
        if (chat) {
            entry->cwd = chat->cwd;
            entry->session = chat->session(files[i].path);
        }
        entries[i] = entry;
        // Taken after the parsing, so files are read side by side and the workers wait for each
        // other just to store.
        const std::lock_guard guard(m_lock);
        m_cache.insert(files[i].path, entry);
    });
    QList<Pair> pairs;
    pairs.reserve(entries.size());
    // One pair per file, including those without a session; callers test for that themselves.
    for (const std::shared_ptr<const CacheEntry> &entry : entries)
        pairs.append(Pair{entry->cwd, entry->session});
    return pairs;
}

// The spellings under which a chat may have recorded the folder: as given, with links resolved,
// and cleaned. "/work/x/../app/" also yields "/work/app". An empty path ends as an empty set, as
// the removal at the end takes it out again.
QSet<QString> CodexHistory::pathVariants(const QString &path)
{
    QSet<QString> variants{path};
    // A path that does not exist resolves to itself (never to the empty text, which would
    // match a chat without a working folder).
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        variants.insert(resolved);
    if (!path.isEmpty())
        variants.insert(QDir::cleanPath(path));
    variants.remove(QString());
    return variants;
}

QList<ClaudeSession> CodexHistory::sessions(const QStringList &projectPaths)
{
    QSet<QString> variants;
    for (const QString &path : projectPaths)
        variants += pathVariants(path);
    const QHash<QString, QString> names = threadNames();
    const QList<Pair> pairs = readAll();

    QList<ClaudeSession> kept;
    QHash<QString, qsizetype> indexOfId;
    for (const Pair &pair : pairs) {
        // With no project paths nothing matches, rather than everything.
        if (!pair.cwd || variants.isEmpty() || !variants.contains(*pair.cwd) || !pair.session)
            continue;
        // A copy, so the new title does not reach the session held in the cache.
        ClaudeSession session = *pair.session;
        if (const auto name = names.constFind(session.id); name != names.constEnd())
            session.title = *name;
        const auto known = indexOfId.constFind(session.id);
        // Several rollouts may carry the same id. The one with the latest activity replaces the
        // kept one in its slot, so the stored index stays valid; on a tie the first stays.
        if (known == indexOfId.constEnd()) {
            indexOfId.insert(session.id, kept.size());
            kept.append(std::move(session));
        } else if (session.lastActivityAt > kept[*known].lastActivityAt) {
            kept[*known] = std::move(session);
        }
    }
    // Newest first. Sorting comes last because replacing a session above can change its date.
    std::stable_sort(kept.begin(), kept.end(), [](const ClaudeSession &a, const ClaudeSession &b) {
        return a.lastActivityAt > b.lastActivityAt;
    });
    return kept;
}

std::optional<QString> CodexHistory::projectPath(const QString &sessionID, const QStringList &among)
{
    const std::optional<QUuid> uuid = parseUuid(sessionID);
    if (!uuid)
        return std::nullopt;
    const QString id = uuidText(*uuid).toLower();
    for (const Pair &pair : readAll()) {
        // The first rollout with this id decides alone. If it has no folder, or one outside
        // `among`, the answer is nothing, even if a later rollout would match.
        if (!pair.session || pair.session->id != id)
            continue;
        if (!pair.cwd)
            return std::nullopt;
        for (const QString &path : among) {
            if (pathVariants(path).contains(*pair.cwd))
                return path;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QHash<QString, QString> CodexHistory::projectPaths(const QStringList &sessionIDs, const QStringList &among)
{
    QHash<QString, QString> paths;
    // The lower-case form of each id that can be one, and the ids given under it.
    QHash<QString, QStringList> wanted;
    for (const QString &sessionID : sessionIDs) {
        // Ids that differ just in spelling share one key, and each is answered under the spelling
        // the caller gave. Texts that are not ids are left out of the result.
        if (const std::optional<QUuid> uuid = parseUuid(sessionID))
            wanted[uuidText(*uuid).toLower()].append(sessionID);
    }
    // Leaves before any path is resolved or any rollout is read.
    if (wanted.isEmpty())
        return paths;
    // Resolved once per path up front, as each resolution asks the file system and would otherwise
    // be repeated for each pair.
    QList<QSet<QString>> variants;
    variants.reserve(among.size());
    for (const QString &path : among)
        variants.append(pathVariants(path));
    // As in the single call, the first rollout of an id in walk order decides.
    QSet<QString> decided;
    for (const Pair &pair : readAll()) {
        if (!pair.session || decided.contains(pair.session->id))
            continue;
        const auto ids = wanted.constFind(pair.session->id);
        if (ids == wanted.constEnd())
            continue;
        // Marked before the folder is checked, so a first rollout without a folder settles the id
        // as having no project.
        decided.insert(pair.session->id);
        if (!pair.cwd)
            continue;
        for (qsizetype i = 0; i < among.size(); ++i) {
            if (variants[i].contains(*pair.cwd)) {
                for (const QString &sessionID : *ids)
                    paths.insert(sessionID, among[i]);
                // Earlier paths in `among` take precedence when several match the same folder.
                break;
            }
        }
    }
    return paths;
}

Expected<QList<ClaudeMessage>, CodexHistory::ReadError> CodexHistory::conversation(const ClaudeSession &session,
                                                                                   qint64 limit)
{
    // Relies on the default for keepsEntries; without entries messages() would return an empty
    // list. The whole file is read each time, past the cache, and the limit applies just to the
    // messages built afterwards.
    const Expected<Chat, ReadError> chat = read(session.fileURL);
    if (!chat)
        return unexpected(chat.error());
    return chat->messages(limit);
}

} // namespace quorvel
