// The chat reader over a 60 MB chat, Claude Code's transcript and a Codex rollout alike,
// each holding more than the 2,000 messages the reader shows, at 1000×800:
// - ConversationFirstScreen/claude and /codex: from making the reader to the first paint of
//   its first screen of turns, the read off the GUI thread included; with the resident memory
//   the shown reader adds ("reader_MB") and the row widgets it keeps ("row_widgets").
// - ConversationFindKeystroke: one keystroke in the find field over the 2,000 messages read:
//   the matches counted, the count shown, the built turns' highlights set and the current
//   turn built and centred, then painted.
// "peak_MB" is the process's peak resident memory when the case ends.
#include "Quorvel/Chats/ChatTurnList.h"
#include "Quorvel/Chats/ChatTurnModel.h"
#include "Quorvel/Chats/ConversationView.h"
#include "Quorvel/Chats/MessageRow.h"
#include "Quorvel/Chats/ReplyBlock.h"
#include "Quorvel/Main/FindBar.h"
#include "Quorvel/ResidentMemory.h"
#include "Quorvel/TodayBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace quorvel;

namespace {

constexpr qint64 conversationBenchBytes = 60'000'000;

QByteArray conversationBenchOutput(int i)
{
    QByteArray line = "PASS src/parser/part" + QByteArray::number(i) + ".test.ts (12 tests, 0 failures)\\n";
    return line.repeated(24'000 / int(line.size()));
}

QByteArray conversationBenchAnswer(int i)
{
    return "Step " + QByteArray::number(i)
        + ": I **changed** `parser.ts` so the tokenizer keeps its position across lines, then ran the "
          "tests again. Everything in the parser suite passes; the `lexer` still warns about a deprecated "
          "option, which I left as it is.";
}

// A Claude Code transcript: prompt, an answer that ran a command, and the command's output.
QString conversationBenchClaude(const QString &folder)
{
    const QString path = folder + QStringLiteral("/5f0c3e4a-1111-4222-8333-444455556666.jsonl");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray at = R"("timestamp":"2025-06-01T10:00:00.000Z")";
    for (int i = 0; file.size() < conversationBenchBytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray lines;
        lines += R"({"type":"user",)" + at + R"(,"isSidechain":false,"message":{"role":"user","content":"Prompt )" + n
            + R"(: please look at the parser again and fix the failing case"}})" + "\n";
        lines += R"({"type":"assistant",)" + at + R"(,"isSidechain":false,"message":{"id":"msg_)" + n
            + R"(","model":"claude-sonnet-4-5","role":"assistant","content":[{"type":"text","text":")"
            + conversationBenchAnswer(i) + R"("},{"type":"tool_use","id":"toolu_)" + n
            + R"(","name":"Bash","input":{"command":"npm test -- parser/part)" + n + R"("}}]}})" + "\n";
        const QByteArray output = conversationBenchOutput(i);
        lines += R"({"type":"user",)" + at + R"(,"message":{"role":"user","content":[{"type":"tool_result","content":")"
            + output + R"("}]},"toolUseResult":{"stdout":")" + output + R"("}})" + "\n";
        file.write(lines);
    }
    return path;
}

// A Codex rollout of the same shape.
QString conversationBenchCodex(const QString &folder)
{
    const QString path
        = folder + QStringLiteral("/rollout-2025-06-01T10-00-00-6f0c3e4a-1111-4222-8333-444455556666.jsonl");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray at = R"({"timestamp":"2025-06-01T10:00:00.000Z",)";
    file.write(
        at + R"("type":"session_meta","payload":{"id":"6f0c3e4a-1111-4222-8333-444455556666","cwd":"/p"}})" + "\n");
    for (int i = 0; file.size() < conversationBenchBytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray lines;
        lines += at + R"("type":"event_msg","payload":{"type":"user_message","message":"Prompt )" + n
            + R"(: please look at the parser again and fix the failing case"}})" + "\n";
        lines += at
            + R"("type":"response_item","payload":{"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"npm test -- parser/part)"
            + n + R"(\"]}","call_id":"call_)" + n + R"("}})" + "\n";
        lines += at + R"("type":"response_item","payload":{"type":"function_call_output","call_id":"call_)" + n
            + R"(","output":")" + conversationBenchOutput(i) + conversationBenchOutput(i) + R"("}})" + "\n";
        lines += at
            + R"("type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")"
            + conversationBenchAnswer(i) + R"("}]}})" + "\n";
        file.write(lines);
    }
    return path;
}

struct ConversationBenchFiles {
    QTemporaryDir dir;
    QString claude = conversationBenchClaude(dir.path());
    QString codex = conversationBenchCodex(dir.path());

    ConversationBenchFiles()
    {
        // Into the page cache.
        for (const QString &path : {claude, codex}) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            while (!file.read(1 << 20).isEmpty()) { }
        }
    }
};

const ConversationBenchFiles &conversationBenchFiles()
{
    static const ConversationBenchFiles files;
    return files;
}

ClaudeSession conversationBenchSession(const QString &file, CodingAgent agent)
{
    ClaudeSession session;
    session.id = agent == CodingAgent::codex ? QStringLiteral("6f0c3e4a-1111-4222-8333-444455556666")
                                             : QStringLiteral("5f0c3e4a-1111-4222-8333-444455556666");
    session.title = QStringLiteral("Fix the parser");
    session.startedAt = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    session.lastActivityAt = session.startedAt.addSecs(3600);
    session.promptCount = 2500;
    session.fileURL = file;
    return session;
}

std::unique_ptr<ConversationView> conversationBenchOpen(AppState &state, CodingAgent agent)
{
    const ConversationBenchFiles &files = conversationBenchFiles();
    Project project;
    project.folderPath = files.dir.path();
    auto view = std::make_unique<ConversationView>(
        state, project, agent,
        conversationBenchSession(agent == CodingAgent::codex ? files.codex : files.claude, agent), std::nullopt,
        std::nullopt, [] {}, [] {});
    view->resize(1000, 800);
    view->show();
    while (view->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view->repaint();
    return view;
}

// The process's peak resident memory (VmHWM) in bytes.
qint64 conversationBenchPeakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

qsizetype conversationBenchRows(const ConversationView &view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChildren<MessageRow *>().size() + view.findChildren<ReplyBlock *>().size();
}

void conversationFirstScreen(benchmark::State &state, CodingAgent agent)
{
    bench::TodayAppState app({});
    conversationBenchFiles();
    qsizetype rows = 0;
    qsizetype messages = 0;
    for (auto _ : state) {
        auto view = conversationBenchOpen(*app.state, agent);
        state.PauseTiming();
        rows = conversationBenchRows(*view);
        messages = view->messages().size();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    ::malloc_trim(0);
    const qint64 before = bench::residentBytes();
    auto view = conversationBenchOpen(*app.state, agent);
    state.counters["reader_MB"] = double(bench::residentBytes() - before) / 1e6;
    state.counters["row_widgets"] = double(rows);
    state.counters["messages"] = double(messages);
    state.counters["peak_MB"] = double(conversationBenchPeakBytes()) / 1e6;
}

void BM_ConversationFirstScreenClaude(benchmark::State &state)
{
    conversationFirstScreen(state, CodingAgent::claude);
}
BENCHMARK(BM_ConversationFirstScreenClaude)->Name("ConversationFirstScreen/claude")->Unit(benchmark::kMillisecond);

void BM_ConversationFirstScreenCodex(benchmark::State &state)
{
    conversationFirstScreen(state, CodingAgent::codex);
}
BENCHMARK(BM_ConversationFirstScreenCodex)->Name("ConversationFirstScreen/codex")->Unit(benchmark::kMillisecond);

void BM_ConversationFindKeystroke(benchmark::State &state)
{
    bench::TodayAppState app({});
    auto view = conversationBenchOpen(*app.state, CodingAgent::claude);
    view->openFind();
    QLineEdit *field = view->findBar()->field();
    // Each keystroke changes the text, and the first match jumps between turns 700 apart, so
    // the current turn is built and centred each time.
    const QString texts[] = {QStringLiteral("part777"), QStringLiteral("part77")};
    int turn = 0;
    for (auto _ : state) {
        field->setText(texts[turn++ % 2]);
        view->repaint();
        // The rows around the current turn are built after the paint, as in the application.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["messages"] = double(view->messages().size());
    state.counters["matches"] = double(view->find().matchIDs().size());
    state.counters["row_widgets"] = double(conversationBenchRows(*view));
}
BENCHMARK(BM_ConversationFindKeystroke)->Name("ConversationFindKeystroke")->Unit(benchmark::kMillisecond);

} // namespace
