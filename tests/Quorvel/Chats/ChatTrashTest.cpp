// The trash footer of the Claude chat list over a real state: Claude Code's history and the
// Trash live in a temporary HOME and XDG_DATA_HOME on one file system, each chat with its
// transcript, side folder and file history. The questions and alerts are answered by the
// test, except where the message boxes themselves are under test.
#include "Quorvel/Chats/ChatTrashFooter.h"
#include "Quorvel/Chats/TrashedChatsList.h"
#include "Quorvel/Main/Popover.h"
#include "Quorvel/Style/ElidedLabel.h"

#include "../App/AppStateFixture.h"
#include "QuorvelCore/Agents/TranscriptFixtures.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
namespace t = quorvel::test::transcript;

namespace {

// The number fills the last group of a UUID, padded to 12 decimal digits: 1 gives
// 5a6b7c8d-9e0f-4a1b-8c2d-000000000001. Chats made with different numbers in one test therefore
// get files of their own.
QString chatTrashID(int n)
{
    return QStringLiteral("5a6b7c8d-9e0f-4a1b-8c2d-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Member order matters, as members are destroyed in reverse: the host goes first and takes its
// child footer with it while the state still exists, and the environment is restored before the
// temporary folder goes.
struct ChatTrashFixture {
    // The answer is kept rather than called, so a test can look at the footer while the question
    // is open, answer late, or answer an older question after a newer one.
    struct Question {
        QString title;
        QString message;
        std::function<void(bool)> answer;
    };
    struct Alert {
        QString title;
        QString message;
        // Equality lets a test compare the whole list of alerts at once, which also catches an
        // extra alert.
        friend bool operator==(const Alert &, const Alert &) = default;
    };

    AppStateFixture fixture;
    EnvironmentGuard environment;
    QString claude;
    QString main;
    QString api;
    QString elsewhere;
    QUuid projectID;
    QList<Question> questions;
    QList<Alert> alerts;
    QWidget host;
    // Owned by the host, its parent; nothing here deletes it.
    ChatTrashFooter *footer = nullptr;

    // With false, neither the confirmer nor the alerter is set, so the footer asks through its own
    // message boxes and the two lists stay empty.
    explicit ChatTrashFixture(bool answersItself = true)
    {
        // Both variables are set before the history and the state are made, so that what they look
        // up under HOME or the data folder lands in the temporary one. The Trash is then
        // share/Trash, the path the tests below empty.
        environment.set("HOME", fixture.data.path());
        environment.set("XDG_DATA_HOME", fixture.data.filePath("share"));
        claude = fixture.data.mkdir(".claude");
        // This is the same projects folder that chat() writes into, so a transcript written there
        // can be looked up at once.
        fixture.claudeHistory = std::make_unique<ClaudeHistory>(claude + "/projects");
        main = fixture.data.mkdir("app");
        api = fixture.data.mkdir("api");
        elsewhere = fixture.data.mkdir("elsewhere");
        // The project under test has two folders, the main one at index 0 and the added one at
        // index 1. The third folder belongs to a project of its own, whose chats must not be
        // counted.
        projectID = fixture.library->addProject(main).projectID;
        fixture.library->addFolder(api, projectID);
        fixture.library->addProject(elsewhere);
        // This has to come before the first use of state(), which dereferences the pointer without
        // a check.
        fixture.make();
        // By default no process counts as alive, so no chat is held back as running. The test of
        // failed moves replaces this check.
        state().setProcessIsAlive([](qint32) { return false; });

        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // An empty widget with all the stretch takes the spare height, as a chat list would, and
        // leaves the footer at the bottom with its own height.
        layout->addWidget(new QWidget, 1);
        footer = new ChatTrashFooter(state(), project(), &host);
        layout->addWidget(footer);
        if (answersItself) {
            footer->setConfirmer(
                [this](const QString &title, const QString &message, std::function<void(bool)> answer) {
                    questions.append({title, message, std::move(answer)});
                });
            footer->setAlerter([this](const QString &title, const QString &message) {
                alerts.append({title, message});
            });
        }
        // The width is chosen so that a short title fits the notice uncut beside both buttons; the
        // checks for an uncut text depend on it.
        host.resize(640, 400);
        host.show();
    }

    AppState &state() { return *fixture.state; }
    // Read from the library at each call, so a folder added during a test is in the next result.
    Project project() { return *fixture.library->project(projectID); }

    // A chat of the folder with its side folder and file history; its session as the
    // history lists it.
    ClaudeSession chat(const QString &folder, int n, const QString &prompt = QStringLiteral("hello"))
    {
        // One ID ties the three parts together: the transcript and the side folder sit in the
        // folder's history, while the file history lies outside it under the ID alone. A move that
        // took just the history folder's entries would leave the last one behind.
        const QString id = chatTrashID(n);
        const QString history = ".claude/projects/" + ClaudeHistory::folderName(folder) + "/";
        fixture.data.write(history + id + ".jsonl", t::lines({t::user(prompt, "2025-06-01T10:00:00.000Z")}));
        fixture.data.write(history + id + "/subagents/agent-1.jsonl", "{}\n");
        fixture.data.write(".claude/file-history/" + id + "/edit@v1", "before");
        // The lookup result is dereferenced unchecked, so the transcript has to be written first.
        // The session is a snapshot: its file path stays usable for checks after the file has
        // moved.
        return *fixture.claudeHistory->session(id, folder);
    }

    // Asks to trash the chat and answers yes.
    void trash(const ClaudeSession &session)
    {
        // The question arrives during this call, and the move runs inside the answer, so callers
        // can check the result without an event loop. Questions are not removed once answered,
        // hence the last one is taken. A failed assertion leaves just this helper, not the test.
        footer->request(session);
        ASSERT_FALSE(questions.isEmpty());
        questions.last().answer(true);
    }

    // Visibility is asked relative to the host, so it tells whether the footer hid itself, not
    // whether the window is on screen.
    bool footerShows() const { return footer->isVisibleTo(&host); }
    bool shows(const char *part) const { return widgetPartShows(*footer, part); }
    QString recentlyDeleted() const { return widgetPart<QToolButton>(*footer, "recentlyDeleted")->text(); }

    // The open popover's rows.
    QList<QWidget *> popoverRows() const
    {
        // With no popover open the result is an empty list, so a test can compare the row count
        // without checking first.
        Popover *popover = footer->trashedPopover();
        if (!popover)
            return {};
        QList<QWidget *> rows;
        for (TrashedChatsList *list : popover->findChildren<TrashedChatsList *>()) {
            // A list that is hidden in the popover is passed over, so its rows are not counted
            // along with those on show. Direct children only, since a row may hold further
            // widgets.
            if (list->isVisibleTo(popover))
                rows += list->rowArea()->widget()->findChildren<QWidget *>(
                    QStringLiteral("row"), Qt::FindDirectChildrenOnly);
        }
        return rows;
    }
    QString rowTitle(QWidget *row) const { return row->findChild<QLabel *>(QStringLiteral("title"))->text(); }
};

TEST(ChatTrash, AConfirmedMoveShowsTheNoticeAndACancelChangesNothing)
{
    ChatTrashFixture trash;
    EXPECT_FALSE(trash.footerShows()) << "no notice and nothing trashed here: no room taken";
    // Connected before the first question, so the count of 0 after the cancel means that no signal
    // was sent at all.
    QSignalSpy moved(trash.footer, &ChatTrashFooter::moved);
    // The ampersand and the tags show whether a title is taken literally: as rich text the tags
    // would vanish, and as a button-like label the ampersand would turn into a shortcut mark.
    const ClaudeSession chat = trash.chat(trash.api, 1, "Fix & <b>ship</b>");

    trash.footer->request(chat);
    ASSERT_EQ(trash.questions.size(), 1);
    EXPECT_EQ(trash.questions[0].title, "Move “Fix & <b>ship</b>” to the Trash?");
    EXPECT_EQ(trash.questions[0].message,
        "It leaves this list and Claude Code’s resume list. To get it back, use "
        "Recently Deleted at the bottom of this list.");
    // The chat is held as pending from the request until its answer, whichever way that goes.
    ASSERT_TRUE(trash.footer->trashing());
    EXPECT_EQ(trash.footer->trashing()->id, chat.id);
    trash.questions[0].answer(false);
    EXPECT_FALSE(trash.footer->trashing());
    EXPECT_TRUE(QFile::exists(chat.fileURL));
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(trash.footerShows());

    // A newer question makes the older one's answer count for nothing.
    const ClaudeSession other = trash.chat(trash.main, 2);
    trash.footer->request(other);
    trash.footer->request(chat);
    // Index 0 is the cancelled question, 1 asked about the other chat and 2 about this one. A yes
    // to index 1 must neither move the other chat nor end the pending question.
    trash.questions[1].answer(true);
    EXPECT_TRUE(QFile::exists(other.fileURL));
    EXPECT_EQ(trash.footer->trashing()->id, chat.id);

    trash.questions[2].answer(true);
    EXPECT_FALSE(trash.footer->trashing());
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().first().toString(), chat.id);
    EXPECT_FALSE(QFile::exists(chat.fileURL));
    EXPECT_FALSE(QFile::exists(trash.claude + "/file-history/" + chat.id));
    ASSERT_EQ(trash.state().trashedChats().size(), 1);
    // The notice holds the same record as the state, and a new record goes to the front of the
    // state's list.
    EXPECT_EQ(trash.footer->justTrashed(), trash.state().trashedChats().first());
    EXPECT_TRUE(trash.footerShows());
    for (const char *part : {"noticeSymbol", "notice", "noticePutBack", "dismiss", "recentlyDeleted"})
        EXPECT_TRUE(trash.shows(part)) << part;
    // The notice is an eliding label (no meta-object of its own to find it by).
    auto *notice = static_cast<ElidedLabel *>(widgetPart<QLabel>(*trash.footer, "notice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    EXPECT_EQ(notice->text(), "Moved “Fix & <b>ship</b>” to the Trash");
    EXPECT_EQ(widgetPart<QToolButton>(*trash.footer, "dismiss")->toolTip(), "Hide this message");
    // The notice keeps to the left, the button to the right, with the room between them.
    runEventLoop(50);
    // Geometry is meaningful only once the event loop has run the pending layout, hence the wait
    // before it.
    const QRect putBack = widgetPart<QPushButton>(*trash.footer, "noticePutBack")->geometry();
    // QRect::right() is the last pixel inside, so 1 leads to the first pixel outside and 8 is the
    // gap. A notice from 0 with width 200 ends at 199, and the button starts at 208.
    EXPECT_EQ(putBack.left(), notice->geometry().right() + 1 + 8);
    EXPECT_EQ(notice->text(), notice->fullText()) << "room enough for all of it";
    // The same pixel rule with a margin of 10: in a footer 640 wide the last pixel is 639, so the
    // button's last pixel is 629.
    EXPECT_EQ(
        widgetPart<QToolButton>(*trash.footer, "recentlyDeleted")->geometry().right(), trash.footer->width() - 1 - 10);
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (1)");
    EXPECT_EQ(widgetPart<QToolButton>(*trash.footer, "recentlyDeleted")->toolTip(),
        "Chats you moved to the Trash from here. Put them back from this list.");
    EXPECT_TRUE(trash.alerts.isEmpty());

    // Dismissed, the notice goes; the button stays while the chat is in the Trash.
    widgetPart<QToolButton>(*trash.footer, "dismiss")->click();
    EXPECT_FALSE(trash.footer->justTrashed());
    EXPECT_FALSE(trash.shows("notice"));
    EXPECT_FALSE(trash.shows("noticePutBack"));
    EXPECT_TRUE(trash.shows("recentlyDeleted"));

    // With room to spare no title loses a character, though text widths are fractional.
    for (int n = 0; n < 4; ++n) {
        // Numbers from 10 keep clear of the chats 1 and 2 above. Each move puts a new text into
        // the same label, so the pointer found earlier is still the one to read.
        trash.trash(trash.chat(trash.main, 10 + n, QStringLiteral("Fix login %1").arg(n)));
        runEventLoop(20);
        EXPECT_EQ(notice->text(), notice->fullText());
    }
}

TEST(ChatTrash, TheQuestionIsAMessageBoxThatCancelsByDefault)
{
    ChatTrashFixture trash(false);
    const ClaudeSession chat = trash.chat(trash.main, 1);
    // A closed box can remain a child of the host for a while, so the visible one is picked. A
    // null result means that the request opened no box.
    const auto ask = [&](const ClaudeSession &which) -> QMessageBox * {
        trash.footer->request(which);
        for (QMessageBox *box : trash.host.findChildren<QMessageBox *>(QStringLiteral("trashConfirmation"))) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    };
    // The move button is a custom one without a standard button value, so it is found by its text;
    // Cancel can be asked for directly.
    const auto button = [](QMessageBox *box, const QString &text) -> QAbstractButton * {
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    };

    QMessageBox *box = ask(chat);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Move “hello” to the Trash?");
    EXPECT_EQ(box->informativeText(), ChatTrashFooter::confirmationMessage());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton *move = button(box, "Move to Trash");
    ASSERT_TRUE(move);
    EXPECT_EQ(box->buttonRole(move), QMessageBox::DestructiveRole);
    // Both Return and Escape must end in Cancel, so that a stray key press does not move a chat.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    box->button(QMessageBox::Cancel)->click();
    // The box may pass its answer on through the event loop, so the outcome is waited for here,
    // unlike with the test's own confirmer.
    EXPECT_TRUE(waitUntil([&] { return !trash.footer->trashing(); }));
    EXPECT_TRUE(QFile::exists(chat.fileURL));

    box = ask(chat);
    ASSERT_TRUE(box);
    button(box, "Move to Trash")->click();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(chat.fileURL); }));
    EXPECT_TRUE(trash.footer->justTrashed());

    // A title the history cut short says so, after its last whole word.
    const QString prompt = QStringLiteral("Make the importer read every sheet of the workbook ").repeated(3);
    const ClaudeSession cut = trash.chat(trash.main, 2, prompt);
    // The prompt is 51 characters three times, 153 in all. Without this cut to 120 the case would
    // test nothing.
    ASSERT_EQ(cut.title.size(), 120);
    // The third repeat starts at 102 and the space after its “importer” is at 102 + 17 = 119,
    // where the backward search begins and ends. The first 119 characters stay, ending in
    // “importer”, and an ellipsis follows.
    const QString shown = prompt.left(prompt.lastIndexOf(u' ', 119)).trimmed() + QChar(0x2026);
    box = ask(cut);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Move “" + shown + "” to the Trash?");
    button(box, "Move to Trash")->click();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(cut.fileURL); }));
    // The full text is compared, because a title this long may be elided on screen.
    EXPECT_EQ(static_cast<ElidedLabel *>(widgetPart<QLabel>(*trash.footer, "notice"))->fullText(),
        "Moved “" + shown + "” to the Trash");
}

TEST(ChatTrash, AFailedMoveIsAlertedAndChangesNothing)
{
    ChatTrashFixture trash;
    QSignalSpy moved(trash.footer, &ChatTrashFooter::moved);
    // A chat trashed beforehand gives the failures something to disturb: a notice, a record and a
    // signal count of 1.
    const ClaudeSession earlier = trash.chat(trash.main, 1, "Earlier");
    trash.trash(earlier);
    ASSERT_EQ(moved.count(), 1);

    // Claude Code's record of a live process names the running chat.
    const ClaudeSession running = trash.chat(trash.main, 2);
    trash.fixture.data.write(".claude/sessions/1.json",
        QStringLiteral(R"({"pid":%1,"sessionId":"%2"})").arg(::getpid()).arg(running.id).toUtf8());
    const ClaudeSession gone = trash.chat(trash.api, 3);
    // Each preparation runs just before its own case, as chat() needs the transcript to exist. Its
    // effect lasts: from the first case on every process counts as alive, but the record names
    // just the running chat, so the second case still fails for its own reason.
    const struct {
        const char *what;
        ClaudeSession chat;
        std::function<void()> before;
        QString message;
    } cases[] = {
        {"still running", running, [&] { trash.state().setProcessIsAlive([](qint32) { return true; }); },
            "This chat is still running. Quit Claude in its terminal first."},
        {"transcript gone", gone, [&] { QFile::remove(gone.fileURL); },
            "This chat isn’t in Claude Code’s history anymore."},
    };
    for (const auto &c : cases) {
        // Cleared so that each case is compared with exactly one alert of its own.
        trash.alerts.clear();
        c.before();
        trash.trash(c.chat);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(trash.alerts, (QList<ChatTrashFixture::Alert> {{"Couldn’t delete this chat", c.message}})) << c.what;
        EXPECT_EQ(moved.count(), 1) << c.what;
        ASSERT_EQ(trash.state().trashedChats().size(), 1) << c.what;
        EXPECT_EQ(trash.footer->justTrashed()->id, earlier.id) << c.what << ": the notice stays";
        EXPECT_EQ(widgetPart<QLabel>(*trash.footer, "notice")->text(), "Moved “Earlier” to the Trash") << c.what;
        EXPECT_FALSE(trash.footer->trashing()) << c.what;
    }
    EXPECT_TRUE(QFile::exists(running.fileURL));
}

TEST(ChatTrash, TheCountTakesEveryFolderOfTheProjectAndNoOther)
{
    ChatTrashFixture trash;
    // Builds a record directly, without asking or moving. The trashed file does exist, so the
    // record isn't one whose chat has gone from the Trash.
    const auto record = [&](int n, const QString &projectPath) {
        const QString trashed = trash.fixture.data.write(QStringLiteral("share/Trash/files/%1.jsonl").arg(n), "{}");
        return TrashedChat {chatTrashID(n), QStringLiteral("Chat %1").arg(n), projectPath,
            QDateTime::currentDateTimeUtc(), {{trashed + ".old", trashed}}};
    };
    // Paths are matched as exact text: the two project folders count, while another project's
    // folder, the same path with a trailing slash and a subfolder do not. That leaves the records
    // at index 0 and 2, in their given order.
    const QList<TrashedChat> records {
        record(1, trash.main),
        record(2, trash.elsewhere),
        record(3, trash.api),
        record(4, trash.main + "/"),
        record(5, trash.main + "/sub"),
    };
    trash.state().setTrashedChats(records);
    EXPECT_EQ(trash.footer->trashedHere(), (QList<TrashedChat> {records[0], records[2]}));
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (2)");
    EXPECT_TRUE(trash.footerShows());

    // A folder that can't be used now still counts.
    ASSERT_TRUE(QDir(trash.api).removeRecursively());
    // The library learns that the folder is gone through this call; the assertion after it makes
    // sure the case is really set up.
    trash.fixture.library->refreshFolderAvailability();
    ASSERT_FALSE(trash.fixture.library->availability(trash.project().folders().at(1).id).isUsable());
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (2)");

    // A folder added to the project brings its chats along.
    const QString sub = trash.fixture.data.mkdir("app-sub");
    // Its name begins with that of the main folder, so it also has to count as a folder in its own
    // right: main, api and this one give 3.
    trash.fixture.library->addFolder(sub, trash.projectID);
    trash.state().setTrashedChats(records + QList<TrashedChat> {record(6, sub)});
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (3)");

    // A footer made while chats are in the Trash is no window of its own; placed, it shows.
    ChatTrashFooter made(trash.state(), trash.project());
    EXPECT_FALSE(made.isVisible());
    // Placing it makes the host its parent. As a local declared after the fixture it is destroyed
    // first and leaves the host by itself; declared before, the host would delete an object it
    // must not.
    trash.host.layout()->addWidget(&made);
    runEventLoop(10);
    EXPECT_TRUE(made.isVisibleTo(&trash.host));
    EXPECT_EQ(widgetPart<QToolButton>(made, "recentlyDeleted")->text(), "Recently Deleted (3)");

    // A single change of the state has to reach both footers, the fixture's and the one placed
    // later.
    trash.state().setTrashedChats({records[1]});
    EXPECT_FALSE(trash.footerShows()) << "only another project's chat in the Trash";
    EXPECT_FALSE(made.isVisibleTo(&trash.host));
    ChatTrashFooter empty(trash.state(), trash.project());
    // The layout shows the widgets it is given unless they were hidden explicitly, so an empty
    // footer must stay hidden through the placing and the events after it.
    trash.host.layout()->addWidget(&empty);
    runEventLoop(10);
    EXPECT_FALSE(empty.isVisibleTo(&trash.host)) << "placed with nothing to show";
}

TEST(ChatTrash, PutBackFromThePopoverAndFromTheNotice)
{
    ChatTrashFixture trash;
    const ClaudeSession first = trash.chat(trash.main, 1, "First");
    const ClaudeSession second = trash.chat(trash.api, 2, "Second");
    trash.trash(first);
    trash.trash(second);
    ASSERT_EQ(trash.footer->justTrashed()->id, second.id);
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (2)");

    widgetPart<QToolButton>(*trash.footer, "recentlyDeleted")->click();
    ASSERT_TRUE(trash.footer->trashedPopover());
    EXPECT_TRUE(trash.footer->trashedPopover()->isVisible());
    QList<QWidget *> rows = trash.popoverRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(trash.rowTitle(rows[0]), "Second") << "newest first";
    EXPECT_EQ(trash.rowTitle(rows[1]), "First");

    // Another chat than the notice's: the notice stays, the popover loses its row.
    const qint64 generation = trash.state().refreshGeneration();
    rows[1]->findChild<QPushButton *>(QStringLiteral("putBack"))->click();
    EXPECT_TRUE(trash.alerts.isEmpty());
    EXPECT_TRUE(QFile::exists(first.fileURL));
    EXPECT_TRUE(QFile::exists(trash.claude + "/file-history/" + first.id));
    EXPECT_TRUE(trash.fixture.claudeHistory->session(first.id, trash.main)) << "back in Claude Code's history";
    EXPECT_GT(trash.state().refreshGeneration(), generation) << "the chat list reloads";
    EXPECT_EQ(trash.footer->justTrashed()->id, second.id);
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (1)");
    ASSERT_TRUE(trash.footer->trashedPopover());
    // The rows are collected again, because those found before the click may be gone.
    rows = trash.popoverRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(trash.rowTitle(rows[0]), "Second");

    // The notice's own chat: the notice goes, and with the last record the popover and
    // the footer.
    widgetPart<QPushButton>(*trash.footer, "noticePutBack")->click();
    EXPECT_TRUE(trash.alerts.isEmpty());
    EXPECT_TRUE(QFile::exists(second.fileURL));
    EXPECT_FALSE(trash.footer->justTrashed());
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    // The popover closes through the event loop, so it is waited for, while the files, the notice
    // and the state are already right after the click.
    EXPECT_TRUE(waitUntil([&] { return !trash.footer->trashedPopover(); }, 5000));
    EXPECT_FALSE(trash.footerShows());
}

TEST(ChatTrash, PutBackAfterTheTrashWasEmptiedAlertsAndForgetsTheChat)
{
    ChatTrashFixture trash;
    const ClaudeSession first = trash.chat(trash.main, 1, "First");
    const ClaudeSession second = trash.chat(trash.main, 2, "Second");
    trash.trash(first);
    // Trashed last, so it is both the notice's chat and the first record. Its moves cover files as
    // well as folders, which is why the loop below falls back to removing a folder when removing a
    // file fails.
    trash.trash(second);
    // The Trash emptied of the notice's chat only.
    for (const TrashedChat::Move &move : trash.state().trashedChats().first().moves)
        ASSERT_TRUE(QFile::remove(move.trashed) || QDir(move.trashed).removeRecursively())
            << move.trashed.toStdString();

    widgetPart<QToolButton>(*trash.footer, "recentlyDeleted")->click();
    ASSERT_EQ(trash.popoverRows().size(), 2) << "nothing checks the Trash until asked";
    widgetPart<QPushButton>(*trash.footer, "noticePutBack")->click();
    // Both ways of putting back, from the notice and from a row, are expected to give this same
    // alert.
    const ChatTrashFixture::Alert notInTrash {
        "Couldn’t put this chat back", "This chat isn’t in the Trash anymore. The Trash may have been emptied."};
    EXPECT_EQ(trash.alerts, QList<ChatTrashFixture::Alert> {notInTrash});
    ASSERT_EQ(trash.state().trashedChats().size(), 1);
    EXPECT_EQ(trash.state().trashedChats().first().id, first.id);
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (1)");
    EXPECT_TRUE(waitUntil([&] { return !trash.footer->trashedPopover(); }, 5000)) << "closed for the alert";
    // The notice keeps its own record, so it can name a chat that the state has already forgotten.
    EXPECT_EQ(trash.footer->justTrashed()->id, second.id) << "the notice stays until dismissed";
    EXPECT_FALSE(QFile::exists(second.fileURL));

    // The whole Trash emptied: the last record goes from the reopened list, and the button
    // with it.
    ASSERT_TRUE(QDir(trash.fixture.data.filePath("share/Trash")).removeRecursively());
    trash.footer->showTrashed();
    const QList<QWidget *> rows = trash.popoverRows();
    ASSERT_EQ(rows.size(), 1);
    rows[0]->findChild<QPushButton *>(QStringLiteral("putBack"))->click();
    // The alerts are not cleared in between, so the second one is added to the first.
    EXPECT_EQ(trash.alerts, (QList<ChatTrashFixture::Alert> {notInTrash, notInTrash}));
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    EXPECT_FALSE(trash.shows("recentlyDeleted"));
    EXPECT_TRUE(trash.footerShows()) << "the notice";
}

TEST(ChatTrash, ChatsGoneFromTheTrashAreForgottenWhenTheListShowsOrReloads)
{
    ChatTrashFixture trash;
    trash.trash(trash.chat(trash.main, 1));
    // An open notice would keep the footer on show by itself, and the check that it hides with the
    // last record would fail.
    trash.footer->dismissNotice();
    const QString trashFolder = trash.fixture.data.filePath("share/Trash");
    ASSERT_TRUE(QDir(trashFolder).removeRecursively());
    // Removing the files alone changes nothing, so it is the next call that finds the chat gone.
    EXPECT_EQ(trash.recentlyDeleted(), "Recently Deleted (1)");
    trash.footer->listShown();
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    EXPECT_FALSE(trash.footerShows());

    // The Trash folder was just removed, so this move also has to make it anew.
    trash.trash(trash.chat(trash.main, 2));
    trash.footer->dismissNotice();
    // Opened while the chat is still in the Trash, so the popover has a row to lose when the
    // reload below drops the record.
    trash.footer->showTrashed();
    ASSERT_TRUE(trash.footer->trashedPopover());
    ASSERT_TRUE(QDir(trashFolder).removeRecursively());
    trash.state().raiseRefreshGeneration();
    EXPECT_TRUE(trash.state().trashedChats().isEmpty());
    EXPECT_FALSE(trash.footerShows());
    EXPECT_TRUE(waitUntil([&] { return !trash.footer->trashedPopover(); }, 5000)) << "its list emptied";
}

} // namespace
