#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace quorvel;
namespace t = quorvel::test::transcript;

namespace {

const QString project = QStringLiteral("/home/me/Web App.io");
const QString idA = QStringLiteral("0b4e3f1a-3c2d-4e5f-8a9b-0c1d2e3f4a5b");
const QString idB = QStringLiteral("1c5f4a2b-4d3e-4f60-9bac-1d2e3f4a5b6c");

ClaudeHistory::Summary summaryOf(const QByteArray &bytes, const QString &id = idA)
{
    ClaudeHistory::Summary summary;
    summary.sessionID = id;
    summary.read(bytes);
    return summary;
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    struct utimbuf times {};
    times.actime = time_t(secondsSinceEpoch);
    times.modtime = time_t(secondsSinceEpoch);
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

TEST(ClaudeSessionList, FolderNamesReplaceEveryOtherCharacterByOneDash)
{
    struct Case {
        const char16_t *path;
        const char16_t *folder;
    };
    const Case cases[] = {
        {u"/Users/me/Web App.io", u"-Users-me-Web-App-io"},
        {u"/Users/me/my_app", u"-Users-me-my-app"},
        {u"/home/J\u00FCrgen", u"-home-J-rgen"},           // ü precomposed
        {u"/home/Ju\u0308rgen", u"-home-J-rgen"},          // u + combining diaeresis: one character
        {u"/x/\U0001F44D\U0001F3FD", u"-x--"},             // emoji with a skin tone: one character
        {u"/a\r\nb", u"-a-b"},                              // CR LF is one character
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClaudeHistory::folderName(QString::fromUtf16(c.path)), QString::fromUtf16(c.folder));
}

TEST(ClaudeSessionList, SummaryFoldsTitlesPromptsBranchModelsAndCommands)
{
    QJsonArray bashBlocks;
    for (int i = 0; i < 25; ++i)
        bashBlocks.append(t::bash(QStringLiteral("  echo %1\n").arg(i), QStringLiteral("step\n%1").arg(i)));
    const QByteArray bytes = t::lines({
        t::aiTitle(QString(130, u'g')),
        t::user(QStringLiteral("<command-name>/init</command-name>"), "2025-06-01T10:00:00.000Z", "main"),
        t::user(QStringLiteral("Fix the build"), "2025-06-01T10:05:00.500Z", "HEAD"),
        t::assistant({t::textBlock("On it."), t::tool("Read")}, "2025-06-01T10:06:00.000Z", "claude-opus-4"),
        t::assistant(bashBlocks, "2025-06-01T10:07:00.000Z", "<synthetic>"),
        t::toolResult("big output", "2025-06-02T00:00:00.000Z"), // not read: its date does not count
        t::user(QStringLiteral("And the tests"), "2025-06-01T09:00:00.000Z", ""),
        t::assistant({t::textBlock("Done.")}, "2025-06-01T10:08:00.000Z", "claude-haiku-4"),
    });
    const ClaudeHistory::Summary summary = summaryOf(bytes);
    const std::optional<ClaudeSession> session = summary.session("/p/" + idA + ".jsonl");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->title, QString(120, u'g'));
    EXPECT_EQ(session->promptCount, 3);
    EXPECT_EQ(summary.firstPrompt, "/init");
    EXPECT_EQ(session->lastPrompt, "And the tests");
    EXPECT_EQ(session->gitBranch, "main"); // "HEAD" and "" leave it
    EXPECT_EQ(session->startedAt, QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(session->lastActivityAt, QDateTime(QDate(2025, 6, 1), QTime(10, 8), Qt::UTC));
    EXPECT_EQ(session->models, (QStringList{"claude-haiku-4", "claude-opus-4"}));
    EXPECT_EQ(session->promptsText, "/init\nFix the build\nAnd the tests\n");
    ASSERT_EQ(session->recentCommands.size(), 20);
    EXPECT_EQ(session->recentCommands.first().index, 5);
    EXPECT_EQ(session->recentCommands.first().command, "echo 5");
    EXPECT_EQ(session->recentCommands.first().description, "step 5");
    EXPECT_EQ(session->recentCommands.first().id(), idA + "#5");
    EXPECT_EQ(session->recentCommands.last().index, 24);
    EXPECT_EQ(session->recentCommands.last().date, QDateTime(QDate(2025, 6, 1), QTime(10, 7), Qt::UTC));
}

TEST(ClaudeSessionList, TitlesAndLimits)
{
    const QString at = "2025-06-01T10:00:00.000Z";
    // A blank custom title clears an earlier one: the generated title shows again.
    EXPECT_EQ(summaryOf(t::lines({t::customTitle("Mine"), t::aiTitle("Generated"), t::customTitle(" \n "),
                                  t::user("prompt", at)}))
                  .session("/f")
                  ->title,
              "Generated");
    EXPECT_EQ(summaryOf(t::lines({t::customTitle("  Mine \n"), t::aiTitle("Generated"), t::user("p", at)}))
                  .session("/f")
                  ->title,
              "Mine");
    // Only replies: listed without prompts and untitled.
    const auto replies = summaryOf(t::lines({t::assistant({t::textBlock("hi")}, at)})).session("/f");
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->title, "Untitled session");
    EXPECT_EQ(replies->promptCount, 0);
    // Only titles, or no usable timestamp: not listed.
    EXPECT_FALSE(summaryOf(t::lines({t::aiTitle("Just a title")})).session("/f"));
    EXPECT_FALSE(summaryOf(t::lines({t::user("no date", "soon")})).session("/f"));
    // A prompt with a line feed makes a one-line title.
    EXPECT_EQ(summaryOf(t::lines({t::user("two\nlines", at)})).session("/f")->title, "two lines");

    // Commands: 500 characters stay whole, 600 become 500 and "…".
    const auto commands = summaryOf(t::lines({t::assistant({t::bash(QString(500, u'a')), t::bash(QString(600, u'b'))}, at)}))
                              .session("/f")
                              ->recentCommands;
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0].command, QString(500, u'a'));
    EXPECT_EQ(commands[1].command, QString(500, u'b') + QStringLiteral("\u2026"));

    // Two prompts of 4,000 characters: the first and a line feed, then 999 of the second.
    const QString first(4000, u'1');
    const QString second(4000, u'2');
    const auto search = summaryOf(t::lines({t::user(first, at), t::user(second, at)})).session("/f");
    EXPECT_EQ(search->promptsText, first + u'\n' + QString(999, u'2') + u'\n');
    EXPECT_EQ(search->promptsText.size(), 5001);
}

TEST(ClaudeSessionList, ListsUuidNamedTranscriptsNewestFirstAndCachesSummaries)
{
    const test::TempDir dir;
    ClaudeHistory history(dir.filePath("projects"));
    const QString folder = "projects/" + ClaudeHistory::folderName(project) + "/";
    const QString upperC = QStringLiteral("2D6A5B3C-5E4F-4071-AACB-2E3F4A5B6C7D");
    const QString idD = QStringLiteral("3e7b6c4d-6f50-4182-bbdc-3f4a5b6c7d8e");
    dir.write(folder + idA + ".jsonl", t::lines({t::user("older", "2025-06-01T10:00:00.000Z")}));
    dir.write(folder + idB + ".jsonl", t::lines({t::user("newer", "2025-06-02T10:00:00.000Z")}));
    dir.write(folder + upperC + ".jsonl", t::lines({t::user("upper", "2025-06-01T10:00:00.000Z")}));
    dir.write(folder + idD + ".jsonl", t::lines({t::aiTitle("no conversation")}));
    dir.write(folder + "notes.jsonl", t::lines({t::user("not a session", "2025-06-03T10:00:00.000Z")}));
    dir.write(folder + "ABC.jsonl", t::lines({t::user("not a session", "2025-06-03T10:00:00.000Z")}));
    dir.mkdir(folder + "4f8c7d5e-7061-4293-8ced-4a5b6c7d8e9f.jsonl");
    // A transcript without a line feed (sparse: zeros that take no disk), longer than the
    // 64 MiB a line may have, is passed over: it has no session.
    {
        QFile lineless(dir.write(folder + "7c1f0a9b-9283-44b5-aef0-6c7d8e9fa0b2.jsonl", "{\"type\":\"user\","));
        ASSERT_TRUE(lineless.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lineless.resize(qint64(100) * 1000 * 1000));
    }
    // A FIFO named like a transcript is not read (and does not hang the listing).
    const QString fifo = dir.filePath(folder + "5a9d8e6f-8172-43a4-9dfe-5b6c7d8e9fa0.jsonl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QList<ClaudeSession> sessions = history.sessions(project);
    QStringList ids;
    for (const ClaudeSession &session : sessions)
        ids.append(session.id);
    ASSERT_EQ(sessions.size(), 3) << ids.join(' ').toStdString();
    EXPECT_EQ(sessions[0].id, idB);
    // The two older ones share their time: listing order decides, which the sort keeps.
    EXPECT_TRUE(ids.contains(upperC)); // listed with its upper-case name as found
    const qint64 reads = history.readCount();

    // Unchanged: nothing is read again; a touched file alone is.
    EXPECT_EQ(history.sessions(project), sessions);
    EXPECT_EQ(history.readCount(), reads);
    setModified(dir.filePath(folder + idA + ".jsonl"), 1'700'000'000);
    EXPECT_EQ(history.sessions(project), sessions);
    EXPECT_EQ(history.readCount(), reads + 1);

    // Found by id (either case), and the project of a session.
    EXPECT_EQ(history.session(idB.toUpper(), project)->title, "newer");
    EXPECT_FALSE(history.session("not-a-uuid", project));
    EXPECT_FALSE(history.session(QStringLiteral("6b0e9f70-9283-44b5-aef0-6c7d8e9fa0b1"), project));
    EXPECT_EQ(history.projectPath(idB, {"/elsewhere", project}), project);
    EXPECT_EQ(history.projectPath(QStringLiteral("6b0e9f70-9283-44b5-aef0-6c7d8e9fa0b1"), {project}), std::nullopt);
    EXPECT_EQ(ClaudeHistory::projectPath(sessions[0], {"/elsewhere", "/home/me/Web-App-io", project}),
              "/home/me/Web-App-io"); // the same folder name
    EXPECT_EQ(ClaudeHistory::projectPath(sessions[0], {}), std::nullopt);

    // Two paths with one folder name list the sessions twice; no paths list nothing.
    EXPECT_EQ(history.sessions(QStringList{project, "/home/me/Web-App-io"}).size(), 6);
    EXPECT_TRUE(history.sessions(QStringList{}).isEmpty());
    EXPECT_TRUE(history.sessions("/no/such/project").isEmpty());
}

TEST(ClaudeSessionList, AGrowingTranscriptIsReadOnFromWhereItStopped)
{
    const test::TempDir dir;
    ClaudeHistory history(dir.filePath("projects"));
    const QString path =
        dir.write("projects/" + ClaudeHistory::folderName(project) + "/" + idA + ".jsonl",
                  t::lines({t::user("first", "2025-06-01T10:00:00.000Z"),
                            t::assistant({t::bash("make")}, "2025-06-01T10:01:00.000Z")}));
    // The last line is still being written: it counts now, and again once it is complete.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    const QByteArray partial = t::line(t::user("second", "2025-06-01T10:02:00.000Z"));
    file.write(partial);
    file.flush();
    // What the cache gives always equals a whole read of the file as it is.
    const auto check = [&]() -> std::optional<ClaudeSession> {
        const auto cached = history.session(idA, project);
        const auto whole = ClaudeHistory::summarize(path);
        EXPECT_TRUE(whole);
        EXPECT_EQ(cached, whole.valueOr(std::nullopt));
        EXPECT_TRUE(cached);
        return cached;
    };
    EXPECT_EQ(check()->promptCount, 2);
    file.write("\n" + t::line(t::assistant({t::bash("make test")}, "2025-06-01T10:03:00.000Z")) + "\n");
    file.flush();
    const auto grown = check();
    EXPECT_EQ(grown->promptCount, 2);
    EXPECT_EQ(grown->recentCommands.size(), 2);
    EXPECT_EQ(grown->recentCommands.last().index, 1);

    // Rewritten with other bytes before the resume point: read again from the start.
    file.close();
    dir.write("projects/" + ClaudeHistory::folderName(project) + "/" + idA + ".jsonl",
              t::lines({t::user("rewritten and longer than before", "2025-06-03T10:00:00.000Z"),
                        t::assistant({t::textBlock("ok")}, "2025-06-03T10:01:00.000Z"),
                        t::assistant({t::textBlock("ok")}, "2025-06-03T10:02:00.000Z")}));
    const auto rewritten = check();
    EXPECT_EQ(rewritten->promptCount, 1);
    EXPECT_EQ(rewritten->title, "rewritten and longer than before");
}

TEST(ClaudeSessionList, SearchIgnoresCaseAndDiacritics)
{
    ClaudeSession session;
    session.title = "Fixing the build";
    session.promptsText = QString::fromUtf16(u"Bitte die Men\u00FC-Leiste pr\u00FCfen\n");
    EXPECT_TRUE(session.matches("  "));
    // The search made once per keystroke answers as the text form does.
    const struct {
        const char16_t *query;
        bool found;
    } cases[] = {{u"fix", true}, {u"\nFIX\u2028", true}, {u"menu-leiste", true}, {u"PR\u00DCFEN", true},
        {u"deploy", false}, {u"build\nBitte", false}};
    for (const auto &c : cases) {
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(session.matches(query), c.found) << query.toStdString();
        EXPECT_EQ(session.matches(LocalizedSearch(trimmedWithLineBreaks(query))), c.found) << query.toStdString();
    }
}
