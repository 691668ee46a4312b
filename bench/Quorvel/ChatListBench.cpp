// The Claude chat list of a project with 2,000 transcripts whose summaries the history has
// cached: the list painted from the start of its load (the page made, the load off the GUI
// thread, the rows laid out and painted in a 900 × 700 window), and one keystroke in
// "Search chats" (the filter over every chat's title and prompts, then the paint).
#include "Quorvel/Chats/ClaudeChatsView.h"
#include "Quorvel/TaskBenchSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

constexpr int chatListBenchChats = 2000;

// Words for prompts that read like real ones, so that the search has text to go through.
const char *const chatListBenchWords[] = {"refactor", "the", "parser", "so", "that", "tests", "pass", "please", "check",
    "build", "failing", "on", "linux", "add", "a", "small", "cache", "for", "every", "request", "menu"};

QString chatListBenchSentence(int seed, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts.append(QString::fromLatin1(chatListBenchWords[(seed * 7 + i * 13) % std::size(chatListBenchWords)]));
    return parts.join(u' ');
}

// One project whose Claude Code folder holds 2,000 transcripts of 12 prompts and replies.
struct ChatListBenchProject {
    bench::TaskBenchProjects projects {1, QDateTime::currentDateTimeUtc()};
    Project project;

    ChatListBenchProject()
    {
        project = projects.library.projects().first();
        const QString folder
            = projects.data.filePath("claude/projects/" + ClaudeHistory::folderName(project.folderPath));
        QDir().mkpath(folder);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
        for (int chat = 0; chat < chatListBenchChats; ++chat) {
            QByteArray lines;
            for (int turn = 0; turn < 12; ++turn) {
                const QString time = start.addSecs(qint64(chat) * 2400 + turn * 60).toString(Qt::ISODateWithMs);
                const QJsonObject user {{"type", "user"}, {"timestamp", time}, {"gitBranch", "main"},
                    {"message", QJsonObject {{"role", "user"}, {"content", chatListBenchSentence(chat + turn, 30)}}}};
                const QJsonObject reply {{"type", "assistant"}, {"timestamp", time},
                    {"message",
                        QJsonObject {{"id", "msg"}, {"model", "claude-sonnet-4-5"}, {"role", "assistant"},
                            {"content",
                                QJsonArray {QJsonObject {
                                    {"type", "text"}, {"text", chatListBenchSentence(chat * 3 + turn, 80)}}}}}}};
                lines += QJsonDocument(user).toJson(QJsonDocument::Compact) + '\n'
                    + QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
            }
            QFile file(folder + QStringLiteral("/%1.jsonl").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            if (file.open(QIODevice::WriteOnly))
                file.write(lines);
        }
        // The summaries in the history's cache, as after the first showing of the list.
        projects.claudeHistory.sessions(project.folderPath);
    }
};

// Runs the event loop until the list shows its chats.
void chatListBenchWait(const ClaudeChatsView &view)
{
    QDeadlineTimer deadline(60000);
    while (view.showing() != ChatListView::Showing::chats && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

ChatListBenchProject &chatListBenchProject()
{
    static ChatListBenchProject project;
    return project;
}

void ChatListFirstPaint(benchmark::State &state)
{
    ChatListBenchProject &fixture = chatListBenchProject();
    QPixmap window(900, 700);
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            ClaudeChatsView view(*fixture.projects.state, fixture.project);
            view.resize(900, 700);
            view.show();
            chatListBenchWait(view);
            view.render(&window);
            rows = view.model().rowCount();
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["chats"] = double(rows);
}
BENCHMARK(ChatListFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

void ChatListSearchKeystroke(benchmark::State &state, const char *const spellings[2])
{
    ChatListBenchProject &fixture = chatListBenchProject();
    ClaudeChatsView view(*fixture.projects.state, fixture.project);
    view.resize(900, 700);
    view.show();
    chatListBenchWait(view);
    QPixmap window(900, 700);
    qsizetype round = 0;
    double typed = 0, waited = 0, painted = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view.searchField()->setText(QString::fromUtf8(spellings[round++ % 2]));
        typed += double(timer.nsecsElapsed());
        timer.restart();
        while (!view.isSearchSettled())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        waited += double(timer.nsecsElapsed());
        timer.restart();
        view.render(&window);
        painted += double(timer.nsecsElapsed());
    }
    // The split of a keystroke: the field's change on the GUI thread ("type_ms"), the search
    // off it until its result is shown ("search_ms"), and the paint ("paint_ms").
    const double runs = double(state.iterations()) * 1e6;
    state.counters["type_ms"] = typed / runs;
    state.counters["search_ms"] = waited / runs;
    state.counters["paint_ms"] = painted / runs;
    state.counters["found"] = double(view.model().rowCount());
}

// A text found in many chats' prompts, and one found nowhere (every prompt searched whole).
const char *const chatListBenchOften[] = {"failing", "FAILING"};
const char *const chatListBenchNowhere[] = {"zqxjv", "ZQXJV"};
void ChatListSearchOften(benchmark::State &state)
{
    ChatListSearchKeystroke(state, chatListBenchOften);
}
void ChatListSearchNowhere(benchmark::State &state)
{
    ChatListSearchKeystroke(state, chatListBenchNowhere);
}
BENCHMARK(ChatListSearchOften)->Unit(benchmark::kMillisecond);
BENCHMARK(ChatListSearchNowhere)->Unit(benchmark::kMillisecond);

} // namespace
