// The chat reader over real transcript files: the details line, the header's buttons by the
// chat's state, reading (spinner, the turns, an unreadable file, an empty chat), reloads that
// keep the find bar and the open work lists, find in the chat through the bar and its keys,
// and a long chat that keeps few row widgets alive.
#include "Quorvel/Chats/ConversationView.h"

#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Chats/ChatTurnList.h"
#include "Quorvel/Chats/ChatTurnModel.h"
#include "Quorvel/Chats/MessageRow.h"
#include "Quorvel/Chats/ReplyBlock.h"
#include "Quorvel/Chats/RunningLabel.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Shell/KeyTable.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/TranscriptFixtures.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/TimeZoneGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
namespace t = quorvel::test::transcript;

namespace {

// All messages carry the same time, so their order in the file is what sets them apart.
const QString conversationAt = QStringLiteral("2025-06-01T10:00:00.000Z");

// A short chat: a prompt, a reply whose work ran a command, a second prompt and a reply.
QByteArray conversationChat()
{
    // Five lines make four turns: the command and the answer after it belong to one reply. The
    // tests count on this, with the first reply at row 1 and its command inside the work list.
    return t::lines({
        t::user(QStringLiteral("Fix the flaky login test"), conversationAt, QStringLiteral("main")),
        t::assistant({t::bash(QStringLiteral("npm test -- auth"))}, conversationAt),
        t::assistant({t::textBlock(QStringLiteral("The login test waited on a timer; it uses a fake clock now."))},
            conversationAt),
        t::user(QStringLiteral("Thanks! Now check the signup page"), conversationAt),
        t::assistant({t::textBlock(QStringLiteral("Signup looks fine."))}, conversationAt),
    });
}

// Describes the chat as a list of sessions would hand it over. The title has markup and an
// ampersand in it, to show that labels print such text as it is. The id can be replaced, because
// the view tells chats apart by it.
ClaudeSession conversationSession(
    const QString &file, const QString &id = QStringLiteral("5f0c3e4a-1111-4222-8333-444455556666"))
{
    ClaudeSession session;
    session.id = id;
    session.title = QStringLiteral("Fix <b>flaky</b> tests & more");
    session.startedAt = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    session.lastActivityAt = QDateTime(QDate(2025, 6, 1), QTime(10, 30), Qt::UTC);
    session.promptCount = 2;
    session.fileURL = file;
    return session;
}

// Holds one reader and what it needs. The view is the last field and so is destroyed first, while
// the state, the project and the counters its callbacks write to still exist.
struct ReaderPage {
    test::AppStateFixture app;
    AppState &state = app.make();
    test::TempDir files;
    Project project;
    int closes = 0;
    int trashes = 0;
    std::unique_ptr<ConversationView> view;

    ReaderPage() { project.folderPath = files.mkdir(QStringLiteral("project")); }

    // Replaces the view, so a reference from an earlier call is dangling afterwards. Nothing is
    // shown yet and no event loop runs in here, which lets a test look at the loading state first.
    ConversationView &open(const ClaudeSession &session, CodingAgent agent = CodingAgent::claude,
        const std::optional<RunningChat> &running = std::nullopt, const std::optional<QUrl> &link = std::nullopt,
        bool withTrash = true)
    {
        // The callbacks hold this page's address, so the page must stay where it is while the view
        // lives. Without a trash the view gets an empty action and builds no button for it.
        view = std::make_unique<ConversationView>(
            state, project, agent, session, running, link, [this] { ++closes; },
            withTrash ? ConversationView::Action([this] { ++trashes; }) : ConversationView::Action());
        view->resize(900, 700);
        return *view;
    }
    // The condition is tested before any waiting, so this returns at once when nothing is being
    // read. It therefore counts on the view being in its loading state as soon as a read is asked
    // for. After 20 seconds it gives up and returns false.
    bool read() const
    {
        return QTest::qWaitFor([this] { return !view->isLoading(); }, 20000);
    }
    // A widget has the keyboard focus only in the active window, so the tests for keys and focus
    // need the window to be active and not just visible.
    void show()
    {
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    // Replaces the whole text in one go, so the search runs for the full text and not for each
    // letter. Setting text this way emits textChanged but not textEdited.
    void type(const QString &text) { view->findBar()->field()->setText(text); }
    qsizetype liveRows() const
    {
        // Rows given up with deleteLater() stay children until their event is handled. Handling
        // those events first keeps them out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChildren<MessageRow *>().size() + view->findChildren<ReplyBlock *>().size();
    }
};

} // namespace

// The parts are joined by dots, and a missing branch or an empty list of models leaves no dot
// behind. The number of prompts stays even when it is 0.
TEST(ConversationView, DetailsLine)
{
    struct Case {
        const char *locale;
        qint64 prompts;
        std::optional<QString> branch;
        QStringList models;
        QString expected;
    };
    // The locale sets the date, the clock and the word for yesterday, while the words around them
    // stay English. In en_US the space before AM is the narrow no-break space U+202F, so an
    // ordinary space would fail the comparison.
    const Case cases[] = {
        {"en_US", 1, std::nullopt, {},
            QStringLiteral("Started Jun 1, 2025, 10:05\u202FAM · last used yesterday · 1 prompt")},
        {"en_US", 0, QStringLiteral("main"), {},
            QStringLiteral("Started Jun 1, 2025, 10:05\u202FAM · last used yesterday · 0 prompts · main")},
        {"en_US", 12, QStringLiteral("feature/x"),
            {QStringLiteral("claude-opus-4"), QStringLiteral("claude-sonnet-4-5")},
            QStringLiteral("Started Jun 1, 2025, 10:05\u202FAM · last used yesterday · 12 prompts · feature/x · "
                           "claude-opus-4 · claude-sonnet-4-5")},
        {"de_DE", 2, std::nullopt, {QStringLiteral("gpt-5")},
            QStringLiteral("Started 1. Juni 2025, 10:05 · last used gestern · 2 prompts · gpt-5")},
    };
    // In New York 14:05 UTC is 10:05 in June. The last use is 11:00 on June 2 and now is 08:00 on
    // June 3, which is 21 hours but reads as yesterday: the days of the calendar count, not 24
    // hours.
    const QTimeZone zone("America/New_York");
    const QDateTime now(QDate(2025, 6, 3), QTime(12, 0), Qt::UTC);
    for (const Case &c : cases) {
        ClaudeSession session;
        session.startedAt = QDateTime(QDate(2025, 6, 1), QTime(14, 5), Qt::UTC);
        session.lastActivityAt = QDateTime(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC);
        session.promptCount = c.prompts;
        session.gitBranch = c.branch;
        session.models = c.models;
        EXPECT_EQ(ConversationView::details(session, now, zone, c.locale), c.expected) << c.locale;
    }
}

// Each row gives the chat's state and then what the header must show for it. An idle chat offers
// Resume; a running one shows the label in its place and locks the trash. The button for the
// terminal needs a chat running in a tab, as elsewhere there is no tab to go to.
TEST(ConversationView, HeaderFollowsTheChatsRunningStateLinkAndTrash)
{
    struct Case {
        const char *name;
        CodingAgent agent;
        std::optional<RunningChat> running;
        std::optional<QUrl> link;
        bool withTrash;
        bool resume, label, showTerminal, t3, trashEnabled;
    };
    const QUuid tab = QUuid::createUuid();
    const Case cases[] = {
        {"idle", CodingAgent::claude, std::nullopt, std::nullopt, true, true, false, false, false, true},
        {"in a tab", CodingAgent::claude, RunningChat::inTab(tab, ClaudeActivity::ready(), CodingAgent::claude),
            QUrl(QStringLiteral("t3code://threads/abc")), true, false, true, true, true, false},
        {"elsewhere", CodingAgent::claude, RunningChat::elsewhere(), std::nullopt, true, false, true, false, false,
            false},
        {"codex", CodingAgent::codex, std::nullopt, std::nullopt, false, true, false, false, false, false},
    };
    for (const Case &c : cases) {
        ReaderPage page;
        const QString file = page.files.write(QStringLiteral("chat.jsonl"), conversationChat());
        ConversationView &view = page.open(conversationSession(file), c.agent, c.running, c.link, c.withTrash);
        // The view has not been shown, so isVisible() would be false for every button.
        // isVisibleTo() asks whether the button would show if the view did.
        EXPECT_EQ(view.resumeButton()->isVisibleTo(&view), c.resume) << c.name;
        EXPECT_EQ(view.runningLabel()->isVisibleTo(&view), c.label) << c.name;
        EXPECT_EQ(view.showTerminalButton()->isVisibleTo(&view), c.showTerminal) << c.name;
        EXPECT_EQ(view.t3CodeButton()->isVisibleTo(&view), c.t3) << c.name;
        // The button does not exist at all without a trash action. The assert ends the test on a
        // mismatch, before the pointer is used below.
        ASSERT_EQ(view.trashButton() != nullptr, c.withTrash) << c.name;
        if (c.withTrash) {
            EXPECT_EQ(view.trashButton()->isEnabled(), c.trashEnabled) << c.name;
            EXPECT_EQ(view.trashButton()->toolTip(),
                c.running ? u"Quit Claude in this chat before moving it to the Trash"_qs
                          : u"Move this chat to the Trash"_qs)
                << c.name;
        }
        if (c.running)
            EXPECT_EQ(view.runningLabel()->running(), *c.running) << c.name;
        EXPECT_FALSE(view.copyButton()->isEnabled()) << "not while loading: " << c.name;
        // Lets the read end before the page with its temporary folder goes away at the end of this
        // round.
        ASSERT_TRUE(page.read());
    }

    // A second page with an idle chat, for what does not depend on the running state: texts,
    // tooltips and what the two buttons report.
    ReaderPage page;
    ConversationView &view
        = page.open(conversationSession(page.files.write(QStringLiteral("c.jsonl"), conversationChat())));
    // Outside text as it is, the title on at most two lines.
    EXPECT_EQ(view.titleLabel()->fullText(), u"Fix <b>flaky</b> tests & more"_qs);
    EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.detailsLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.backButton()->toolTip(), u"Back to all sessions (Ctrl+[)"_qs);
    EXPECT_EQ(view.findButton()->toolTip(), u"Find in this chat (Ctrl+F)"_qs);
    EXPECT_EQ(view.findBar()->previousButton()->toolTip(), u"Previous match (Ctrl+Shift+G)"_qs);
    EXPECT_EQ(view.findBar()->nextButton()->toolTip(), u"Next match (Ctrl+G)"_qs);
    EXPECT_EQ(view.findBar()->field()->placeholderText(), u"Find in this chat"_qs);
    EXPECT_EQ(view.findBar()->closeButton()->text(), u"Done"_qs);
    // The buttons just call the page's callbacks, which count. The view neither closes nor moves
    // the file by itself, so it can be used further.
    view.trashButton()->click();
    view.backButton()->click();
    EXPECT_EQ(page.trashes, 1);
    EXPECT_EQ(page.closes, 1);
    // Taking over the running state later shows the label in place of Resume.
    view.setChat(view.session(), RunningChat::elsewhere(), std::nullopt);
    EXPECT_FALSE(view.resumeButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.trashButton()->isEnabled());
    ASSERT_TRUE(page.read());
}

// Follows one read from the spinner to the turns, then compares the copied text with the Markdown
// made straight from the same messages.
TEST(ConversationView, ReadsTheChatIntoTurnsAndCopiesItAsMarkdown)
{
    ReaderPage page;
    const ClaudeSession session
        = conversationSession(page.files.write(QStringLiteral("chat.jsonl"), conversationChat()));
    ConversationView &view = page.open(session);
    // The read ends while the event loop runs, and none has run since open(), so the loading state
    // can be seen here without a race.
    EXPECT_EQ(view.readState(), ConversationView::ReadState::loading);
    EXPECT_NE(view.shownContent(), view.turnList()) << "the spinner while the first read runs";
    ASSERT_TRUE(page.read());
    EXPECT_EQ(view.readState(), ConversationView::ReadState::read);
    EXPECT_EQ(view.shownContent(), view.turnList());
    // The same file is read directly with a limit of 2000 messages. The view must hold exactly
    // what that gives.
    ASSERT_EQ(view.messages(), ClaudeHistory::conversation(session, 2000).value());
    EXPECT_EQ(view.turnModel()->rowCount(), 4);
    ASSERT_TRUE(view.copyButton()->isEnabled());
    // Emptied first, so text left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    view.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        ClaudeHistory::markdown(session.title, view.messages(), CodingAgent::claude));
}

// Each file that cannot be read gives its own sentence and a page that says so, while an empty
// file is a chat that was read and has no turns. In all these cases the rest of the header must go
// on working.
TEST(ConversationView, AnUnreadableOrEmptyChat)
{
    struct Case {
        const char *name;
        CodingAgent agent;
        QString file;
        bool read;
        QString error;
    };
    ReaderPage page;
    // Opening a FIFO to read normally blocks until something writes to it. The reader has to
    // notice the kind of file first, or the read would hang and the wait below would run out.
    const QString fifo = page.files.filePath(QStringLiteral("fifo.jsonl"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The file ending in .zst holds plain text, so it can be opened but not decompressed, which
    // gives a different error from the files that cannot be opened. The empty file expects no
    // error at all.
    const Case cases[] = {
        {"missing", CodingAgent::claude, page.files.filePath(QStringLiteral("gone.jsonl")), false,
            QStringLiteral("The file “gone.jsonl” couldn’t be opened because there is no such file.")},
        {"a FIFO", CodingAgent::claude, fifo, false,
            QStringLiteral("The file “fifo.jsonl” couldn’t be opened because it isn’t a regular file.")},
        {"a folder", CodingAgent::codex, page.files.mkdir(QStringLiteral("rollout-x.jsonl")), false,
            QStringLiteral("The file “rollout-x.jsonl” couldn’t be opened because it isn’t a regular file.")},
        {"not zstd", CodingAgent::codex, page.files.write(QStringLiteral("rollout-y.jsonl.zst"), "plain text\n"), false,
            QStringLiteral("The file “rollout-y.jsonl.zst” couldn’t be decompressed.")},
        {"empty", CodingAgent::claude, page.files.write(QStringLiteral("empty.jsonl"), {}), true, {}},
    };
    for (const Case &c : cases) {
        // One page serves all rounds. Each open() destroys the view of the round before, so the
        // reference is good for this round alone.
        ConversationView &view = page.open(conversationSession(c.file), c.agent);
        ASSERT_TRUE(page.read()) << c.name;
        EXPECT_EQ(view.readState(), c.read ? ConversationView::ReadState::read : ConversationView::ReadState::failed)
            << c.name;
        EXPECT_EQ(view.errorText(), c.error) << c.name;
        EXPECT_EQ(view.copyButton()->isEnabled(), c.read) << c.name;
        // Looks only inside the part shown now, so a matching label elsewhere in the view would
        // not count.
        const QList<QLabel *> labels = view.shownContent()->findChildren<QLabel *>();
        const bool saysSo = std::any_of(labels.begin(), labels.end(),
            [](const QLabel *label) { return label->text() == u"This session can’t be read"_qs; });
        EXPECT_EQ(saysSo, !c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(view.shownContent(), view.turnList()) << c.name;
            EXPECT_EQ(view.turnModel()->rowCount(), 0) << c.name;
        }
        // Find finds nothing, and the header keeps working.
        view.openFind();
        page.type(QStringLiteral("login"));
        EXPECT_EQ(view.findBar()->countText(), u"Not found"_qs) << c.name;
        EXPECT_FALSE(view.findBar()->nextButton()->isEnabled()) << c.name;
        EXPECT_TRUE(view.resumeButton()->isEnabled()) << c.name;
    }
}

// Walks the find bar through its states in one chat: typed too early, counted, stepped, matched
// inside closed work, not found, blank and closed. Later steps build on the earlier ones; the work
// list opened on the way is still open at the end.
TEST(ConversationView, FindCountsStepsAndGoesToTheCurrentMatch)
{
    ReaderPage page;
    ConversationView &view
        = page.open(conversationSession(page.files.write(QStringLiteral("c.jsonl"), conversationChat())));
    // Typing before the chat is read finds nothing; the matches appear when it is.
    view.openFind();
    // Capitals do not matter: "LOGIN" finds "login" in the first prompt and in the first answer.
    // The text typed now is kept and searched again when the chat has been read.
    page.type(QStringLiteral("LOGIN"));
    EXPECT_EQ(view.findBar()->countText(), u"Not found"_qs);
    page.show();
    ASSERT_TRUE(page.read());
    const QList<qint64> matches = view.find().matchIDs();
    // Asserted and not just expected, because the first match is taken from the list below.
    ASSERT_EQ(matches.size(), 2) << "the prompt and the answer";
    EXPECT_EQ(view.findBar()->countText(), u"1 of 2"_qs);
    EXPECT_EQ(view.find().currentMatchID(), matches.first());
    EXPECT_TRUE(view.openWork().isEmpty()) << "a match in the answer leaves its work list closed";

    // Return in the field and the next button step, wrapping round; Previous goes back.
    QTest::keyClick(view.findBar()->field(), Qt::Key_Return);
    EXPECT_EQ(view.findBar()->countText(), u"2 of 2"_qs);
    view.findBar()->nextButton()->click();
    EXPECT_EQ(view.findBar()->countText(), u"1 of 2"_qs);
    view.findBar()->previousButton()->click();
    EXPECT_EQ(view.findBar()->countText(), u"2 of 2"_qs);

    // A match in a work step's command opens that reply's work list and centres its turn.
    page.type(QStringLiteral("npm test"));
    EXPECT_EQ(view.findBar()->countText(), u"1 of 1"_qs);
    // A match names a message, and a reply can hold several of them, so the message has to be
    // turned into its row. The command belongs to the first reply, at row 1 after the first
    // prompt.
    const int row = view.turnModel()->rowOfMessage(*view.find().currentMatchID());
    ASSERT_EQ(row, 1);
    // Open work is kept by the id of the turn and not by its row.
    EXPECT_EQ(view.openWork(), QSet<qint64> {view.turnModel()->turn(row).id()});
    auto *block = qobject_cast<ReplyBlock *>(view.turnList()->rowWidget(row));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isOpen());
    // Measured open, with the turns under it moved down.
    view.turnList()->flush();
    // The flush above carries out pending layout first; without it the heights could still be
    // those of the closed work list. A row then starts where the one before it ends, plus the
    // fixed spacing.
    const ChatTurnList &list = *view.turnList();
    EXPECT_EQ(list.rowHeight(row), block->heightForWidth(block->width()));
    EXPECT_EQ(list.rowTop(row + 1), list.rowTop(row) + list.rowHeight(row) + ChatTurnList::spacing);

    // Nothing found: no count of matches, the buttons off and Return does nothing.
    page.type(QStringLiteral("nowhere"));
    EXPECT_EQ(view.findBar()->countText(), u"Not found"_qs);
    // With no match there is nothing to step to, so the buttons are off and Return in the field
    // must be harmless.
    EXPECT_FALSE(view.findBar()->previousButton()->isEnabled());
    QTest::keyClick(view.findBar()->field(), Qt::Key_Return);
    page.type(QStringLiteral("   "));
    // Spaces alone are no search: the count is empty here, and does not say "Not found".
    EXPECT_EQ(view.findBar()->countText(), QString());

    // Done closes: no text, no matches; the work list opened for a match stays open.
    page.type(QStringLiteral("login"));
    view.findBar()->closeButton()->click();
    EXPECT_FALSE(view.findBar()->isVisibleTo(&view));
    EXPECT_FALSE(view.find().finding());
    EXPECT_TRUE(view.find().matchIDs().isEmpty());
    EXPECT_TRUE(view.findBar()->field()->text().isEmpty());
    // The one open list is that of the reply with the command; searching for "login" and closing
    // the bar opened and closed none.
    EXPECT_EQ(view.openWork().size(), 1);
}

// The window is shown and active here because shortcuts and focus depend on it. The keys go partly
// to the view and partly to the field, as both must lead to the same commands.
TEST(ConversationView, KeysOpenFindStepCloseAndGoBack)
{
    ReaderPage page;
    ConversationView &view
        = page.open(conversationSession(page.files.write(QStringLiteral("c.jsonl"), conversationChat())));
    page.show();
    ASSERT_TRUE(page.read());
    // The focus starts in the list, so the test shows that Ctrl+F works from there and moves the
    // focus into the field.
    view.turnList()->setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view.findBar()->isVisibleTo(&view));
    EXPECT_TRUE(view.findBar()->field()->hasFocus());
    // Typed letter by letter, so the search also runs for the parts of the word; the count belongs
    // to the whole word, with the first match current.
    QTest::keyClicks(view.findBar()->field(), QStringLiteral("login"));
    EXPECT_EQ(view.findBar()->countText(), u"1 of 2"_qs);
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(view.findBar()->countText(), u"2 of 2"_qs);
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.findBar()->countText(), u"1 of 2"_qs);
    QTest::keyClick(&view, Qt::Key_F3);
    EXPECT_EQ(view.findBar()->countText(), u"2 of 2"_qs);

    // Ctrl+F with the bar open keeps its text.
    view.turnList()->setFocus();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(view.findBar()->field()->text(), u"login"_qs);
    EXPECT_TRUE(view.findBar()->field()->hasFocus());

    QTest::keyClick(view.findBar()->field(), Qt::Key_Escape);
    EXPECT_FALSE(view.findBar()->isVisibleTo(&view));
    EXPECT_FALSE(view.find().finding());
    EXPECT_EQ(page.closes, 0) << "Escape closes the bar only";

    // Ctrl+[ and Alt+Left both go back. The page's callback just counts, so the view is still
    // there for the second key and the count reaches 2.
    QTest::keyClick(&view, Qt::Key_BracketLeft, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(page.closes, 2);
    EXPECT_TRUE(KeyTable::shortcuts(KeyTable::Command::back, true).isEmpty()) << "a focused terminal keeps them";
}

// Covers the three ways a chat can be handed in again: the same one with news, the same one
// unchanged, and another one. The first reads behind the old turns, the second reads nothing, and
// the third starts afresh.
TEST(ConversationView, AReloadKeepsTheOldTurnsUntilItEndsAndKeepsFindAndOpenWork)
{
    ReaderPage page;
    const QString file = page.files.write(QStringLiteral("c.jsonl"), conversationChat());
    ClaudeSession session = conversationSession(file);
    ConversationView &view = page.open(session);
    page.show();
    ASSERT_TRUE(page.read());
    view.openFind();
    page.type(QStringLiteral("npm test"));
    ASSERT_EQ(view.openWork().size(), 1);
    // The address is kept to see after the reload that the first turn still has the very same
    // widget and was not built again.
    QWidget *firstTurn = view.turnList()->rowWidget(0);
    ASSERT_NE(firstTurn, nullptr);

    // The chat went on; the list hands it in with a later last activity.
    page.files.write(QStringLiteral("c.jsonl"),
        conversationChat() + t::lines({t::user(QStringLiteral("Run npm test again"), conversationAt)}));
    // The later time is what makes the view read again. The same session with an unchanged time is
    // taken as nothing new, as the second hand-in below shows.
    session.lastActivityAt = session.lastActivityAt.addSecs(60);
    view.setChat(session, std::nullopt, std::nullopt);
    // Checked before any event loop runs, so the new read cannot have replaced the turns yet.
    EXPECT_EQ(view.turnModel()->rowCount(), 4) << "the old turns stay while the chat is read again";
    EXPECT_EQ(view.shownContent(), view.turnList());
    ASSERT_TRUE(page.read());
    EXPECT_EQ(view.turnModel()->rowCount(), 5);
    // The new prompt holds "npm test" as well, so the command and the prompt make two matches, and
    // the first stays current.
    EXPECT_EQ(view.findBar()->countText(), u"1 of 2"_qs) << "the text stays, the matches are counted again";
    EXPECT_EQ(view.openWork().size(), 1);
    EXPECT_EQ(view.turnList()->rowWidget(0), firstTurn) << "unchanged turns keep their widgets";

    // The same chat handed in again, unchanged: nothing is read.
    view.setChat(session, std::nullopt, std::nullopt);
    // Had a read been started, the view would be loading right after the call, so no wait is
    // needed here.
    EXPECT_FALSE(view.isLoading());

    // Another chat: its work lists start closed and nothing of the old one shows meanwhile.
    ClaudeSession other = conversationSession(file, QStringLiteral("6f0c3e4a-1111-4222-8333-444455556666"));
    view.setChat(other, std::nullopt, std::nullopt);
    EXPECT_TRUE(view.openWork().isEmpty());
    EXPECT_NE(view.shownContent(), view.turnList());
    ASSERT_TRUE(page.read());
    EXPECT_EQ(view.turnModel()->rowCount(), 5);
}

// A chat of 2000 messages must not hold 2000 widgets. The test counts the live rows at the top, in
// the middle, at the end and after a jump to a match far away.
TEST(ConversationView, ALongChatKeepsTheRowWidgetsOfAFewScreens)
{
    ReaderPage page;
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes += t::line(t::user(QStringLiteral("Prompt %1: please look at the parser again").arg(i), conversationAt))
            + '\n';
        // The answers repeat their sentence one to five times, by the remainder of the number
        // divided by 5, so the rows differ in height and positions cannot be had by multiplying
        // one height.
        bytes += t::line(t::assistant(
                     {t::textBlock(QStringLiteral("Answer %1, with a few words to wrap. ").arg(i).repeated(i % 5 + 1))},
                     conversationAt))
            + '\n';
    }
    ConversationView &view = page.open(conversationSession(page.files.write(QStringLiteral("long.jsonl"), bytes)));
    page.show();
    ASSERT_TRUE(page.read());
    ASSERT_EQ(view.messages().size(), 2000);
    view.turnList()->flush();
    // The limit for live row widgets at any place the test scrolls to, set against 2000 messages
    // in the chat.
    const qsizetype bound = 120;
    EXPECT_LE(page.liveRows(), bound);
    QScrollBar *bar = view.turnList()->verticalScrollBar();
    // Both positions are worked out before the first scroll, so a range that changes as rows are
    // measured does not move the second one.
    for (const int at : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        view.turnList()->flush();
        EXPECT_LE(page.liveRows(), bound) << at;
    }
    // Finding a late message builds its turn and centres it.
    view.openFind();
    // The prompts run from 0 to 999, so this one is not there.
    page.type(QStringLiteral("Prompt 1500:"));
    EXPECT_EQ(view.findBar()->countText(), u"Not found"_qs);
    page.type(QStringLiteral("Prompt 777:"));
    // Prompt 777 is at row 1554, as each round adds a prompt and an answer. The row is far from
    // the end of the chat, where the last scroll stopped.
    const int row = view.turnModel()->rowOfMessage(*view.find().currentMatchID());
    ASSERT_NE(view.turnList()->rowWidget(row), nullptr);
    const ChatTurnList &list = *view.turnList();
    // The middle of the row, less the scroll offset, must be the middle of the viewport. One pixel
    // of leeway covers the halves lost in whole-number division.
    EXPECT_NEAR(list.rowTop(row) + list.rowHeight(row) / 2 - bar->value(), list.viewport()->height() / 2, 1);
    // The jump must not leave the rows it passed over alive.
    EXPECT_LE(page.liveRows(), bound);
    // The one match stays current, and stepping does not scroll to it again.
    bar->setValue(0);
    // With a single match, next and previous both land on the match that is already current. As
    // the current match does not change, the list must stay at the top where the reader scrolled
    // it.
    view.findBar()->nextButton()->click();
    view.findBar()->previousButton()->click();
    EXPECT_EQ(bar->value(), 0);
}
