/*
 * Checks the Git status view at three levels. The static text functions are called with hand-built
 * snapshots and need no view. The repository tests build throwaway repositories, let the fixture's
 * own inspector read them and check the labels that result. The remaining tests put a held
 * inspector into the application state, so that a load stays open until the test releases it and
 * the view can be examined before, during and after. There a test sets the answer first, then
 * permits one inspection, then waits for the view to take it.
 */
#include "Quorvel/Git/GitStatusView.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/Git/GitHubLinkRow.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/QStringPrinter.h"
#include "support/QuietGit.h"
#include "support/TempDir.h"
#include "support/TempGitRepository.h"

#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QWaitCondition>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Fills the three fields the remote row is worded from; the rest keep their defaults. An empty
// `upstream` means the branch has none, and the counts then have no effect on the text.
GitSnapshot statusSnapshot(std::optional<QString> upstream, int ahead, int behind)
{
    GitSnapshot snapshot;
    snapshot.upstream = std::move(upstream);
    snapshot.ahead = ahead;
    snapshot.behind = behind;
    return snapshot;
}

// The texts the view shows, by object name or by text.
struct StatusViewReader {
    // A reference, so a reader is good for one view. When a test assigns a new view to its
    // pointer, the old one is destroyed and a new reader has to be made.
    const GitStatusView &view;

    // Gives an empty string for a missing label and for a hidden one alike, so an empty result
    // proves that the row is not displayed, not that it does not exist. isVisibleTo() asks whether
    // the label would appear if the view were shown; isVisible() would be false as long as the
    // view has no window on screen.
    QString value(const QString &row) const
    {
        const auto *label = view.findChild<QLabel *>(row);
        return label && label->isVisibleTo(&view) ? label->text() : QString();
    }
    bool shows(const QString &text) const
    {
        // Goes on past a hidden label with the same text, since a visible one may follow. The
        // whole text has to match, not a part of it.
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(&view))
                return true;
        }
        return false;
    }
    // Reads the full text, because a narrow label may display a shortened path. Visibility is not
    // asked, so the rows of a closed file list count too.
    QStringList paths() const
    {
        QStringList result;
        for (const ElidedLabel *label : view.findChildren<ElidedLabel *>(QStringLiteral("changedFilePath")))
            result.append(label->fullText());
        return result;
    }
    bool footerShown() const { return view.refreshButton()->isVisibleTo(&view); }
};

// The real inspector over real repositories, the state's own.
class GitStatusViewRepositoryTest : public ::testing::Test {
protected:
    test::AppStateFixture fixture;
    // Declared after `fixture` because members are initialised in that order and make() needs a
    // finished fixture.
    AppState &state = fixture.make();

    // Builds a view for a project that is not in the library, under a fresh id, and runs the event
    // loop until the view holds an inspection. A failure or a plain folder is an inspection as
    // well, so the wait ends for those too. On a timeout the test is marked as failed and the view
    // is still returned: ASSERT_TRUE could not be used in a function that returns a value.
    std::unique_ptr<GitStatusView> inspect(const QString &folder)
    {
        Project project;
        project.id = QUuid::createUuid();
        project.folderPath = folder;
        auto view = std::make_unique<GitStatusView>(state, project, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->inspection().has_value(); }, 20'000));
        return view;
    }
};

// Holds every inspection until the test lets it go, answers with what the test set last,
// and counts the calls and the folders asked about.
class HeldStatusGit final : public test::QuietGit {
public:
    ~HeldStatusGit() override { allow(1'000'000); }

    // Each call takes the next number and waits until that many have been allowed. With nothing
    // allowed, call 1 waits; allow(1) lets it go, and call 2 waits until the total reaches 2. The
    // caller is blocked meanwhile, so it must be a thread other than the test's, which has to stay
    // free to call allow().
    GitInspection inspect(const QString &folder) const override
    {
        QMutexLocker locker(&m_mutex);
        // The folder and the number are recorded before the wait, so a test can see that an
        // inspection has begun while it is still held.
        m_folders.append(folder);
        const int number = ++m_calls;
        // Checked again after each wake-up, because allow() wakes the waiters together and some
        // may have a number that is still too high. The wait gives up the mutex, which is what
        // lets allow(), answer() and calls() in.
        while (m_allowed < number)
            m_changed.wait(&m_mutex);
        // Read on release, not at the start of the call, so an answer set while the call is held
        // is the one it returns.
        return m_answer;
    }
    // Lets `count` more inspections answer.
    void allow(int count)
    {
        QMutexLocker locker(&m_mutex);
        // The permits add up and are not tied to a call: one given early lets a later inspection
        // through without a wait. A test that wants the next load held must not leave a permit
        // over.
        m_allowed += count;
        // Waking a single waiter could pick one whose number is not yet allowed; it would go back
        // to sleep and the right one would not hear of the change.
        m_changed.wakeAll();
    }
    // Changes the answer but releases nothing. It has to come before allow(), or the released call
    // may return the answer before it.
    void answer(const GitInspection &inspection)
    {
        QMutexLocker locker(&m_mutex);
        m_answer = inspection;
    }
    // Counts inspections begun, including those still held. Waiting for this number to rise is how
    // the tests know that a load is under way.
    int calls() const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }
    QStringList folders() const
    {
        QMutexLocker locker(&m_mutex);
        return m_folders;
    }

private:
    // Guards the members below, which the inspecting threads and the test thread share. It is
    // mutable, like the members inspect() writes, because inspect() is const in the interface.
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    mutable int m_calls = 0;
    mutable QStringList m_folders;
    // The total of permits given so far, compared with a call's number and not reduced when a call
    // passes.
    int m_allowed = 0;
    GitInspection m_answer = GitInspection::notARepository();
};

// The branch name serves as a label for the answer: the text in the Branch row tells which
// inspection the view is showing.
GitInspection statusBranchAnswer(const QString &branch)
{
    GitSnapshot snapshot;
    snapshot.branch = branch;
    return GitInspection::repository(snapshot);
}

// A panel over the held inspector, for a project of the library in a real folder.
struct HeldStatusPanel {
    // Members are destroyed in reverse order, so the view goes first and the fixture, which made
    // the state the view refers to, goes last. Keep the view at the end.
    test::AppStateFixture fixture;
    std::shared_ptr<HeldStatusGit> git = std::make_shared<HeldStatusGit>();
    test::TempDir folder;
    AppState *state = nullptr;
    QUuid id;
    std::unique_ptr<GitStatusView> view;

    HeldStatusPanel()
    {
        // Set before make(), so that the state is built with the held inspector and not with
        // another one.
        fixture.git = git;
        state = &fixture.make();
        // The project has to be in the library here, since the tests later rename and move it by
        // its id and expect the view to follow.
        id = state->library().addProject(folder.path()).projectID;
        view = std::make_unique<GitStatusView>(*state, *state->library().project(id), true);
    }
    // The body runs before any member is destroyed, so an inspection still waiting can return
    // before the view and the state are taken down. The number is merely larger than the count of
    // calls a test could make.
    ~HeldStatusPanel() { git->allow(1'000'000); }

    // Lets the next inspection answer with `answer` and waits until the view has it.
    void answer(const GitInspection &answer)
    {
        // The order matters: once allow() has run, the held call may read its answer at once.
        git->answer(answer);
        git->allow(1);
        // Both conditions are needed. A view that is not loading may still hold the earlier
        // inspection, and an equal inspection may be left from before while the new load runs. A
        // load must be running or about to start, or the wait times out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isLoading() && view->inspection() == answer; }, 10'000));
    }
    // Lets the event loop run a moment, for answers that must not arrive.
    static void settle() { QTest::qWait(100); }
};

} // namespace

TEST(GitStatusViewTexts, RowsAndFooter)
{
    // Remote.
    const struct {
        std::optional<QString> upstream;
        int ahead, behind;
        const char *text;
    } remotes[] = {
        {"origin/main", 2, 0, "2 ahead of origin/main"},
        {"origin/main", 0, 3, "3 behind origin/main"},
        {"origin/main", 2, 3, "2 ahead, 3 behind origin/main"},
        {"origin/main", 0, 0, "Up to date with origin/main"},
        {std::nullopt, 4, 5, "No upstream branch"},
        {"up/a&<b>", 1, 0, "1 ahead of up/a&<b>"},
    };
    // The counts matter only where there is an upstream: the case with none has 4 and 5 and names
    // neither. The last case shows that a branch name with markup characters comes through
    // unchanged.
    for (const auto &c : remotes)
        EXPECT_EQ(GitStatusView::upstreamDescription(statusSnapshot(c.upstream, c.ahead, c.behind)),
            QString::fromUtf8(c.text));

    // Working tree: counts in a fixed order, only those above zero.
    GitSnapshot dirty;
    // One file is enough to make the tree count as changed. The numbers in the text come from the
    // four counts set below, which need not agree with this list.
    dirty.changedFiles = {GitChangedFile {QStringLiteral("a"), GitChangedFile::Conflicted {}}};
    const struct {
        int conflicted, staged, modified, untracked;
        const char *text;
    } trees[] = {
        {1, 0, 2, 1, "1 conflicted · 2 modified · 1 untracked"},
        {0, 0, 2, 1, "2 modified · 1 untracked"},
        {0, 3, 0, 0, "3 staged"},
    };
    // All four counts are set in each round, so none is carried over from the case before. With 1,
    // 0, 2 and 1 the staged part drops out and the other three keep their order.
    for (const auto &c : trees) {
        dirty.conflictCount = c.conflicted;
        dirty.stagedCount = c.staged;
        dirty.unstagedCount = c.modified;
        dirty.untrackedCount = c.untracked;
        EXPECT_EQ(GitStatusView::workingTreeDescription(dirty), QString::fromUtf8(c.text));
    }
    GitSnapshot clean;
    clean.unstagedCount = 2; // counts alone do not make a tree dirty: the files do
    EXPECT_EQ(GitStatusView::workingTreeDescription(clean), QStringLiteral("Clean"));

    // Branch.
    GitSnapshot detached;
    // The same snapshot is filled step by step: no commit gives no hash, twelve characters are cut
    // to seven, four are shown whole, and a branch name wins although the commit is still set.
    EXPECT_EQ(GitStatusView::branchDescription(detached), QStringLiteral("Detached HEAD"));
    detached.headCommit = QStringLiteral("1a2b3c4d5e6f");
    EXPECT_EQ(GitStatusView::branchDescription(detached), QStringLiteral("Detached HEAD at 1a2b3c4"));
    detached.headCommit = QStringLiteral("1a2b");
    EXPECT_EQ(GitStatusView::branchDescription(detached), QStringLiteral("Detached HEAD at 1a2b"));
    detached.branch = QStringLiteral("feature/x");
    EXPECT_EQ(GitStatusView::branchDescription(detached), QStringLiteral("feature/x"));

    // The number is the total less the eight rows shown: 9 gives 1 and 20008 gives 20000. The
    // second check also fixes that the digits are not grouped.
    EXPECT_EQ(GitStatusView::moreFilesText(9),
        QStringLiteral("and 1 more — run “git status” in your terminal for the full list."));
    EXPECT_EQ(GitStatusView::moreFilesText(20008).left(10), QStringLiteral("and 20000 "));

    // Footer and last commit, in a fixed zone and two locales.
    const QTimeZone berlin("Europe/Berlin");
    // In May Berlin is two hours ahead of UTC, so 13:07 becomes 15:07, shown as 3:07 PM in en_US.
    // The space before PM is the narrow no-break one, U+202F, and an ordinary space would not
    // match.
    const QDateTime checked(QDate(2026, 5, 4), QTime(13, 7), Qt::UTC);
    EXPECT_EQ(GitStatusView::footerText(checked, berlin, "en_US"),
        QStringLiteral("Checked 3:07\u202FPM · Read-only — Quorvel never changes your code, branches, or commits."));
    EXPECT_EQ(GitStatusView::footerText(checked, berlin, "de_DE").left(14), QStringLiteral("Checked 15:07 "));
    // Three hours before the check, which is passed in as the present moment, so the caption does
    // not depend on the clock of the machine. The locale changes the wording of the age and leaves
    // the hash alone.
    const GitCommitSummary commit {QStringLiteral("abc1234"), QStringLiteral("Subject"), checked.addSecs(-3 * 3600)};
    EXPECT_EQ(
        GitStatusView::lastCommitCaption(commit, checked, berlin, "en_US"), QStringLiteral("abc1234 · 3 hours ago"));
    EXPECT_EQ(
        GitStatusView::lastCommitCaption(commit, checked, berlin, "de_DE"), QStringLiteral("abc1234 · vor 3 Stunden"));
}

// Two equal keys mean that there is nothing new to read, so spellings of one folder must give one
// key: "/a/b/" and "/a//b/./" both become "/a/b". The four inequalities each change a single part,
// so a part left out of the comparison would be noticed.
TEST(GitStatusViewTexts, RefreshKeyCleansThePath)
{
    using Key = GitStatusView::RefreshKey;
    EXPECT_EQ(Key::make(QStringLiteral("/a/b/"), true, 1, 0), Key::make(QStringLiteral("/a/b"), true, 1, 0));
    EXPECT_EQ(Key::make(QStringLiteral("/a//b/./"), true, 1, 0).path, QStringLiteral("/a/b"));
    EXPECT_NE(Key::make(QStringLiteral("/a/b"), true, 1, 0), Key::make(QStringLiteral("/a/c"), true, 1, 0));
    EXPECT_NE(Key::make(QStringLiteral("/a/b"), true, 1, 0), Key::make(QStringLiteral("/a/b"), false, 1, 0));
    EXPECT_NE(Key::make(QStringLiteral("/a/b"), true, 1, 0), Key::make(QStringLiteral("/a/b"), true, 2, 0));
    EXPECT_NE(Key::make(QStringLiteral("/a/b"), true, 1, 0), Key::make(QStringLiteral("/a/b"), true, 1, 1));
}

TEST_F(GitStatusViewRepositoryTest, CleanAndDirtyRepositories)
{
    test::TempGitRepository repository;
    repository.write(QStringLiteral("README"), "hello\n");
    // The markup in the subject is there to show that text taken from a commit is displayed as
    // written.
    repository.commitAll(QStringLiteral("First <b>subject</b> & more"));
    // A remote without a fetch or a tracked branch: the Remote row still says there is no
    // upstream, while the link row appears.
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
        QStringLiteral("git@github.com:octocat/hello-world.git")});

    auto view = inspect(repository.path());
    StatusViewReader read {*view};
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("main"));
    EXPECT_EQ(read.value(QStringLiteral("Remote")), QStringLiteral("No upstream branch"));
    EXPECT_EQ(read.value(QStringLiteral("Working tree")), QStringLiteral("Clean"));
    auto *subject = view->findChild<QLabel *>(QStringLiteral("subject"));
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->text(), QStringLiteral("First <b>subject</b> & more"));
    // The text alone proves too little: a label left to detect the format would hold this same
    // string and draw "subject" in bold.
    EXPECT_EQ(subject->textFormat(), Qt::PlainText);
    // Just the ending is compared, because the age depends on how long the test took to get here.
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("caption"))->text().endsWith(u" ago"));
    // With a clean tree the button is not created at all, which is different from the file rows
    // below, which exist while hidden.
    EXPECT_FALSE(view->findChild<QToolButton *>(QStringLiteral("changedFiles")));
    EXPECT_TRUE(read.footerShown());
    EXPECT_TRUE(view->linkRow()->isVisibleTo(view.get()));

    // Nine changed files: eight rows, in Git's order, and a line for the ninth.
    for (int i = 1; i <= 9; ++i)
        repository.write(QStringLiteral("new%1.txt").arg(i), "x\n");
    // Destroys the first view, so `read` and `subject` must not be used from here on.
    view = inspect(repository.path());
    StatusViewReader dirty {*view};
    EXPECT_EQ(dirty.value(QStringLiteral("Working tree")), QStringLiteral("9 untracked"));
    auto *disclosure = view->findChild<QToolButton *>(QStringLiteral("changedFiles"));
    ASSERT_TRUE(disclosure);
    EXPECT_EQ(disclosure->text(), QStringLiteral("Changed files (9)"));
    auto *rows = view->findChild<QWidget *>(QStringLiteral("changedFileRows"));
    EXPECT_FALSE(rows->isVisibleTo(view.get())) << "closed at first";
    disclosure->click();
    EXPECT_TRUE(rows->isVisibleTo(view.get()));
    // One digit per name keeps the order by name equal to the order by number; a "new10.txt" would
    // sort before "new2.txt".
    EXPECT_EQ(dirty.paths(),
        (QStringList {"new1.txt", "new2.txt", "new3.txt", "new4.txt", "new5.txt", "new6.txt", "new7.txt", "new8.txt"}));
    EXPECT_EQ(dirty.value(QStringLiteral("moreFiles")),
        QStringLiteral("and 1 more — run “git status” in your terminal for the full list."));
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("changedFileLabel"))->text(), QStringLiteral("Untracked"));

    // Eight: no closing line.
    QFile::remove(repository.path() + QStringLiteral("/new9.txt"));
    // Eight files are the limit itself, so this catches a closing line that would announce 0 more.
    // The rows are counted without opening the list, because paths() ignores visibility.
    view = inspect(repository.path());
    EXPECT_EQ(StatusViewReader {*view}.paths().size(), 8);
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("moreFiles")));
}

TEST_F(GitStatusViewRepositoryTest, BranchesUpstreamsAndFirstCommits)
{
    // No commits yet: the branch, "No commits yet" and the counts.
    test::TempGitRepository fresh;
    // Written and not committed, so the branch has a name but no commit, and the one file counts
    // as untracked.
    fresh.write(QStringLiteral("a.txt"), "a\n");
    auto view = inspect(fresh.path());
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("Branch")), QStringLiteral("main"));
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("Last commit")), QStringLiteral("No commits yet"));
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("Working tree")), QStringLiteral("1 untracked"));

    // Ahead and behind a local bare clone.
    test::TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "1\n");
    repository.commitAll(QStringLiteral("one"));
    repository.write(QStringLiteral("a.txt"), "2\n");
    repository.commitAll(QStringLiteral("two"));
    test::TempDir remote;
    const QString bare = remote.filePath(QStringLiteral("origin.git"));
    // The order of these four commands is fixed: the bare clone must exist before it can be added,
    // and the fetch creates origin/main, which the last command needs in order to track it.
    repository.git({QStringLiteral("clone"), QStringLiteral("--bare"), QStringLiteral("-q"), repository.path(), bare});
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), bare});
    repository.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
    repository.git({QStringLiteral("branch"), QStringLiteral("-u"), QStringLiteral("origin/main")});
    view = inspect(repository.path());
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("Remote")), QStringLiteral("Up to date with origin/main"));
    // Drops "two" from the local branch while origin/main keeps it. The commit "three" then sits
    // on "one", so each side has one commit the other lacks: 1 ahead, 1 behind.
    repository.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~1")});
    repository.write(QStringLiteral("b.txt"), "b\n");
    repository.commitAll(QStringLiteral("three"));
    view = inspect(repository.path());
    EXPECT_EQ(
        StatusViewReader {*view}.value(QStringLiteral("Remote")), QStringLiteral("1 ahead, 1 behind origin/main"));

    // Detached: the first seven characters of the head commit.
    const QString head
        = QString::fromUtf8(repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
    // Detaching stays on the same commit, so the hash read just before is still the one to expect.
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
    view = inspect(repository.path());
    EXPECT_EQ(
        StatusViewReader {*view}.value(QStringLiteral("Branch")), QStringLiteral("Detached HEAD at ") + head.left(7));
    // An upstream belongs to a branch. The same repository had one a moment ago, and with no
    // branch checked out there is none to compare with.
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("Remote")), QStringLiteral("No upstream branch"));
}

TEST_F(GitStatusViewRepositoryTest, ConflictsNonRepositoriesAndRefusals)
{
    test::TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "base\n");
    repository.commitAll(QStringLiteral("base"));
    // Both branches change the same line of the common base in different ways, which Git cannot
    // merge by itself.
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    repository.write(QStringLiteral("a.txt"), "other\n");
    repository.commitAll(QStringLiteral("other"));
    repository.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    repository.write(QStringLiteral("a.txt"), "main\n");
    repository.commitAll(QStringLiteral("main"));
    // A merge that stops on a conflict exits with a non-zero status and leaves the file unmerged,
    // which is the state wanted here.
    EXPECT_NE(repository.gitStatus({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}), 0);
    auto view = inspect(repository.path());
    auto *tree = view->findChild<QLabel *>(QStringLiteral("Working tree"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->text(), QStringLiteral("1 conflicted"));
    // The expected colour is looked up with the view's own palette, so the check does not depend
    // on a light or dark theme.
    EXPECT_EQ(tree->palette().color(QPalette::WindowText), namedColor(NamedColor::orange, view->palette()));
    view->findChild<QToolButton *>(QStringLiteral("changedFiles"))->click();
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("changedFileLabel"))->text(), QStringLiteral("Conflict"));

    // A plain folder.
    test::TempDir plain;
    view = inspect(plain.path());
    StatusViewReader read {*view};
    EXPECT_TRUE(read.shows(QStringLiteral("This folder isn’t a Git repository.")));
    EXPECT_TRUE(read.shows(QStringLiteral("Branch and change information will appear here after you run “git init” or "
                                          "clone a repository into this folder.")));
    EXPECT_TRUE(read.footerShown());

    // A filter of the repository's own that Git cannot be kept from running.
    test::TempGitRepository hostile;
    hostile.write(QStringLiteral("a.txt"), "a\n");
    hostile.commitAll(QStringLiteral("a"));
    // The filter's name contains an equals sign. Git splits the argument of "git -c name=value" at
    // the first one, so a setting with such a name cannot be given that way.
    hostile.git({QStringLiteral("config"), QStringLiteral("filter.x=y.clean"), QStringLiteral("cat")});
    view = inspect(hostile.path());
    // The refusal takes the same form as a failed Git run: the fixed sentence, then the reason,
    // with the general advice below.
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("errorMessage")),
        QStringLiteral("Git couldn’t read this repository. This repository’s own config has a filter Quorvel "
                       "can’t turn off, so Git wasn’t run."));
    EXPECT_EQ(StatusViewReader {*view}.value(QStringLiteral("errorAdvice")),
        QStringLiteral("Open a terminal in the project folder and run “git status” to see the full error."));
}

TEST(GitStatusView, ErrorsShowTheirTwoLines)
{
    const struct {
        GitInspectionError error;
        const char *message;
        const char *advice;
    } cases[] = {
        {GitInspectionError::gitUnavailable(), "Git isn’t available on this computer.",
            "Install Git with your package manager (for example: sudo apt install git), then try again."},
        {GitInspectionError::unsafeRepository(),
            "Git refused to read this repository because it’s owned by another user.",
            "If you trust this folder, mark it safe with “git config --global --add safe.directory <path>” in a "
            "terminal, "
            "then refresh."},
        {GitInspectionError::timedOut(), "Git took too long to report this repository’s status.",
            "Very large repositories can be slow. Try refreshing, or run “git status” in a terminal to see what’s "
            "happening."},
        {GitInspectionError::failed(QStringLiteral("fatal: <b>bad</b> & worse")),
            "Git couldn’t read this repository. fatal: <b>bad</b> & worse",
            "Open a terminal in the project folder and run “git status” to see the full error."},
    };
    HeldStatusPanel panel;
    for (const auto &c : cases) {
        // A new view starts its first load by itself, so the first case needs no click. The later
        // ones do: without a new load there would be no inspection for answer() to release.
        if (panel.view->inspection())
            panel.view->refreshButton()->click();
        panel.answer(GitInspection::failed(c.error));
        StatusViewReader read {*panel.view};
        EXPECT_EQ(read.value(QStringLiteral("errorMessage")), QString::fromUtf8(c.message));
        EXPECT_EQ(read.value(QStringLiteral("errorAdvice")), QString::fromUtf8(c.advice));
        // The last case carries markup in Git's own words, so the label must be fixed to plain
        // text and not left to guess.
        EXPECT_EQ(panel.view->findChild<QLabel *>(QStringLiteral("errorMessage"))->textFormat(), Qt::PlainText);
    }
}

TEST(GitStatusView, OneInspectionPerKey)
{
    HeldStatusPanel panel;
    GitStatusView &view = *panel.view;
    StatusViewReader read {view};

    // The first load: the progress row alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 1; }, 5000));
    // The inspection is held at this point, so the loading state cannot pass while it is being
    // checked.
    EXPECT_TRUE(read.shows(QStringLiteral("Reading Git status…")));
    EXPECT_FALSE(view.linkRow()->isVisibleTo(&view));
    EXPECT_FALSE(read.footerShown());
    EXPECT_EQ(panel.git->folders(), QStringList {panel.folder.path()});
    panel.answer(statusBranchAnswer(QStringLiteral("one")));
    EXPECT_FALSE(read.shows(QStringLiteral("Reading Git status…")));
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("one"));
    EXPECT_TRUE(view.refreshButton()->isEnabled());

    // A library change that leaves the folder where it was (a trailing "/") reads nothing.
    panel.state->library().updateProject(panel.id, [](Project &project) {
        // The key is built from the cleaned path, so the extra slash gives the same key, and the
        // name is no part of it.
        project.folderPath += u'/';
        project.name = QStringLiteral("Renamed");
    });
    // Puts the library change through the view before counting; otherwise an unchanged count could
    // mean that the view had not looked yet.
    view.flush();
    panel.settle();
    EXPECT_EQ(panel.git->calls(), 1);

    // Refresh: one more inspection; the rows stay until it answers.
    view.refreshButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 2; }, 5000));
    EXPECT_TRUE(view.isLoading());
    // The button stays disabled until the load ends, so a second click cannot start another.
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("one"));
    EXPECT_FALSE(read.shows(QStringLiteral("Reading Git status…")));
    panel.answer(statusBranchAnswer(QStringLiteral("two")));
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("two"));

    // The refresh generation rises twice during a load: the running answer is dropped and
    // one more inspection follows for both.
    panel.state->raiseRefreshGeneration();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 3; }, 5000));
    // Raised while call 3 is held, so its answer is already out of date when it comes.
    panel.state->raiseRefreshGeneration();
    panel.state->raiseRefreshGeneration();
    // Goes to the inspector directly. The panel's answer() would wait for the view to take this
    // answer, and the point is that it does not.
    panel.git->answer(statusBranchAnswer(QStringLiteral("stale")));
    panel.git->allow(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 4; }, 5000));
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("two")) << "the dropped answer is not shown";
    panel.answer(statusBranchAnswer(QStringLiteral("three")));
    panel.settle();
    // Four calls after a pause show that the two raises led to one further inspection and not to
    // two.
    EXPECT_EQ(panel.git->calls(), 4);
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("three"));

    // The folder moves: the new path is read.
    test::TempDir moved;
    panel.state->library().relocateProject(panel.id, moved.path());
    view.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 5; }, 5000));
    EXPECT_EQ(panel.git->folders().last(), moved.path());
    // Finishes the last load, so that no inspection is left waiting when the test ends.
    panel.answer(statusBranchAnswer(QStringLiteral("moved")));
}

TEST(GitStatusView, AnUnusableFolderIsNeverRead)
{
    HeldStatusPanel panel;
    GitStatusView &view = *panel.view;
    StatusViewReader read {view};
    panel.answer(statusBranchAnswer(QStringLiteral("one")));

    // The folder goes during a load: its answer is dropped, the sentence and the link row show.
    view.refreshButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 2; }, 5000));
    view.setFolderIsUsable(false);
    EXPECT_TRUE(read.shows(QStringLiteral("Git status will appear once the project folder is found.")));
    EXPECT_TRUE(view.linkRow()->isVisibleTo(&view));
    EXPECT_FALSE(read.footerShown());
    // The row may still exist; the reader gives an empty string because it is hidden.
    EXPECT_TRUE(read.value(QStringLiteral("Branch")).isEmpty());
    panel.git->answer(statusBranchAnswer(QStringLiteral("dropped")));
    panel.git->allow(1);
    panel.settle();
    // A raised generation would start a load in a usable folder. Here the count must stay at 2.
    panel.state->raiseRefreshGeneration();
    panel.settle();
    EXPECT_EQ(panel.git->calls(), 2);
    // The view keeps the last inspection it accepted even while it hides the rows, and that is
    // what it shows when the folder comes back.
    EXPECT_EQ(view.inspection(), statusBranchAnswer(QStringLiteral("one")));

    // Back: the earlier rows while a new load runs.
    view.setFolderIsUsable(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.git->calls() == 3; }, 5000));
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("one"));
    EXPECT_FALSE(read.shows(QStringLiteral("Git status will appear once the project folder is found.")));
    panel.answer(statusBranchAnswer(QStringLiteral("back")));
    EXPECT_EQ(read.value(QStringLiteral("Branch")), QStringLiteral("back"));

    // Made for an unusable folder: nothing is read at all.
    GitStatusView unusable(*panel.state, *panel.state->library().project(panel.id), false);
    // Both views share the inspector, so a count still at 3 means that the second one asked for
    // nothing.
    panel.settle();
    EXPECT_EQ(panel.git->calls(), 3);
    EXPECT_TRUE(
        StatusViewReader {unusable}.shows(QStringLiteral("Git status will appear once the project folder is found.")));
}
