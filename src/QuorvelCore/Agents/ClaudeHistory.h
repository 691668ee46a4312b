#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelCore/Agents/ClaudeProjectFolder.h"
#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Agents/TrashedChat.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace quorvel {

// The shared reader of Claude Code's history under ~/.claude/projects: the sessions of a
// project (a summary per transcript, cached while the file's modification time and size
// stay the same, continued from where it stopped when the transcript only grew), the lines
// of a transcript, a chat's messages, its Markdown export, and moving a chat to the Trash and
// back. It reads Claude Code's files and never writes them; only the Trash operations move a
// chat's files.
//
// One object is shared by every caller for the life of the application and may be called
// from any thread at the same time. Its lock guards only the cache and is never held while a
// file is read. Several transcripts that changed are read at once on a bounded pool.
class ClaudeHistory {
public:
    // ---- Transcript lines ----------------------------------------------------------------

    // One line of a transcript. Every key is optional; absent and null leave a field empty.
    // A key of the wrong JSON type fails the whole line, except the lenient content, tool
    // input and tool result.
    struct Entry {
        struct Origin {
            std::optional<QString> kind; // absent or "human": typed by the user; "peer": another session
            std::optional<QString> name;
            std::optional<QString> body;
            friend bool operator==(const Origin &, const Origin &) = default;
        };
        // Never fails: a value that is not an object, or a key that holds no string, is empty.
        struct ToolInput {
            std::optional<QString> command;
            std::optional<QString> description;
            friend bool operator==(const ToolInput &, const ToolInput &) = default;
        };
        struct Block {
            QString type;
            std::optional<QString> text;
            std::optional<QString> name;
            std::optional<ToolInput> input;
            friend bool operator==(const Block &, const Block &) = default;
        };
        // Text, or blocks (a value that is neither a string nor an array of valid blocks is
        // an empty list of blocks).
        using Content = std::variant<QString, QList<Block>>;
        struct Message {
            std::optional<QString> id;
            std::optional<QString> model;
            std::optional<Content> content;
            friend bool operator==(const Message &, const Message &) = default;
        };
        // Never fails: the answers to the agent's questions when the tool result holds them.
        struct QuestionResult {
            struct Question {
                std::optional<QString> question;
                friend bool operator==(const Question &, const Question &) = default;
            };
            QList<Question> questions;
            QHash<QString, QString> answers;
            friend bool operator==(const QuestionResult &, const QuestionResult &) = default;
        };

        std::optional<QString> type;
        std::optional<QString> timestamp;
        std::optional<bool> isSidechain;
        std::optional<bool> isMeta;
        std::optional<QString> gitBranch;
        std::optional<QString> aiTitle;
        std::optional<QString> customTitle;
        std::optional<Origin> origin;
        std::optional<Message> message;
        std::optional<QuestionResult> toolUseResult;

        // The message's content as blocks: text content is one "text" block; no message or
        // no content is no blocks.
        QList<Block> blocks() const;
        // The record's time: ISO 8601 with a fraction of a second, else without.
        std::optional<QDateTime> date() const;
        // The text the user typed: a slash command gives its name (at most 100 characters);
        // a prompt over 20,000 characters is cut to 20,000 and "\n…".
        std::optional<QString> prompt() const;
        // The user's answers to questions the agent asked: at most 20, questions first in
        // their order, then the other keys ascending.
        QList<ClaudeAnswer> answers() const;
        // A message another session sent into this one.
        struct OtherSessionMessage {
            QString sender;
            QString text;
            friend bool operator==(const OtherSessionMessage &, const OtherSessionMessage &) = default;
        };
        std::optional<OtherSessionMessage> otherSessionMessage() const;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // What a running-session record under ~/.claude/sessions says.
    struct RunningSession {
        std::optional<qint32> pid;
        std::optional<QString> sessionId;
    };

    // The one decoder every reader of Claude Code's files shares. Safe on any thread.
    class Decoder {
    public:
        std::optional<Entry> decode(QByteArrayView line) const;
        // For lines followed by RecordSplitter::padding readable bytes (no copy is made).
        std::optional<Entry> decodePadded(QByteArrayView line) const;
        std::optional<RunningSession> decodeRunningSession(QByteArrayView bytes) const;
    };
    static const Decoder &decoder();

    // Byte tests on one raw line, without decoding it. They match the compact JSON Claude
    // Code writes (no space around the colon).
    // `"type":"assistant"`, or `"type":"user"` without `"toolUseResult"`.
    static bool mightBeConversation(QByteArrayView line);
    // `"toolUseResult"` and `"answers":{`.
    static bool mightBeAnswers(QByteArrayView line);

    // ---- Session list ---------------------------------------------------------------------

    static constexpr int recentCommandLimit = 20;
    static constexpr int searchTextLimit = 5000;

    // A transcript's content modification time and size when it was read; absent when they
    // could not be read.
    struct FileStamp {
        std::optional<QDateTime> modified;
        std::optional<qint64> size;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };

    // The working record of one transcript read: a fold over its lines.
    struct Summary {
        QString sessionID;
        std::optional<QString> title;
        std::optional<QString> customTitle;
        QString promptsText;
        qint64 promptsTextCount = 0;
        std::optional<QString> firstPrompt;
        std::optional<QString> lastPrompt;
        qint64 promptCount = 0;
        std::optional<QDateTime> firstDate;
        std::optional<QDateTime> lastDate;
        std::optional<QString> gitBranch;
        QSet<QString> models;
        bool hasReplies = false;
        QList<ClaudeCommand> commands;
        qint64 commandCount = 0;

        // Feeds the bytes of a whole transcript: split at line feeds, line by line.
        void read(QByteArrayView bytes);
        // Feeds one line (without its line feed).
        void readLine(QByteArrayView line);
        // Feeds one line followed by RecordSplitter::padding readable bytes.
        void readPaddedLine(QByteArrayView line);
        // The listed session, or nothing when no line had a usable date or the chat has
        // neither prompts nor replies.
        std::optional<ClaudeSession> session(const QString &fileURL) const;

        friend bool operator==(const Summary &, const Summary &) = default;
    };

    // `root` is Claude Code's projects folder (the application passes ~/.claude/projects).
    explicit ClaudeHistory(QString root);
    ~ClaudeHistory();
    ClaudeHistory(const ClaudeHistory &) = delete;
    ClaudeHistory &operator=(const ClaudeHistory &) = delete;

    const QString &root() const { return m_root; }

    // Claude Code's folder name for a project: every character that is not an ASCII letter
    // or digit becomes one "-".
    static QString folderName(const QString &projectPath);
    QString historyFolder(const QString &projectPath) const;

    // The sessions of one project folder, newest first (a stable sort on the last activity).
    QList<ClaudeSession> sessions(const QString &projectPath);
    // The sessions of several folders of one project, merged, newest first; not de-duplicated.
    QList<ClaudeSession> sessions(const QStringList &projectPaths);
    // One session found by id in one project folder; nothing for an id that is not a UUID.
    std::optional<ClaudeSession> session(const QString &id, const QString &projectPath);
    // The first path whose folder name is the name of the folder holding the transcript.
    static std::optional<QString> projectPath(const ClaudeSession &session, const QStringList &among);
    // The first path in whose folder a transcript of that id exists.
    std::optional<QString> projectPath(const QString &sessionID, const QStringList &among) const;
    // The cached summary of one transcript.
    std::optional<ClaudeSession> session(const QString &fileURL);

    // Reads one transcript into its session (no cache).
    static Expected<std::optional<ClaudeSession>, FileReadError> summarize(const QString &fileURL);

    // How many transcripts the object has read (wholly or from where it stopped), for tests.
    qint64 readCount() const;

    // ---- Conversation ---------------------------------------------------------------------

    // The first `limit` messages of the session's transcript. Fails when the file cannot be
    // read.
    static Expected<QList<ClaudeMessage>, FileReadError> conversation(const ClaudeSession &session,
                                                                      qint64 limit);

    // ---- Markdown export ------------------------------------------------------------------

    // The chat as one Markdown document: the title, then a section per message.
    static QString markdown(const QString &title, const QList<ClaudeMessage> &messages, CodingAgent agent);
    // Backticks enough to fence the text: max(3, its longest run of backticks + 1).
    static QString codeFence(const QString &text);

    // ---- Running sessions, Trash and put back ---------------------------------------------

    struct DeleteError {
        enum class Kind { running, notFound, trashFailed };
        Kind kind = Kind::notFound;
        // For trashFailed: the system's sentence.
        QString detail;
        QString message() const;
        friend bool operator==(const DeleteError &, const DeleteError &) = default;
    };
    struct PutBackError {
        enum class Kind { notInTrash, alreadyThere, outsideHistory, moveFailed };
        Kind kind = Kind::notInTrash;
        // For moveFailed: the system's sentence.
        QString detail;
        QString message() const;
        friend bool operator==(const PutBackError &, const PutBackError &) = default;
    };

    // Moves one item to the Trash; gives its new path or the system's sentence.
    using TrashFunction = std::function<Expected<QString, QString>(const QString &path)>;
    // Moves the item at the first path to the second; fails when the second exists.
    using MoveFunction = std::function<Expected<void, QString>(const QString &from, const QString &to)>;

    // The session's transcript, side folder and file history, in that order; nothing for an
    // id that is not a UUID.
    QStringList sessionPlaces(const QString &id, const QString &projectPath) const;
    // The places that exist.
    QStringList files(const QString &sessionID, const QString &projectPath) const;
    // ~/.claude/sessions, where Claude Code keeps a record per live process.
    QString runningSessionsFolder() const;
    // Lower-case ids of the sessions whose process is alive.
    QSet<QString> runningSessionIDs(const std::function<bool(qint32)> &isAlive = processIsAlive) const;
    // Signal 0 reaches the process; a pid of 0 or less is never alive.
    static bool processIsAlive(qint32 pid);
    // The system Trash (freedesktop): the item's new path.
    static Expected<QString, QString> trashItem(const QString &path);
    // Moves a chat that is not running to the Trash: the transcript (its failure is the
    // failure), then the side folder and the file history (their failures are ignored).
    Expected<QList<TrashedChat::Move>, DeleteError> moveSessionToTrash(
        const QString &id, const QString &projectPath, const QSet<QString> &running,
        const TrashFunction &trash = trashItem);
    // Moves a trashed chat's items back where they were.
    Expected<void, PutBackError> putBack(const TrashedChat &chat, const MoveFunction &move = moveBack) const;
    // The default move of putBack: a rename that never replaces what is at the target, and
    // the Trash's record of the item deleted afterwards.
    static Expected<void, QString> moveBack(const QString &from, const QString &to);

    // ---- Project folders (ClaudeProjectFinder.cpp) ----------------------------------------
    // They read Claude Code's files afresh at every call, keep nothing and take no lock, so
    // calls may overlap on any threads. They block on the file system: run them on a worker.

    // The history sub-folders examined, the first of the listing in code-point order of names.
    static constexpr int projectFolderLimit = 2000;
    // Transcripts tried per sub-folder for its working folder, newest first.
    static constexpr int workingFolderTries = 5;
    // Bytes read from the start of one transcript for its working folder.
    static constexpr qsizetype workingFolderReadLimit = 262144;

    // The folders Claude Code ran in, from the working folder recorded in each history
    // sub-folder's newest transcripts, newest use first; never `home`, "/", a folder that
    // `isTemporary` counts against `temporaryFolders`, or a path that is not a directory now.
    // What cannot be read is left out; an unreadable projects folder gives none.
    QList<ClaudeProjectFolder> projectFolders(const QString &home, const QStringList &temporaryFolders) const;
    // The working folder a transcript records: the first "cwd" text among the lines of its
    // first 256 KiB, cleaned, when it is absolute, at most 1,024 characters long and free of
    // control and format characters; else nothing.
    static std::optional<QString> workingFolder(const QString &transcriptPath);
    // Whether the path is one of the folders or lies inside one, or lies in a Trash.
    static bool isTemporary(const QString &path, const QStringList &folders);
    // The system's and the user's temporary folders and the application's own throwaway
    // folders, cleaned; computed once per process.
    static const QStringList &temporaryFolders();

private:
    struct CacheEntry;
    struct Pending;
    // A transcript as its folder's listing found it.
    struct Listed {
        QString path;
        FileStamp stamp;
        bool regular = true;
    };

    QString transcriptPath(const QString &folder, const QString &lowerId) const;
    static QList<Listed> listFolder(const QString &folder);
    void refresh(QList<Pending> &pending);
    void readPending(Pending &item) const;

    QString m_root;
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<const CacheEntry>> m_cache;
    mutable std::atomic<qint64> m_reads{0};
};

} // namespace quorvel
