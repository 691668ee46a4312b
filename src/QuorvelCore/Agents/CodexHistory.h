#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// The reader of Codex CLI's rollout files under ~/.codex: which Codex chats ran in a
// project's folders, in which folder a chat ran, and what was said in one. Rollouts are
// JSON Lines, plain (rollout-*.jsonl) or zstd-compressed (rollout-*.jsonl.zst), found at any
// depth below "sessions"; "session_index.jsonl" names threads. It never writes, moves or
// deletes anything under its root.
//
// One object is shared by every caller for the life of the application and may be called
// from any thread at the same time. Its lock guards only the per-file cache and is never held
// while a file is read; files that changed are read several at once on a bounded pool.
class CodexHistory {
public:
    // One rollout folded record by record into a compact chat.
    class Chat {
    public:
        struct Entry {
            enum class Kind { user, reply };
            Kind kind = Kind::user;
            QString text;
            std::optional<QDateTime> date;
            // A user entry from an "item_completed" event (else from "user_message").
            bool fromItem = false;
            // A reply: an agent message (text) or one tool call (one tool, at most one command).
            QStringList tools;
            QStringList commands;
            friend bool operator==(const Entry &, const Entry &) = default;
        };
        struct Prompt {
            QString text;
            std::optional<QDateTime> date;
            friend bool operator==(const Prompt &, const Prompt &) = default;
        };

        // A chat read for its session only keeps no entries, just what the session needs.
        explicit Chat(bool keepsEntries = true);

        // From the last "session_meta" record.
        std::optional<QString> sessionID;
        std::optional<QString> cwd;
        std::optional<QString> threadSource;
        std::optional<QDateTime> startTime;
        // From the last "turn_context" record that named one.
        std::optional<QString> model;
        // The latest time stamp of any record.
        std::optional<QDateTime> lastDate;

        // Folds one record: one line of JSON. False (and nothing folded) when it is not a
        // JSON object.
        bool add(QByteArrayView record);
        // The same for a line followed by RecordSplitter::padding readable bytes.
        bool addPadded(QByteArrayView record);

        // The prompts, agent messages and tool calls in file order (empty for a chat that
        // keeps no entries).
        const QList<Entry> &entries() const { return m_entries; }
        // Whether any prompt came from an "item_completed" event: then only those count.
        bool usesItems() const;
        // The prompts that count, in order (from the entries).
        QList<Prompt> prompts() const;
        // The chat as a listed session; nothing for a sub-agent thread, an id that is not a
        // UUID, or a chat without replies and prompts. Asks the file for its modification
        // time.
        std::optional<ClaudeSession> session(const QString &fileURL) const;
        // The first `limit` messages.
        QList<ClaudeMessage> messages(qint64 limit) const;

    private:
        struct Record;
        // What the session needs of one kind of prompt (item_completed or user_message).
        struct PromptFold {
            qint64 entries = 0;
            qint64 texts = 0;
            std::optional<QString> firstText;
            std::optional<QString> firstPlainText;
            std::optional<QString> lastPlainText;
            QString promptsText;
            qint64 promptsTextCount = 0;
        };
        void addUser(const QString &text, const std::optional<QDateTime> &date, bool fromItem);
        void addReply(Entry reply);

        bool m_keepsEntries;
        QList<Entry> m_entries;
        PromptFold m_prompts[2]; // [fromItem]
        bool m_hasReply = false;
    };

    // A zstd stream that does not decode, or decodes to more than maxDecompressedBytes.
    struct DecompressionError {
        friend bool operator==(const DecompressionError &, const DecompressionError &) = default;
    };
    static constexpr qint64 maxDecompressedBytes = 209'715'200;

    // Why a rollout could not be read.
    struct ReadError {
        enum class Kind { file, decompression };
        Kind kind = Kind::file;
        FileReadError file;
        friend bool operator==(const ReadError &, const ReadError &) = default;
    };

    explicit CodexHistory(QString root);
    ~CodexHistory();
    CodexHistory(const CodexHistory &) = delete;
    CodexHistory &operator=(const CodexHistory &) = delete;

    const QString &root() const { return m_root; }

    // Regular files named rollout-*.jsonl or rollout-*.jsonl.zst at any depth below
    // "sessions", hidden entries skipped, links not followed, in walk order.
    QStringList chatFiles() const;
    // Lower-case session id → thread name (trimmed, line feeds as blanks, 120 characters).
    QHash<QString, QString> threadNames() const;
    // Reads one rollout (decompressing a .zst one) into a chat.
    static Expected<Chat, ReadError> read(const QString &fileURL, bool keepsEntries = true);
    // The decompressed bytes of a whole zstd stream; input cut inside a frame gives what was
    // decoded before the cut.
    static Expected<QByteArray, DecompressionError> decompress(QByteArrayView bytes);

    // The chats that ran in these folders, one per session id (the later activity kept),
    // latest activity first, titled by the thread-name index where it names them.
    QList<ClaudeSession> sessions(const QStringList &projectPaths);
    QList<ClaudeSession> sessions(const QString &projectPath) { return sessions(QStringList{projectPath}); }
    // The forms under which a folder can appear as a chat's working folder: as given, with
    // links resolved, and standardised.
    static QSet<QString> pathVariants(const QString &path);
    // The first of the paths in which the chat ran.
    std::optional<QString> projectPath(const QString &sessionID, const QStringList &among);
    std::optional<QString> projectPath(const ClaudeSession &session, const QStringList &among)
    {
        return projectPath(session.id, among);
    }
    // projectPath(id, among) for many chats at once, with one walk of the rollouts: each id
    // as given → its path; no entry where the single call gives nothing.
    QHash<QString, QString> projectPaths(const QStringList &sessionIDs, const QStringList &among);
    // The first `limit` messages of one chat of this reader (read afresh, not cached).
    static Expected<QList<ClaudeMessage>, ReadError> conversation(const ClaudeSession &session, qint64 limit);

    // Time stamps: ISO 8601 with a fraction of a second, else without.
    static std::optional<QDateTime> date(const QString &text);
    // The command of a custom tool call's input: the JSON string after the first `cmd:`.
    static std::optional<QString> scriptCommand(const QString &input);

    // How many rollouts the object has read, for tests.
    qint64 readCount() const { return m_reads.load(); }

private:
    struct CacheEntry;
    struct Found;
    struct Pair {
        std::optional<QString> cwd;
        std::optional<ClaudeSession> session;
    };
    QList<Found> findChatFiles() const;
    QList<Pair> readAll();

    QString m_root;
    std::mutex m_lock;
    QHash<QString, std::shared_ptr<const CacheEntry>> m_cache;
    std::atomic<qint64> m_reads{0};
};

} // namespace quorvel
