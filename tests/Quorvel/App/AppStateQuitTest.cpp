/*
 * Checks the two questions that can hold back a quit: confirmQuit asks about unsaved code drafts,
 * confirmEndingAgents about coding agents at work, and both return whether the quit may go on. The
 * draft tests write real files, lay drafts over them, answer through a prompter that stands in for
 * the dialog, then compare the return value, the recorded alerts, the disk and the drafts left.
 * Where the real message box opens, the call blocks in the box's own event loop, so a timer set up
 * beforehand has to press the button.
 */
#include "AppStateFixture.h"
#include "ClaudesStateFixture.h"

#include "Quorvel/Terminal/TerminalSessions.h"

#include "support/QStringPrinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// A project folder with files, a state over it, and the alerts the quit question showed.
struct QuitFixture {
    AppStateFixture fixture;
    QString root;
    // In the order shown: the question first, then, if some saves failed, the report about them.
    QList<AppState::QuitAlert> alerts;

    QuitFixture()
    {
        // The project folder is made before the state, and its path becomes the root of every
        // draft.
        root = fixture.data.mkdir("project");
        fixture.make();
    }
    AppState &state() { return *fixture.state; }

    // A file of the project with a draft of new text, opened at its present version.
    QString draft(const QString &relative, const QString &text)
    {
        // The file has to exist before its version is taken. A later change on disk then leaves
        // the draft with an outdated version, which is how a save notices the conflict.
        const QString path = fixture.data.write("project/" + relative, "on disk\n");
        // The whole map is read, extended and set again, so drafts made earlier in a test stay.
        // Tests that count codeDraftsChanged create their spy after the last call of this.
        QHash<QString, CodeDraft> drafts = state().codeDrafts();
        drafts.insert(path, CodeDraft{text, ProjectFiles::version(path), root});
        state().setCodeDrafts(drafts);
        return path;
    }
    QByteArray disk(const QString &relative) const { return fixture.data.read("project/" + relative); }

    // Answers the question with the button at `answer` and records every alert.
    void answer(int answer)
    {
        // The number is an index into the alert's buttons: 0 saves, 1 cancels, 2 quits without
        // saving, and -1 stands for a box closed without a choice.
        state().setQuitPrompter([this, answer](const AppState::QuitAlert &alert) {
            alerts.append(alert);
            // An alert without buttons is a report with nothing to choose, so it gets 0 whatever
            // the test answers.
            return alert.buttons.isEmpty() ? 0 : answer;
        });
    }
};

TEST(AppStateQuit, WithoutDraftsQuitsWithoutAsking)
{
    QuitFixture f;
    // Had the question been asked, 1 would cancel and confirmQuit would return false, so the true
    // below also shows that nobody was asked.
    f.answer(1);
    EXPECT_TRUE(f.state().confirmQuit());
    EXPECT_TRUE(f.alerts.isEmpty());
}

TEST(AppStateQuit, OneDraftIsNamedAndCancelOrClosingKeepsItRunningUnchanged)
{
    for (const int answer : {1, -1}) {
        SCOPED_TRACE(answer);
        QuitFixture f;
        f.answer(answer);
        f.draft("src/main.c", "int main;\n");
        // A copy taken before the question, compared afterwards to show that cancelling alters
        // neither the texts nor the versions.
        const auto before = f.state().codeDrafts();

        EXPECT_FALSE(f.state().confirmQuit());
        ASSERT_EQ(f.alerts.size(), 1);
        // The file name stands alone here; its folder src is left out.
        EXPECT_EQ(f.alerts[0].text, "Save your changes to “main.c” before quitting?");
        EXPECT_EQ(f.alerts[0].informativeText, "If you don’t save, your changes are lost.");
        EXPECT_EQ(f.alerts[0].buttons, QStringList({"Save", "Cancel", "Don’t Save"}));
        EXPECT_EQ(f.state().codeDrafts(), before);
        EXPECT_EQ(f.disk("src/main.c"), "on disk\n");
    }
}

TEST(AppStateQuit, SeveralDraftsListTheirNamesInCodePointOrderAndDontSaveQuits)
{
    QuitFixture f;
    f.answer(2);
    // Upper case before lower case, é after z, a name twice for two folders.
    f.draft("z.txt", "1");
    // The drafts are added in an order that differs from the expected one, so the list must have
    // been sorted.
    f.draft("é.txt", "2");
    f.draft("a/B.txt", "3");
    f.draft("b/B.txt", "4");
    f.draft("a.txt", "5");

    EXPECT_TRUE(f.state().confirmQuit());
    ASSERT_EQ(f.alerts.size(), 1);
    EXPECT_EQ(f.alerts[0].text, "Save your changes to 5 files before quitting?");
    // By code point B is 0x42, a is 0x61, z is 0x7A and é is 0xE9, which gives this order; a
    // language's own sorting would usually put é before z. Both B.txt stay in the list, so its
    // length agrees with the 5 in the text.
    EXPECT_EQ(f.alerts[0].informativeText, "B.txt, B.txt, a.txt, z.txt, é.txt");
    EXPECT_EQ(f.alerts[0].buttons, QStringList({"Save All", "Cancel", "Don’t Save"}));
    // Nothing is written: the drafts end with the process.
    EXPECT_EQ(f.disk("z.txt"), "on disk\n");
    EXPECT_EQ(f.state().codeDrafts().size(), 5);
}

TEST(AppStateQuit, SaveAllWritesEveryDraftAndQuits)
{
    QuitFixture f;
    f.answer(0);
    f.draft("a.txt", "first\n");
    f.draft("sub/b.txt", "second\n");
    // Created after the drafts, so it counts just the changes made by saving.
    QSignalSpy changes(f.fixture.state.get(), &AppState::codeDraftsChanged);

    EXPECT_TRUE(f.state().confirmQuit());
    EXPECT_EQ(f.alerts.size(), 1);
    EXPECT_EQ(f.disk("a.txt"), "first\n");
    EXPECT_EQ(f.disk("sub/b.txt"), "second\n");
    EXPECT_TRUE(f.state().codeDrafts().isEmpty());
    // Two drafts, two signals: a draft leaves the map as its file is saved, not all of them
    // together at the end.
    EXPECT_EQ(changes.size(), 2);
}

TEST(AppStateQuit, SaveAllWithAFileChangedOnDiskSavesTheOthersListsItAndStays)
{
    QuitFixture f;
    f.answer(0);
    // Two drafts that can be saved surround two that cannot, to show that a failure does not stop
    // the rest.
    const QString a = f.draft("a.txt", "mine a\n");
    const QString changed = f.draft("m/changed.txt", "mine\n");
    const QString gone = f.draft("gone.txt", "mine gone\n");
    const QString z = f.draft("z.txt", "mine z\n");
    // Longer than the text the draft was opened on, so the file differs in size even if both
    // writes get the same time stamp.
    f.fixture.data.write("project/m/changed.txt", "someone else's longer text\n");
    // Removed after its draft was made. Saving must report the loss and not create the file anew.
    ASSERT_TRUE(QFile::remove(gone));

    EXPECT_FALSE(f.state().confirmQuit());
    ASSERT_EQ(f.alerts.size(), 2);
    EXPECT_EQ(f.alerts[1].text, "Some files weren’t saved");
    // The reasons are taken from SaveFailure itself, so a new wording there does not break this
    // test.
    const QString goneReason = SaveFailure{SaveFailure::Kind::gone, {}}.message();
    const QString changedReason = SaveFailure{SaveFailure::Kind::changedOnDisk, {}}.message();
    // The names alone would put changed.txt first. The expected order is that of the paths,
    // gone.txt before m/changed.txt, though the line shows just the file name.
    EXPECT_EQ(f.alerts[1].informativeText, "gone.txt: " + goneReason + "\nchanged.txt: " + changedReason +
                                               "\n\nOpen them in the Code tab to choose what to keep.");
    EXPECT_TRUE(f.alerts[1].buttons.isEmpty());
    EXPECT_EQ(f.disk("a.txt"), "mine a\n");
    EXPECT_EQ(f.disk("z.txt"), "mine z\n");
    EXPECT_EQ(f.disk("m/changed.txt"), "someone else's longer text\n");
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_EQ(QSet<QString>(f.state().codeDrafts().keyBegin(), f.state().codeDrafts().keyEnd()),
              QSet<QString>({changed, gone}));
    // Saved drafts are dropped even though the quit was refused, so asking again would concern
    // just the two conflicts.
    EXPECT_FALSE(f.state().codeDrafts().contains(a));
    EXPECT_FALSE(f.state().codeDrafts().contains(z));
}

TEST(AppStateQuit, SavingAFileWithoutADraftIsGoneAndChangesNothing)
{
    QuitFixture f;
    // A draft of another file, which a save of the wrong path would disturb.
    const QString other = f.draft("other.txt", "draft\n");
    const QString path = f.fixture.data.write("project/plain.txt", "on disk\n");
    QSignalSpy changes(f.fixture.state.get(), &AppState::codeDraftsChanged);

    const auto saved = f.state().saveCodeDraft(path, true);
    ASSERT_FALSE(saved);
    // The file itself is on disk; what is gone is the draft. The caller gets an error and not a
    // success that wrote nothing.
    EXPECT_EQ(saved.error().kind, SaveFailure::Kind::gone);
    EXPECT_EQ(f.disk("plain.txt"), "on disk\n");
    EXPECT_EQ(f.state().codeDrafts().keys(), QStringList({other}));
    EXPECT_EQ(changes.size(), 0);
}

TEST(AppStateQuit, TheMessageBoxDefaultsToSaveAndEscapeCancels)
{
    // No prompter is set here, so the real message box opens.
    QuitFixture f;
    f.draft("main.c", "x");
    QString defaultButton;
    QList<QMessageBox::ButtonRole> roles;
    // Fires once the box runs its event loop inside confirmQuit. Capturing locals by reference
    // works because confirmQuit does not return until the box is closed.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *button : box->buttons())
            roles.append(box->buttonRole(button));
        defaultButton = box->defaultButton()->text();
        // Closes the box and so lets confirmQuit below return.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(f.state().confirmQuit());
    EXPECT_EQ(defaultButton, "Save");
    EXPECT_TRUE(roles.contains(QMessageBox::AcceptRole));
    EXPECT_TRUE(roles.contains(QMessageBox::RejectRole));
    EXPECT_TRUE(roles.contains(QMessageBox::DestructiveRole));
    EXPECT_EQ(f.state().codeDrafts().size(), 1);
}

// What the message box asked, answered by pressing the button of the given text.
struct AskedBox {
    QString text;
    QString informativeText;
    QStringList buttons;
    QString defaultButton;
};

// Answers every application-modal message box that opens while it lives.
class BoxAnswerer {
public:
    // The timer is a member and the sender of the connection, so the connection ends with this
    // object. It is declared last and thus destroyed first, before the answer and the list its
    // handler uses.
    explicit BoxAnswerer(QString answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Nothing to answer yet; the next tick looks again.
            if (!box || !box->isVisible())
                return;
            // Copied before the press, since the box may be destroyed by the time the test looks
            // at the answers.
            AskedBox asked {box->text(), box->informativeText(), {}, box->defaultButton()->text()};
            QAbstractButton *pressed = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                asked.buttons.append(button->text());
                if (button->text() == m_answer)
                    pressed = button;
            }
            boxes.append(asked);
            // Without a button of that text the box is rejected, so a wrong label shows up as a
            // failed comparison and not as a test that hangs.
            if (pressed)
                pressed->click();
            else
                box->reject();
        });
        // Repeats every 20 ms, so several boxes in a row are answered too.
        m_timer.start(20);
    }
    QList<AskedBox> boxes;

private:
    QString m_answer;
    QTimer m_timer;
};

TEST(AppStateQuit, AnAgentAtWorkIsNamedOnceAndCancelKeepsIt)
{
    test::ClaudesState claudes;
    const QUuid alpha = claudes.addProject("Alpha", ProjectStatus::active);
    const QUuid beta = claudes.addProject("Beta", ProjectStatus::active);
    AppState &state = claudes.make(false);
    // Read anew at each call, because events reach the sessions with a delay and the waits below
    // poll this.
    const auto activities = [&] {
        QList<ClaudeActivity::Kind> kinds;
        for (const RunningClaude &agent : state.terminals().runningClaudes())
            kinds.append(agent.activity.kind());
        return kinds;
    };

    // No agent, or one that is ready: no question.
    const QUuid first = claudes.addTab(alpha);
    {
        // With Cancel as the answer, a question asked by mistake would also turn the results below
        // into false.
        BoxAnswerer answerer("Cancel");
        EXPECT_TRUE(state.confirmEndingAgents());
        claudes.event(first, "SessionStart", test::claudesStart(1));
        ASSERT_TRUE(test::waitUntil([&] { return activities() == QList {ClaudeActivity::Kind::ready}; }));
        EXPECT_TRUE(state.confirmEndingAgents());
        EXPECT_TRUE(answerer.boxes.isEmpty());
    }

    claudes.event(first, "UserPromptSubmit");
    ASSERT_TRUE(test::waitUntil([&] { return activities() == QList {ClaudeActivity::Kind::working}; }));
    // One agent serves both rounds, which works because even the answer Quit leaves it running.
    for (const QString answer : {"Cancel", "Quit"}) {
        SCOPED_TRACE(answer.toStdString());
        BoxAnswerer answerer(answer);
        EXPECT_EQ(state.confirmEndingAgents(), answer == "Quit");
        ASSERT_EQ(answerer.boxes.size(), 1);
        EXPECT_EQ(answerer.boxes[0].text, "Quit while Claude is working in “Alpha”?");
        EXPECT_EQ(answerer.boxes[0].buttons, QStringList({"Quit", "Cancel"}));
        EXPECT_EQ(answerer.boxes[0].defaultButton, "Quit");
        // Asking ends nothing: the quit that follows does.
        EXPECT_EQ(activities(), QList {ClaudeActivity::Kind::working});
        EXPECT_EQ(state.terminals().tabs(alpha).tabs().size(), 1);
    }

    // Several: each named, one that needs the user too.
    const QUuid second = claudes.addTab(beta);
    claudes.event(second, "SessionStart", test::claudesStart(2));
    claudes.event(second, "UserPromptSubmit");
    claudes.event(second, "Notification",
        R"(,"notification_type":"permission_prompt","message":"Claude needs your permission to use Bash")");
    // The first agent is still working, so the list holds two kinds and the wait looks for the new
    // one among them.
    ASSERT_TRUE(test::waitUntil([&] { return activities().contains(ClaudeActivity::Kind::needsYou); }));
    BoxAnswerer answerer("Cancel");
    EXPECT_FALSE(state.confirmEndingAgents());
    ASSERT_EQ(answerer.boxes.size(), 1);
    // With two agents the title gives their number, and the projects move to the text below it.
    EXPECT_EQ(answerer.boxes[0].text, "Quit while 2 coding agents are at work?");
    // Compared by its start, which fixes the line for each agent but leaves the rest of the
    // closing sentence open.
    EXPECT_TRUE(answerer.boxes[0].informativeText.startsWith(
        "Claude is working in “Alpha”.\nClaude needs you in “Beta”.\n\nQuitting ends them"))
        << answerer.boxes[0].informativeText.toStdString();

    // The session's own end (a logout) asks only about unsaved edits.
    EXPECT_TRUE(state.confirmQuit());
    // Still the one box from before, although both agents are at work.
    EXPECT_EQ(answerer.boxes.size(), 1);
}

} // namespace
