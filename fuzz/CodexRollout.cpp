// Codex rollout records folded into a chat. Every record folds the same with or without the
// padding after it; a chat that keeps no entries lists the same session as one that keeps
// them; reading the rollout from its file folds the same chat as feeding its lines; a
// compressed rollout reads as its decompressed lines do, and no stream decompresses beyond
// the cap. Messages are at most the limit asked for, numbered from 0.
//   input: <flags> <limit> rollout bytes (JSON Lines; with flag 1 a zstd stream of them)
#include "support/FuzzTarget.h"
#include "support/ConversationChecks.h"

#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;

namespace {

using Chat = CodexHistory::Chat;

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
}

void checkSameChat(const Chat &a, const Chat &b)
{
    FUZZ_CHECK(a.sessionID == b.sessionID && a.cwd == b.cwd && a.threadSource == b.threadSource);
    FUZZ_CHECK(a.startTime == b.startTime && a.model == b.model && a.lastDate == b.lastDate);
    FUZZ_CHECK(a.entries() == b.entries() && a.usesItems() == b.usesItems());
}

void checkChat(const Chat &chat, const QString &path, qint64 limit)
{
    for (const Chat::Entry &entry : chat.entries())
        FUZZ_CHECK(graphemeCount(entry.text) <= 20001 && entry.tools.size() <= 1 && entry.commands.size() <= 1);
    const QList<ClaudeMessage> messages = chat.messages(limit);
    FUZZ_CHECK(messages.size() <= limit);
    for (qsizetype i = 0; i < messages.size(); ++i)
        FUZZ_CHECK(messages[i].id == i);
    fuzz::checkConversation(messages, CodingAgent::codex);
    if (const std::optional<ClaudeSession> session = chat.session(path)) {
        FUZZ_CHECK(graphemeCount(session->title) <= 120);
        FUZZ_CHECK(!session->lastPrompt || graphemeCount(*session->lastPrompt) <= 200);
        FUZZ_CHECK(session->startedAt <= session->lastActivityAt);
        FUZZ_CHECK(session->id == session->id.toLower());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const qint64 limit = input.byte();
    QByteArray bytes = input.rest();
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rollout-2026-05-04T09-30-00.jsonl"));

    if (flags & 1) {
        const auto decompressed = CodexHistory::decompress(bytes);
        const QString compressedPath = path + QStringLiteral(".zst");
        write(compressedPath, bytes);
        const auto read = CodexHistory::read(compressedPath);
        if (!decompressed) {
            FUZZ_CHECK(!read && read.error().kind == CodexHistory::ReadError::Kind::decompression);
            return 0;
        }
        FUZZ_CHECK(decompressed->size() <= CodexHistory::maxDecompressedBytes);
        write(path, *decompressed);
        const auto plain = CodexHistory::read(path);
        FUZZ_CHECK(read.hasValue() && plain.hasValue());
        checkSameChat(*read, *plain);
        return 0;
    }

    Chat kept;
    Chat unkept(false);
    for (const QByteArray &line : bytes.split('\n')) {
        const bool added = kept.add(line);
        QByteArray padded = line + QByteArray(RecordSplitter::padding, '\0');
        FUZZ_CHECK(unkept.addPadded(QByteArrayView(padded.constData(), line.size())) == added);
        (void)CodexHistory::scriptCommand(QString::fromUtf8(line));
    }
    FUZZ_CHECK(unkept.entries().isEmpty());
    write(path, bytes);
    const auto read = CodexHistory::read(path);
    FUZZ_CHECK(read.hasValue());
    checkSameChat(kept, *read);
    FUZZ_CHECK(kept.session(path) == unkept.session(path));
    checkChat(kept, path, limit);
    return 0;
}
