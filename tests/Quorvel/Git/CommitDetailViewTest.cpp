/*
 * Checks the commit detail view against real Git repositories, from its static text helpers up to
 * a shown widget. Most widget tests build a fixture, write commits into its temporary repository,
 * show a view for one of them and wait for the load before looking at the result. The header parts
 * come from the commit handed to the view, so they can be checked even when the load fails, while
 * the file list or the failure text appears only once the answer has arrived. The fixture is
 * declared before its views, so the views are destroyed before the state they were given.
 */
#include "Quorvel/Git/CommitDetailView.h"
#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Git/ChangedFilesModel.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/RefBadges.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Git/GitCommitDetail.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"
#include "support/TempGitRepository.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::RecordingWorkspace;
using quorvel::test::TempGitRepository;

namespace {

// The file rows of a changed-files list, by their accessible text.
QStringList commitDetailViewTestRows(const ChangedFilesView &files)
{
    QStringList rows;
    const ChangedFilesModel &model = *files.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        // Message rows are skipped, so the expected lists name files only, whether or not the
        // commit has a body.
        if (model.kind(row) != ChangedFilesModel::Kind::message)
            rows.append(model.index(row).data(Qt::AccessibleTextRole).toString());
    }
    return rows;
}

// A state whose launcher opens pages on a recording desktop, and a repository to show.
struct CommitDetailViewTestFixture {
    AppStateFixture app;
    test::EnvironmentGuard environment;
    std::shared_ptr<RecordingWorkspace> desktop = std::make_shared<RecordingWorkspace>();
    // Has to stay below desktop: members are initialised in declaration order, and the launcher
    // takes the pointer as it is built.
    ProjectLauncher launcher {desktop};
    TempGitRepository repository;

    CommitDetailViewTestFixture()
    {
        // Git reads the user's own .gitconfig from HOME, so a directory inside the fixture's data
        // keeps the settings of whoever runs the tests out of the results.
        environment.set("HOME", app.data.mkdir("home"));
        // Set before make(), which creates app.state; the views then reach the recording desktop
        // through this launcher.
        app.launcher = &launcher;
        app.make();
    }

    // Each call makes a new identifier, so two folders from here differ even though they share the
    // repository's path. Without an argument the folder has no linked GitHub repository.
    ProjectFolder folder(std::optional<GitHubRepository> linked = std::nullopt) const
    {
        ProjectFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("repo");
        folder.path = repository.path();
        folder.gitHubRepository = std::move(linked);
        return folder;
    }

    // The commit with this hash as the history lists it, refs included.
    GitCommit commit(const QString &hash) const
    {
        // Reads at most 50 commits but from all branches, so a commit that the checked-out branch
        // doesn't contain is found too.
        const auto commits = app.state->git()->recentCommits(repository.path(), 50, true);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be
        // used in a function that returns a commit.
        EXPECT_TRUE(bool(commits));
        if (commits) {
            for (const GitCommit &each : *commits) {
                if (each.hash == hash)
                    return each;
            }
        }
        // This doesn't stop the test: the caller goes on with an empty commit, so later failures
        // may only follow from this one.
        ADD_FAILURE() << "no commit " << hash.toStdString();
        return {};
    }

    std::unique_ptr<CommitDetailView> show(const GitCommit &commit, const ProjectFolder &folder)
    {
        auto view = std::make_unique<CommitDetailView>(*app.state, Project(), folder, commit);
        view->resize(800, 600);
        // The widget has to be shown, since isVisible() on a child is false while its window is
        // hidden.
        view->show();
        return view;
    }

    // True means only that an answer came, either files or a failure, so a test must still check
    // which. It is static so that a test without this fixture can use it.
    static bool load(CommitDetailView &view)
    {
        return test::waitUntil([&] { return view.changedFiles() || view.failure(); });
    }
};

TEST(CommitDetailView, BodyIsTheMessageAfterItsSubjectLine)
{
    // Only line breaks are skipped in front of the subject, so a line of spaces is a subject. The
    // body is what follows that line, trimmed at its outer ends only: in the white space case the
    // indent before "First line" goes and so does the tail after "Second line", but the two spaces
    // before "Second line" stay. Line endings inside the body are kept as they are, CRLF included.
    const struct {
        const char *what;
        QString message;
        QString body;
    } cases[] = {
        {"nothing", "", ""},
        {"only a subject", "Fix the parser", ""},
        {"a subject and a line feed", "Fix the parser\n", ""},
        {"a subject and a body", "Fix the parser\n\nIt dropped the last token.", "It dropped the last token."},
        {"empty lines before the subject", "\n\nFix the parser\nBody", "Body"},
        {"white space around the body", "Subject\n \n\t  First line\n\n  Second line \n\n",
            "First line\n\n  Second line"},
        {"blank lines inside stay", "Subject\n\nOne\n\n\nTwo", "One\n\n\nTwo"},
        {"CRLF", "Subject\r\n\r\nLine one\r\nLine two\r\n", "Line one\r\nLine two"},
        {"CRLF empty lines before the subject", "\r\n\r\nSubject\r\nBody", "Body"},
        {"only line breaks", "\n\r\n\n", ""},
        {"a subject of spaces counts", "  \nBody", "Body"},
    };
    for (const auto &each : cases) {
        GitCommitDetail detail;
        detail.message = each.message;
        EXPECT_EQ(CommitDetailView::body(detail), each.body) << each.what;
    }
}

TEST(CommitDetailView, DatesWithDayMonthYearAndTime)
{
    // This is 14 November 2023, 22:13:20 UTC. Berlin is one hour ahead in November, which gives
    // 23:13, and the seconds are not shown.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const QTimeZone berlin("Europe/Berlin");
    // The moment is in UTC but the text follows the zone passed in. A narrow no-break space
    // (U+202F) stands before PM, so an ordinary space would not match.
    EXPECT_EQ(CommitDetailView::dateText(moment, berlin, "en_US"), QString::fromUtf8("Nov 14, 2023, 11:13\u202fPM"));
    EXPECT_EQ(CommitDetailView::dateText(moment, berlin, "de_DE"), QStringLiteral("14. Nov. 2023, 23:13"));
    EXPECT_EQ(CommitDetailView::dateText(moment, QTimeZone::utc(), "en_US"),
        QString::fromUtf8("Nov 14, 2023, 10:13\u202fPM"));
}

TEST(CommitDetailView, RootNormalAndOctopusCommits)
{
    CommitDetailViewTestFixture fixture;
    TempGitRepository &repository = fixture.repository;
    repository.write("a.txt", "a\n");
    const QString root = repository.commitAll("Start the project");
    repository.write("a.txt", "a\nb\n");
    repository.write("docs/readme.md", "hello\n");
    const QString normal = repository.commitAll("Grow the files\n\nA second line for a.\n\nAnd a readme.");
    for (const char *branch : {"one", "two"}) {
        // Both branches start at the root and add a file of their own, so the octopus strategy,
        // which gives up on conflicts that need resolving by hand, can merge them into main.
        repository.git({"checkout", "-q", "-b", branch, root});
        repository.write(QString::fromLatin1(branch) + ".txt", "x\n");
        repository.commitAll(QString::fromLatin1("Add ") + branch);
    }
    repository.git({"checkout", "-q", "main"});
    repository.git({"merge", "-q", "-s", "octopus", "--no-edit", "one", "two"});
    const QString merge = QString::fromLatin1(repository.git({"rev-parse", "HEAD"}).trimmed());
    // rev-parse prints one hash per line, and skipping empty parts drops the piece after the last
    // line feed.
    const QStringList parents = QString::fromLatin1(repository.git({"rev-parse", "HEAD^1", "HEAD^2", "HEAD^3"}))
                                    .split(u'\n', Qt::SkipEmptyParts);
    // Fatal on purpose, as the merge note below indexes parents 0 to 2.
    ASSERT_EQ(parents.size(), 3);
    const ProjectFolder folder = fixture.folder();

    // The root commit: no merge note, no badge row, its one file.
    {
        const GitCommit commit = fixture.commit(root);
        auto view = fixture.show(commit, folder);
        EXPECT_TRUE(view->spinner()) << "the spinner shows first";
        EXPECT_FALSE(view->changedFiles());
        ASSERT_TRUE(fixture.load(*view));
        EXPECT_FALSE(view->spinner());
        EXPECT_EQ(view->subjectLabel()->text(), QStringLiteral("Start the project"));
        EXPECT_EQ(view->hashLabel()->text(), root.left(7));
        EXPECT_EQ(view->authorLabel()->text(), QStringLiteral("Ada Tester"));
        // The expected text comes from the same function with the system's zone, so the check
        // holds on a machine in any time zone.
        EXPECT_EQ(view->dateLabel()->text(), CommitDetailView::dateText(commit.date, QTimeZone::systemTimeZone()));
        EXPECT_FALSE(view->mergeLabel());
        // The root carries no refs because main, one and two have all moved on to later commits.
        EXPECT_FALSE(view->badgeRow()) << "no refs";
        EXPECT_FALSE(view->gitHubButton()) << "no linked repository";
        ASSERT_TRUE(view->changedFiles());
        EXPECT_FALSE(view->changedFiles()->messageLabel()) << "only a subject: the list starts with its files";
        EXPECT_EQ(commitDetailViewTestRows(*view->changedFiles()), QStringList {"a.txt, Added"});
    }
    // A commit with a body and two files.
    {
        auto view = fixture.show(fixture.commit(normal), folder);
        ASSERT_TRUE(fixture.load(*view));
        EXPECT_FALSE(view->mergeLabel());
        ASSERT_TRUE(view->changedFiles()->messageLabel());
        EXPECT_EQ(
            view->changedFiles()->messageLabel()->text(), QStringLiteral("A second line for a.\n\nAnd a readme."));
        EXPECT_EQ(commitDetailViewTestRows(*view->changedFiles()),
            (QStringList {"a.txt, Modified", "docs/readme.md, Added"}));
    }
    // The octopus merge: every parent in the note, the files against the first parent, and
    // the checked-out branch's badge.
    {
        const GitCommit commit = fixture.commit(merge);
        ASSERT_TRUE(commit.isMerge());
        auto view = fixture.show(commit, folder);
        ASSERT_TRUE(fixture.load(*view));
        ASSERT_TRUE(view->mergeLabel());
        EXPECT_EQ(view->mergeLabel()->text(),
            "Merge of " + parents[0].left(7) + " + " + parents[1].left(7) + " + " + parents[2].left(7));
        EXPECT_EQ(view->mergeLabel()->toolTip(),
            QStringLiteral("Changes are shown against the first parent, the branch that was merged into."));
        ASSERT_TRUE(view->badgeRow());
        EXPECT_EQ(view->badgeRow()->accessibleName(), QStringLiteral("Current branch: main"));
        EXPECT_GT(view->badgeRow()->height(), 0);
        // The first parent is main before the merge, which already has a.txt with both lines and
        // docs/readme.md. Against the second parent those two would be listed and one.txt would
        // not.
        EXPECT_EQ(commitDetailViewTestRows(*view->changedFiles()), (QStringList {"one.txt, Added", "two.txt, Added"}));
    }
}

TEST(CommitDetailView, EveryBadgeShows)
{
    GitCommit commit;
    commit.hash = QString(40, u'a');
    commit.subject = QStringLiteral("Tagged");
    for (int i = 0; i < 12; ++i)
        commit.refs.append({QStringLiteral("v1.%1").arg(i), GitRef::Kind::tag});
    AppStateFixture app;
    app.make();
    ProjectFolder folder;
    // An existing directory without a repository makes the load fail, while the badges still come
    // from the refs set on the commit above.
    folder.path = app.data.mkdir("not-a-repository");
    CommitDetailView view(*app.state, Project(), folder, commit);
    view.resize(300, 600);
    view.show();
    ASSERT_TRUE(view.badgeRow());
    EXPECT_EQ(view.badgeRow()->accessibleName().count(QStringLiteral("Tag: ")), 12);
    // Twelve badges do not fit 300 points on one line: they wrap, none is cut off.
    EXPECT_GT(view.badgeRow()->heightForWidth(300), 2 * RefBadge::size(commit.refs.first(), view.font()).height());
    // An image of the row has ink in its last line.
    const QImage image = view.badgeRow()->grab().toImage();
    // The top left pixel stands for the background. The scan runs along a line four pixels above
    // the bottom edge and stops at the first pixel that differs, which a cut-off last line of
    // badges would not supply.
    bool inkAtBottom = false;
    for (int x = 0; x < image.width() && !inkAtBottom; ++x)
        inkAtBottom = image.pixelColor(x, image.height() - 4) != image.pixelColor(0, 0);
    EXPECT_TRUE(inkAtBottom);
    ASSERT_TRUE(CommitDetailViewTestFixture::load(view));
    // Only the start is compared, because the rest of the text depends on the reason for the
    // failure.
    EXPECT_TRUE(view.failureText().startsWith(QStringLiteral("Git couldn’t read the history. ")))
        << view.failureText().toStdString();
}

TEST(CommitDetailView, ViewOnGitHubOpensTheCommitsPageOrAlerts)
{
    CommitDetailViewTestFixture fixture;
    fixture.repository.write("a.txt", "a\n");
    const QString hash = fixture.repository.commitAll("One");
    const GitCommit commit = fixture.commit(hash);
    const auto linked = GitHubRepository::make(QStringLiteral("octocat"), QStringLiteral("hello-world"));
    auto view = fixture.show(commit, fixture.folder(linked));
    ASSERT_TRUE(view->gitHubButton());
    EXPECT_EQ(view->gitHubButton()->text(), QStringLiteral("View on GitHub"));
    const QString page = "https://github.com/octocat/hello-world/commit/" + hash;

    QTest::mouseClick(view->gitHubButton(), Qt::LeftButton);
    EXPECT_EQ(fixture.desktop->calls, QStringList {"open " + page});
    EXPECT_FALSE(fixture.app.state->alert());

    // From here on the desktop reports that opening failed, so the same click has to raise an
    // alert that names the page.
    fixture.desktop->fails = true;
    QTest::mouseClick(view->gitHubButton(), Qt::LeftButton);
    ASSERT_TRUE(fixture.app.state->alert());
    EXPECT_EQ(fixture.app.state->alert()->title, "Your browser couldn’t open " + page + ".");

    // No page for a hash that is not one (nothing reaches the browser with it).
    GitCommit odd = commit;
    odd.hash = QStringLiteral("uncommitted");
    // A page needs both a real hash and a linked repository; each of these two calls lacks one of
    // them.
    EXPECT_FALSE(CommitDetailView::webPage(fixture.folder(linked), odd));
    EXPECT_FALSE(CommitDetailView::webPage(fixture.folder(), commit));
}

TEST(CommitDetailView, AFailedLoadShowsWhyUnderTheHeader)
{
    CommitDetailViewTestFixture fixture;
    fixture.repository.write("a.txt", "a\n");
    fixture.repository.commitAll("One");
    GitCommit missing;
    // As long as a full hash but naming no commit, so the failure is Git's own, unlike the one for
    // HEAD below.
    missing.hash = QString(40, u'0');
    missing.subject = QStringLiteral("Gone <b>away</b> & back");
    auto view = fixture.show(missing, fixture.folder());
    ASSERT_TRUE(fixture.load(*view));
    ASSERT_TRUE(view->failure());
    EXPECT_FALSE(view->changedFiles());
    EXPECT_TRUE(view->failureText().startsWith(QStringLiteral("Git couldn’t read the history. ")))
        << view->failureText().toStdString();
    // The fixed opening is 31 characters long with its closing space, so a longer text proves that
    // a reason follows it.
    EXPECT_TRUE(view->failureText().size() > 31);
    EXPECT_TRUE(view->subjectLabel()->isVisible());
    // A QLabel guesses the format by default and would render the b tags in this subject as bold.
    EXPECT_EQ(view->subjectLabel()->textFormat(), Qt::PlainText);

    GitCommit invalid = missing;
    // Git itself would resolve HEAD, but it isn't a hash, so the view answers with its own fixed
    // message instead of Git's.
    invalid.hash = QStringLiteral("HEAD");
    auto other = fixture.show(invalid, fixture.folder());
    ASSERT_TRUE(fixture.load(*other));
    EXPECT_EQ(other->failureText(), QStringLiteral("That commit couldn’t be found."));
}

TEST(CommitDetailView, ClosedBeforeTheAnswerArrives)
{
    CommitDetailViewTestFixture fixture;
    fixture.repository.write("a.txt", "a\n");
    const GitCommit commit = fixture.commit(fixture.repository.commitAll("One"));
    // Each view is destroyed right after it is shown, without waiting for its load to finish.
    for (int i = 0; i < 5; ++i)
        fixture.show(commit, fixture.folder()).reset();
    // The answers arrive with nothing to show them in.
    test::runEventLoop(300);
    // One more view on the same state shows that the abandoned loads don't keep a later one from
    // getting its answer.
    auto view = fixture.show(commit, fixture.folder());
    ASSERT_TRUE(fixture.load(*view));
}

} // namespace
