#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Git/CommitDetailView.h"
#include "Quorvel/Git/CommitListModel.h"
#include "Quorvel/Git/CommitRowDelegate.h"
#include "Quorvel/Git/UncommittedChangesView.h"
#include "Quorvel/Main/Pages.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/QuietGit.h"
#include "support/RecordingWorkspace.h"
#include "support/TempGitRepository.h"

#include <QCheckBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempGitRepository;
using quorvel::test::waitUntil;

namespace {

// Adds `count` commits on top of main in one `git fast-import` run (a file changed in each,
// subjects "commit 1" up to the count, one minute apart) and checks out the result.
void commitsViewTestImport(TempGitRepository &repository, int count)
{
    QByteArray stream;
    for (int number = 1; number <= count; ++number) {
        const QByteArray message = "commit " + QByteArray::number(number) + '\n';
        const QByteArray content = QByteArray::number(number) + '\n';
        stream += "commit refs/heads/main\n";
        stream += "committer Test <test@example.com> " + QByteArray::number(1700000000 + number * 60) + " +0000\n";
        stream += "data " + QByteArray::number(message.size()) + '\n' + message;
        stream += "M 644 inline file.txt\ndata " + QByteArray::number(content.size()) + '\n' + content + '\n';
    }
    repository.fastImport(stream);
}

// A Git service whose history the test decides: answers made by `answer` (synthetic
// commits by default), each read held at the gate while `holds` is set.
class CommitsViewTestGit final : public test::QuietGit {
public:
    struct Call {
        QString folder;
        int limit = 0;
        bool allBranches = false;
    };

    mutable std::mutex mutex;
    mutable QList<Call> calls;
    std::function<GitHistoryResult<QList<GitCommit>>(const Call &)> answer;
    std::function<GitInspection(const QString &)> status;
    std::atomic<bool> holds {false};
    mutable QSemaphore gate;
    mutable std::atomic<int> waiting {0};

    QList<Call> recorded() const
    {
        std::lock_guard lock(mutex);
        return calls;
    }

    GitInspection inspect(const QString &folder) const override
    {
        return status ? status(folder) : GitInspection::repository(GitSnapshot());
    }
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int limit, bool allBranches) const override
    {
        const Call call {folder, limit, allBranches};
        {
            std::lock_guard lock(mutex);
            calls.append(call);
        }
        if (holds) {
            ++waiting;
            gate.tryAcquire(1, 30000);
            --waiting;
        }
        if (answer)
            return answer(call);
        return syntheticCommits(folder, 3);
    }

    // `count` commits in a line, hashes made from the folder's last letter so that two
    // folders give different lists.
    static QList<GitCommit> syntheticCommits(const QString &folder, int count)
    {
        const QChar mark = QChar(u'a' + (folder.isEmpty() ? 0 : folder.back().unicode() % 6));
        QList<GitCommit> commits;
        for (int index = 0; index < count; ++index) {
            GitCommit commit;
            commit.hash = QString(mark) + QString::number(index).rightJustified(39, u'0');
            commit.author = QStringLiteral("Ada");
            commit.subject = QStringLiteral("change %1").arg(index);
            commit.date = QDateTime::fromSecsSinceEpoch(1700000000 - index * 60, Qt::UTC);
            if (index + 1 < count)
                commit.parents.append(QString(mark) + QString::number(index + 1).rightJustified(39, u'0'));
            commits.append(commit);
        }
        return commits;
    }
};

struct CommitsViewTestPage {
    AppStateFixture app;
    std::optional<Project> project;
    std::unique_ptr<CommitsView> view;

    // A view of the main folder of a new project at `path`.
    CommitsView &open(const QString &path, int width = 900)
    {
        if (!app.state)
            app.make();
        const auto added = app.library->addProject(path);
        project = app.library->project(added.projectID);
        view = std::make_unique<CommitsView>(*app.state, *project, project->mainFolder());
        view->resize(width, 600);
        view->show();
        return *view;
    }

    // Waits for the next applied load.
    bool loaded()
    {
        QSignalSpy spy(view.get(), &CommitsView::historyLoaded);
        return spy.wait(30000) || !spy.isEmpty();
    }
    // Waits until nothing loads any more.
    bool settled()
    {
        return waitUntil([this] { return !view->isLoading(); });
    }
};

// The row as the list's delegate paints it at this width, on white.
QImage commitsViewTestPaintRow(const CommitsView &view, const QModelIndex &index, int width)
{
    QImage image(width, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, CommitRowDelegate::rowHeight(view.listView()->font()));
    option.font = view.listView()->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = view.palette();
    option.widget = view.listView();
    view.delegate()->paint(&painter, option, index);
    painter.end();
    return image;
}

QStringList commitsViewTestSubjects(const CommitsView &view)
{
    QStringList subjects;
    for (const GitCommit &commit : view.commits().value_or(QList<GitCommit>()))
        subjects.append(commit.subject);
    return subjects;
}

} // namespace

TEST(CommitsViewTest, SummaryCountsTheChangesThatAreThere)
{
    struct Case {
        int conflicts, staged, unstaged, untracked;
        QString expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, QString()},
        {0, 2, 0, 3, QStringLiteral("2 staged · 3 new")},
        {1, 0, 4, 0, QStringLiteral("1 with conflicts · 4 changed")},
        {1, 2, 3, 4, QStringLiteral("1 with conflicts · 2 staged · 3 changed · 4 new")},
    };
    for (const Case &test : cases) {
        GitSnapshot snapshot;
        snapshot.conflictCount = test.conflicts;
        snapshot.stagedCount = test.staged;
        snapshot.unstagedCount = test.unstaged;
        snapshot.untrackedCount = test.untracked;
        EXPECT_EQ(CommitsView::summary(snapshot), test.expected);
    }
}

TEST(CommitsViewTest, LanesShareAtMostOneHundredFortyPoints)
{
    EXPECT_EQ(CommitListModel::lanes({}), 1);
    const std::pair<int, qreal> cases[] = {{1, 14}, {10, 14}, {11, 140.0 / 11}, {20, 7}};
    for (const auto &[lanes, width] : cases) {
        EXPECT_DOUBLE_EQ(CommitListModel::laneWidth(lanes), width) << lanes;
        EXPECT_LE(lanes * CommitListModel::laneWidth(lanes), 140.0 + 1e-9);
    }
    GitGraphRow wide;
    wide.lane = 19;
    EXPECT_EQ(CommitListModel::lanes({GitGraphRow(), wide}), 20);
}

// A clean repository with a branch, a merge and tags: every commit listed newest first with
// its graph row, the newest selected and shown, no changes' entry, and the badges from Git.
TEST(CommitsViewTest, ListsACleanRepositoryAndSelectsTheNewestCommit)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a\n");
    repository.commitAll(QStringLiteral("first"));
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    repository.write(QStringLiteral("b.txt"), "b\n");
    repository.commitAll(QStringLiteral("on feature"));
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repository.write(QStringLiteral("c.txt"), "c\n");
    repository.commitAll(QStringLiteral("on main"));
    repository.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
        QStringLiteral("merge feature"), QStringLiteral("feature")});
    repository.git({QStringLiteral("tag"), QStringLiteral("v1")});

    CommitsViewTestPage page;
    CommitsView &view = page.open(repository.path());
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::loading);
    ASSERT_TRUE(page.loaded());

    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::listed);
    EXPECT_EQ(commitsViewTestSubjects(view),
        (QStringList {QStringLiteral("merge feature"), QStringLiteral("on main"), QStringLiteral("on feature"),
            QStringLiteral("first")}));
    EXPECT_FALSE(view.changes());
    const CommitListModel &model = *view.model();
    EXPECT_EQ(model.row(CommitListModel::uncommittedID), -1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.lanes(), 2);
    EXPECT_DOUBLE_EQ(model.laneWidth(), 14);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_NE(model.graphRow(row), nullptr);
    EXPECT_EQ(view.selection(), view.commits()->first().hash);
    EXPECT_TRUE(view.listView()->selectionModel()->isSelected(model.index(0)));
    EXPECT_NE(qobject_cast<CommitDetailView *>(view.detailView()), nullptr);
    const GitCommit &merge = view.commits()->first();
    EXPECT_TRUE(merge.refs.contains(GitRef {QStringLiteral("v1"), GitRef::Kind::tag}));
    EXPECT_EQ(model.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Merge commit"));
    EXPECT_TRUE(model.index(0).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("Merge commit")));
    EXPECT_EQ(model.index(1).data(Qt::AccessibleDescriptionRole).toString(), QString());
}

// Changes select the changes' entry, whose view stays the same while it stays selected; once
// committed, the next load selects the newest commit. A commit still listed stays selected.
TEST(CommitsViewTest, TheSelectionFollowsTheWorkingCopy)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a\n");
    repository.commitAll(QStringLiteral("first"));
    repository.write(QStringLiteral("a.txt"), "changed\n");
    repository.write(QStringLiteral("new.txt"), "new\n");

    CommitsViewTestPage page;
    CommitsView &view = page.open(repository.path());
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(view.changes());
    EXPECT_EQ(view.selection(), CommitListModel::uncommittedID);
    EXPECT_EQ(view.model()->row(CommitListModel::uncommittedID), 0);
    EXPECT_EQ(view.model()->changesSummary(), QStringLiteral("1 changed · 1 new"));
    // The changes' entry joins the commit checked out.
    EXPECT_EQ(view.model()->graphRow(0)->lane, view.model()->graphRow(1)->lane);
    auto *changes = qobject_cast<UncommittedChangesView *>(view.detailView());
    ASSERT_NE(changes, nullptr);

    repository.write(QStringLiteral("a.txt"), "changed again\n");
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.detailView(), changes);

    const QString head = repository.commitAll(QStringLiteral("second"));
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(page.settled());
    EXPECT_FALSE(view.changes());
    EXPECT_EQ(view.selection(), head);
    EXPECT_NE(qobject_cast<CommitDetailView *>(view.detailView()), nullptr);

    const QString older = view.commits()->at(1).hash;
    view.select(older);
    QWidget *detail = view.detailView();
    repository.write(QStringLiteral("a.txt"), "third\n");
    repository.commitAll(QStringLiteral("third"));
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(view.commits()->size(), 3);
    EXPECT_EQ(view.selection(), older);
    EXPECT_EQ(view.detailView(), detail);
}

TEST(CommitsViewTest, ARepositoryWithoutCommitsShowsItsNewFiles)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("new.txt"), "new\n");

    CommitsViewTestPage page;
    CommitsView &view = page.open(repository.path());
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::empty);
    EXPECT_EQ(view.selection(), CommitListModel::uncommittedID);
    EXPECT_NE(qobject_cast<UncommittedChangesView *>(view.detailView()), nullptr);
    EXPECT_TRUE(view.model()->graphRow(0)->lines.isEmpty());
}

TEST(CommitsViewTest, AFolderThatIsNoRepositoryHasNoHistory)
{
    test::TempDir folder;
    CommitsViewTestPage page;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::problem);
    EXPECT_TRUE(view.problem()->startsWith(QStringLiteral("Git couldn’t read the history. ")))
        << view.problem()->toStdString();
    EXPECT_FALSE(view.changes());
    EXPECT_NE(qobject_cast<UnavailablePage *>(view.detailView()), nullptr);
}

// Paging: a full page offers 300 more; with 600 asked for and only 300 there, the row goes.
TEST(CommitsViewTest, TheMoreRowAsksForThreeHundredMore)
{
    TempGitRepository repository;
    commitsViewTestImport(repository, 300);
    CommitsViewTestPage page;
    CommitsView &view = page.open(repository.path());
    ASSERT_TRUE(page.loaded());
    ASSERT_EQ(view.commits()->size(), 300);
    const CommitListModel &model = *view.model();
    ASSERT_EQ(model.rowCount(), 301);
    const QModelIndex more = model.index(300);
    EXPECT_EQ(model.kind(300), CommitListModel::Kind::more);
    EXPECT_EQ(more.data().toString(), QStringLiteral("Show 300 more commits"));
    EXPECT_FALSE(model.flags(more) & Qt::ItemIsSelectable);

    // A click on the row asks for more.
    view.listView()->scrollToBottom();
    const QRect rect = view.listView()->visualRect(more);
    QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(view.limit(), 600);
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.commits()->size(), 300);
    EXPECT_EQ(model.rowCount(), 300);
}

TEST(CommitsViewTest, AFullSecondPageOffersMoreAgainAndAllBranchesKeepsTheLimit)
{
    TempGitRepository repository;
    commitsViewTestImport(repository, 600);
    CommitsViewTestPage page;
    CommitsView &view = page.open(repository.path());
    ASSERT_TRUE(page.loaded());
    view.showMoreCommits();
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.commits()->size(), 600);
    EXPECT_EQ(view.model()->kind(600), CommitListModel::Kind::more);
    view.allBranchesBox()->click();
    EXPECT_FALSE(page.app.state->commitsShowAllBranches());
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.limit(), 600);
    EXPECT_EQ(view.commits()->size(), 600);
}

// A failure hides the list behind "No history" and keeps the commits; the next good load
// brings the list back. Git that cannot run says so in the words of the status panel.
TEST(CommitsViewTest, FailuresShowNoHistoryUntilALoadSucceeds)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    std::atomic<int> mode {0};
    git->answer = [&mode](const CommitsViewTestGit::Call &call) -> GitHistoryResult<QList<GitCommit>> {
        switch (mode.load()) {
        case 1:
            return unexpected(GitHistoryFailure(GitHistoryError::failed(QStringLiteral("fatal: <b>bad</b> & worse"))));
        case 2:
            return unexpected(GitHistoryFailure(ProcessRunError::timedOut()));
        default:
            return CommitsViewTestGit::syntheticCommits(call.folder, 3);
        }
    };
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    ASSERT_EQ(view.historyState(), CommitsView::HistoryState::listed);
    const QString selected = *view.selection();

    mode = 1;
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::problem);
    EXPECT_EQ(*view.problem(), QStringLiteral("Git couldn’t read the history. fatal: <b>bad</b> & worse"));
    EXPECT_EQ(view.commits()->size(), 3);
    EXPECT_EQ(view.selection(), selected);
    // The message is shown as it is, markup and all.
    bool shownLiterally = false;
    for (QLabel *label : view.findChildren<QLabel *>())
        shownLiterally
            |= label->isVisible() && label->text() == *view.problem() && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(shownLiterally);

    mode = 2;
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(*view.problem(), GitInspectionError::timedOut().message());

    mode = 0;
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    EXPECT_FALSE(view.problem());
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::listed);
}

// Refreshes during a load queue one more; a load that finds the same list leaves the list
// alone (no reset, same place); "All branches" drops the running load's answer.
TEST(CommitsViewTest, ReloadsKeepTheListAndDropStaleAnswers)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    std::atomic<int> count {200};
    git->answer = [&count](const CommitsViewTestGit::Call &call) -> GitHistoryResult<QList<GitCommit>> {
        return CommitsViewTestGit::syntheticCommits(call.folder, call.allBranches ? count.load() : 5);
    };
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path(), 900);
    ASSERT_TRUE(page.loaded());
    ASSERT_EQ(view.commits()->size(), 200);

    QScrollBar *scroll = view.listView()->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    const int place = scroll->value();
    view.select(view.commits()->at(100).hash);
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.loaded());
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(scroll->value(), place);

    // Two newer commits on top: the list keeps showing the same commits where they were.
    count = 202;
    git->answer = [](const CommitsViewTestGit::Call &call) -> GitHistoryResult<QList<GitCommit>> {
        if (!call.allBranches)
            return CommitsViewTestGit::syntheticCommits(call.folder, 5);
        QList<GitCommit> commits = CommitsViewTestGit::syntheticCommits(call.folder, 200);
        for (int index = 0; index < 2; ++index) {
            GitCommit newer = commits.first();
            newer.hash = QStringLiteral("f%1").arg(index, 39, 10, QLatin1Char('0'));
            newer.parents = {commits.first().hash};
            commits.prepend(newer);
        }
        return commits;
    };
    const int topRow = view.listView()->indexAt(QPoint(0, 0)).row();
    const QString topID = view.model()->id(topRow);
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(view.model()->id(view.listView()->indexAt(QPoint(0, 0)).row()), topID);
    EXPECT_EQ(view.selection(), view.commits()->at(102).hash);

    // A refresh running when "All branches" goes off: only the current branch's list shows.
    git->holds = true;
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return git->waiting.load() == 1; }));
    page.app.state->setCommitsShowAllBranches(false);
    git->holds = false;
    git->gate.release(2);
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(page.settled());
    EXPECT_EQ(view.commits()->size(), 5);
    const QList<CommitsViewTestGit::Call> calls = git->recorded();
    EXPECT_FALSE(calls.back().allBranches);
    // The selected commit has gone: the first entry is selected.
    EXPECT_EQ(view.selection(), view.commits()->first().hash);
}

// A folder moved to another path under the same identifier: the old repository's list goes
// at once (spinner, nothing selected), the load running for the old path is dropped, and
// the new path loads with the same limit.
TEST(CommitsViewTest, AFolderMovedElsewhereStartsAfresh)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir first;
    test::TempDir second;
    const QString oldPath = first.filePath(QStringLiteral("a"));
    const QString newPath = second.filePath(QStringLiteral("b"));
    QDir().mkpath(oldPath);
    QDir().mkpath(newPath);
    CommitsView &view = page.open(oldPath);
    ASSERT_TRUE(page.loaded());
    view.showMoreCommits();
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(view.selection());

    git->holds = true;
    page.app.state->raiseRefreshGeneration();
    ASSERT_TRUE(waitUntil([&] { return git->waiting.load() == 1; }));
    page.app.library->relocateProject(page.project->id, newPath);
    EXPECT_EQ(view.folder().path, newPath);
    EXPECT_EQ(view.historyState(), CommitsView::HistoryState::loading);
    EXPECT_FALSE(view.commits());
    EXPECT_FALSE(view.selection());
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_NE(qobject_cast<UnavailablePage *>(view.detailView()), nullptr);

    git->holds = false;
    git->gate.release(2);
    ASSERT_TRUE(page.loaded());
    ASSERT_TRUE(page.settled());
    const QList<CommitsViewTestGit::Call> calls = git->recorded();
    EXPECT_EQ(calls.back().folder, newPath);
    EXPECT_EQ(calls.back().limit, 600);
    EXPECT_EQ(view.commits(), CommitsViewTestGit::syntheticCommits(newPath, 3));
    EXPECT_EQ(view.selection(), view.commits()->first().hash);
}

TEST(CommitsViewTest, KeysMoveTheSelectionAndTheDetail)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    QWidget *first = view.detailView();
    view.listView()->setFocus();
    QTest::keyClick(view.listView(), Qt::Key_Down);
    EXPECT_EQ(view.selection(), view.commits()->at(1).hash);
    EXPECT_NE(view.detailView(), first);
    EXPECT_NE(qobject_cast<CommitDetailView *>(view.detailView()), nullptr);
}

TEST(CommitsViewTest, ThePanesSitSideBySideFrom640Wide)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path(), 639);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.splitter()->orientation(), Qt::Vertical);
    view.resize(640, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.splitter()->orientation(), Qt::Horizontal);
    // The list as wide as the room the detail's least width leaves, at most.
    EXPECT_GE(view.splitter()->sizes().first(), CommitsView::minimumListWidth);
    EXPECT_GE(view.splitter()->sizes().last(), 300);
    view.resize(639, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(view.splitter()->sizes().first(), 240);
}

// Subjects, authors and branch names with markup or line breaks are painted as the
// characters they are, on one line, and read the same way by assistive tools.
TEST(CommitsViewTest, OutsideTextIsPaintedAsPlainText)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    git->answer = [](const CommitsViewTestGit::Call &call) -> GitHistoryResult<QList<GitCommit>> {
        QList<GitCommit> commits = CommitsViewTestGit::syntheticCommits(call.folder, 2);
        commits[0].subject = QStringLiteral("<b>bold</b> & co\nsecond line");
        commits[0].author = QStringLiteral("<i>Eve</i>\r\nX");
        for (int index = 0; index < 5; ++index)
            commits[0].refs.append(GitRef {QStringLiteral("<b>r%1</b>\n&").arg(index), GitRef::Kind::branch});
        return commits;
    };
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    const QModelIndex index = view.model()->index(0);
    EXPECT_EQ(index.data().toString(), QStringLiteral("<b>bold</b> & co second line"));
    EXPECT_TRUE(index.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("<b>bold</b> & co")));
    const QString tip = index.data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));

    // Painting a row at several widths draws it without trouble, narrow ones cut.
    for (int width : {60, 200, 600}) {
        const QImage image = commitsViewTestPaintRow(view, index, width);
        // The graph's dot is painted in the first lane's colour.
        const QRect row(0, 0, width, CommitRowDelegate::rowHeight(view.listView()->font()));
        const QColor dot
            = image.pixelColor(int(CommitRowDelegate::graphRect(row, 1, 14).center().x()), row.height() / 2);
        EXPECT_NE(dot, QColor(Qt::white)) << width;
    }
}

// A row's graph cell is as wide as the lanes that row uses: after a busy stretch, the rows
// of one lane start their text right after it.
TEST(CommitsViewTest, ARowsTextStartsAfterTheLanesItUses)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    git->answer = [](const CommitsViewTestGit::Call &) -> GitHistoryResult<QList<GitCommit>> {
        const auto hash = [](int number) { return QString::number(number).rightJustified(40, u'0'); };
        QList<GitCommit> commits;
        for (int number = 0; number < 8; ++number) {
            GitCommit commit;
            commit.hash = hash(number);
            commit.author = QStringLiteral("Ada");
            commit.subject = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
            commit.date = QDateTime::fromSecsSinceEpoch(1700000000 - number * 60, Qt::UTC);
            commits.append(commit);
        }
        // An octopus merge of five roots, then an unrelated line of two commits.
        commits[0].parents = {hash(1), hash(2), hash(3), hash(4), hash(5)};
        commits[6].parents = {hash(7)};
        return commits;
    };
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    ASSERT_EQ(view.model()->lanes(), 5);
    ASSERT_EQ(view.model()->graphRow(6)->width(), 1);

    const QImage image = commitsViewTestPaintRow(view, view.model()->index(6), 600);
    // Ink between the one lane's cell and where five lanes would end: the subject.
    const QRect row(0, 0, 600, CommitRowDelegate::rowHeight(view.listView()->font()));
    const int oneLaneEnd = int(CommitRowDelegate::graphRect(row, 1, 14).right());
    const int fiveLanesEnd = int(CommitRowDelegate::graphRect(row, 5, 14).right());
    bool ink = false;
    for (int x = oneLaneEnd + 2; x < fiveLanesEnd && !ink; ++x)
        for (int y = 0; y < row.height() && !ink; ++y)
            ink = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(ink);
}

// Beside the detail the list opens wide enough for a long subject; a width the user drags
// it to is where the next history opens.
TEST(CommitsViewTest, TheListOpensRoomyAndKeepsTheDraggedWidth)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    CommitsViewTestPage page;
    page.app.git = git;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path(), 1400);
    ASSERT_TRUE(page.loaded());
    QCoreApplication::processEvents();
    const QFont font = view.listView()->font();
    const int opened = view.splitter()->sizes().first();
    EXPECT_EQ(opened, CommitsView::subjectListWidth(font, view.listView()->style()));
    // A subject of sixty characters fits beside one lane and the scroll bar.
    const int room = opened - CommitRowDelegate::leftInset - 14 - CommitRowDelegate::itemSpacing
        - CommitRowDelegate::rightInset - view.listView()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_GE(room, QFontMetrics(font).horizontalAdvance(
                        QStringLiteral("Merge branch 'main' into feature/parser for the next release")));

    // The user drags the divider 80 points to the left.
    QSplitterHandle *handle = view.splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(80, 0)), handle->mapToGlobal(QPointF(grip - QPoint(80, 0))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(80, 0));
    EXPECT_EQ(view.splitter()->sizes().first(), opened - 80);

    CommitsView again(*page.app.state, *page.project, page.project->mainFolder());
    again.resize(1400, 600);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.splitter()->sizes().first(), opened - 80);
}

// Linking, changing or taking away the folder's repository while a commit is shown moves
// its way to GitHub along at once.
TEST(CommitsViewTest, TheShownCommitsWayToGitHubFollowsTheFoldersLink)
{
    auto git = std::make_shared<CommitsViewTestGit>();
    CommitsViewTestPage page;
    page.app.git = git;
    auto desktop = std::make_shared<test::RecordingWorkspace>();
    ProjectLauncher launcher {desktop};
    page.app.launcher = &launcher;
    test::TempDir folder;
    CommitsView &view = page.open(folder.path());
    ASSERT_TRUE(page.loaded());
    auto *detail = qobject_cast<CommitDetailView *>(view.detailView());
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->gitHubButton());
    const QString hash = detail->commit().hash;

    const struct {
        std::optional<GitHubRepository> link;
        QString page;
    } steps[] = {
        {GitHubRepository::make(QStringLiteral("acme"), QStringLiteral("app")),
            "https://github.com/acme/app/commit/" + hash},
        {GitHubRepository::make(QStringLiteral("acme"), QStringLiteral("web")),
            "https://github.com/acme/web/commit/" + hash},
        {std::nullopt, {}},
    };
    for (const auto &step : steps) {
        page.app.library->linkGitHubRepository(step.link, page.project->id);
        ASSERT_EQ(view.detailView(), detail) << "the same commit stays shown";
        ASSERT_EQ(detail->gitHubButton() != nullptr, step.link.has_value()) << qPrintable(step.page);
        if (!step.link)
            continue;
        desktop->calls.clear();
        QTest::mouseClick(detail->gitHubButton(), Qt::LeftButton);
        EXPECT_EQ(desktop->calls, QStringList {"open " + step.page});
    }
}
