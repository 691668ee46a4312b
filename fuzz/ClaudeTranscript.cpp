// Claude Code transcript lines and their summary. The byte tests of a raw line answer what
// a plain search for their patterns answers; a line decodes the same with or without the
// padding after it; the summary of a transcript is the same fed whole, line by line or read
// from its file; the session it gives keeps its limits (title 120 characters, last prompt
// 200, branch 100, at most 20 commands, search text 5,001, start not after the last
// activity) and reading the file's messages gives at most the limit asked for, numbered from 0.
//   input: <limit> transcript bytes (JSON Lines)
#include "support/FuzzTarget.h"
#include "support/ConversationChecks.h"

#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/TranscriptMarks.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;

namespace {

using Entry = ClaudeHistory::Entry;

void checkMarks(QByteArrayView line)
{
    const TranscriptMarks marks = TranscriptMarks::of(line);
    FUZZ_CHECK(marks.assistant == line.contains(QByteArrayView(R"("type":"assistant")")));
    FUZZ_CHECK(marks.user == line.contains(QByteArrayView(R"("type":"user")")));
    FUZZ_CHECK(marks.toolUseResult == line.contains(QByteArrayView(R"("toolUseResult")")));
    FUZZ_CHECK(marks.aiTitle == line.contains(QByteArrayView(R"("type":"ai-title")")));
    FUZZ_CHECK(marks.customTitle == line.contains(QByteArrayView(R"("type":"custom-title")")));
}

void checkEntry(const QByteArray &line)
{
    const std::optional<Entry> entry = ClaudeHistory::decoder().decode(line);
    QByteArray padded = line + QByteArray(RecordSplitter::padding, '\0');
    FUZZ_CHECK(ClaudeHistory::decoder().decodePadded(QByteArrayView(padded.constData(), line.size())) == entry);
    if (!entry)
        return;
    (void)entry->blocks();
    (void)entry->date();
    if (const std::optional<QString> prompt = entry->prompt())
        FUZZ_CHECK(graphemeCount(*prompt) <= 20002);
    FUZZ_CHECK(entry->answers().size() <= 20);
    if (const auto message = entry->otherSessionMessage())
        FUZZ_CHECK(graphemeCount(message->sender) <= 100);
}

void checkSession(const ClaudeSession &session)
{
    FUZZ_CHECK(graphemeCount(session.title) <= 120 && !session.title.contains(u'\n'));
    FUZZ_CHECK(!session.lastPrompt || graphemeCount(*session.lastPrompt) <= 200);
    FUZZ_CHECK(!session.gitBranch || graphemeCount(*session.gitBranch) <= 100);
    FUZZ_CHECK(session.recentCommands.size() <= ClaudeHistory::recentCommandLimit);
    FUZZ_CHECK(graphemeCount(session.promptsText) <= ClaudeHistory::searchTextLimit + 1);
    FUZZ_CHECK(session.startedAt <= session.lastActivityAt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const qint64 limit = input.byte();
    const QByteArray bytes = input.rest();

    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("3f2c6a4e-8d1b-4c7a-9e5f-0a1b2c3d4e5f.jsonl"));

    ClaudeHistory::Summary whole;
    whole.sessionID = QStringLiteral("3f2c6a4e-8d1b-4c7a-9e5f-0a1b2c3d4e5f");
    ClaudeHistory::Summary byLine = whole;
    whole.read(bytes);
    for (const QByteArray &line : bytes.split('\n')) {
        checkMarks(line);
        checkEntry(line);
        byLine.readLine(line);
    }
    FUZZ_CHECK(whole == byLine);

    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    const auto summarized = ClaudeHistory::summarize(path);
    FUZZ_CHECK(summarized.hasValue());
    const std::optional<ClaudeSession> session = whole.session(path);
    FUZZ_CHECK(*summarized == session);
    if (session) {
        checkSession(*session);
        const auto messages = ClaudeHistory::conversation(*session, limit);
        FUZZ_CHECK(messages.hasValue() && messages->size() <= limit);
        for (qsizetype i = 0; i < messages->size(); ++i)
            FUZZ_CHECK(messages->at(i).id == i);
        fuzz::checkConversation(*messages, CodingAgent::claude);
    }
    return 0;
}
