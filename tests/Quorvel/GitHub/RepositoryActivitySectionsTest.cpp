/*
 * Checks the sections that show a repository's latest CI run, pull requests and issues, in two
 * layers. The static text builders are called directly with a fixed time, zone and locale, so the
 * wording does not depend on the machine. The widget tests build RepositoryActivitySections from
 * ready-made data, from an error or from no result. ActivitySectionsFixture gives them an app
 * state, a project in a temporary folder and a recording workspace. Clicks are then judged by the
 * recorded calls, the alert or the refresh generation.
 */
#include "Quorvel/GitHub/RepositoryActivitySections.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/ActivityRows.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::RecordingWorkspace;
using quorvel::test::TempDir;

namespace {

// Berlin is one hour ahead of UTC on this date, as summer time has not begun, so 14:07 here reads
// as 15:07 in the expected footers.
const QDateTime activitySectionsNow = QDateTime::fromString(u"2026-03-10T14:07:00Z"_qs, Qt::ISODate);

// Fills only number, title and address; author, update time, draft mark and reviewers keep their
// defaults for a test to set. The address is a pull request's even when the item is put in the
// issues list.
GitHubActivity::Item activitySectionsItem(qint64 number, const QString &title = u"Fix the build"_qs)
{
    GitHubActivity::Item item;
    item.number = number;
    item.title = title;
    item.url = QUrl(u"https://github.com/acme/app/pull/"_qs + QString::number(number));
    return item;
}

TEST(RepositoryActivitySections, TitlesHeadersAndFooters)
{
    EXPECT_EQ(RepositoryActivitySections::title(std::nullopt, u"Open issues"_qs), "Open issues");
    EXPECT_EQ(
        RepositoryActivitySections::title(u"app · acme/app"_qs, u"Open issues"_qs), "app · acme/app: Open issues");

    // Builds a list of count empty items, since the header depends on how many there are and not
    // on what they hold.
    const auto header = [](qsizetype count, std::optional<QString> name = std::nullopt) {
        return RepositoryActivitySections::itemsHeader(
            RepositoryActivitySections::title(name, u"Open pull requests"_qs),
            GitHubActivity::Part<QList<GitHubActivity::Item>>(QList<GitHubActivity::Item>(count)));
    };
    // The note starts at exactly 30 items, where the list may have been cut off: 29 gives the bare
    // title, 30 adds the note. With 31 it still says 30, so the number is the limit and not the
    // count.
    EXPECT_EQ(header(29), "Open pull requests");
    EXPECT_EQ(header(30), "Open pull requests (30 most recently updated)");
    EXPECT_EQ(header(31, u"api · acme/api"_qs), "api · acme/api: Open pull requests (30 most recently updated)");
    // A part that holds a missing permission instead of a list has nothing to count and keeps the
    // bare title.
    EXPECT_EQ(RepositoryActivitySections::itemsHeader(u"Open issues"_qs,
                  GitHubActivity::Part<QList<GitHubActivity::Item>>(GitHubActivity::NeedsPermission {u"Issues"_qs})),
        "Open issues");

    struct Via {
        QStringList logins;
        std::optional<QString> account;
        const char *expected;
    };
    // The account is named only when there is a choice: octocat alone gives nothing, hubot next to
    // octocat gives " as @hubot". The leading space belongs to the result, because footerText()
    // puts it straight after "GitHub". Without a known account the text is empty too.
    for (const Via &via :
        {Via {{u"octocat"_qs}, u"octocat"_qs, ""}, Via {{u"octocat"_qs, u"hubot"_qs}, u"hubot"_qs, " as @hubot"},
            Via {{u"octocat"_qs, u"hubot"_qs}, std::nullopt, ""}, Via {{}, std::nullopt, ""}})
        EXPECT_EQ(RepositoryActivitySections::viaAccount(via.logins, via.account), QString::fromUtf8(via.expected));

    const QTimeZone berlin("Europe/Berlin");
    // Only the time follows the locale; the words stay English. The en_US form has a narrow
    // no-break space, U+202F, before PM, so an ordinary space there would fail the comparison.
    EXPECT_EQ(RepositoryActivitySections::footerText(activitySectionsNow, u" as @hubot"_qs, berlin, "en_US"),
        u"Updated 3:07\u202FPM from GitHub as @hubot. Read-only."_qs);
    EXPECT_EQ(RepositoryActivitySections::footerText(activitySectionsNow, QString(), berlin, "de_DE"),
        "Updated 15:07 from GitHub. Read-only.");
}

TEST(RepositoryActivitySections, ItemAndRunDetails)
{
    const QTimeZone berlin("Europe/Berlin");
    // Has nothing but its number to show, so its details must be "#7" with no separators left over
    // from the absent parts.
    GitHubActivity::Item bare = activitySectionsItem(7);
    GitHubActivity::Item full = activitySectionsItem(12);
    full.author = u"octocat"_qs;
    full.updatedAt = activitySectionsNow.addSecs(-3 * 3600);
    full.isDraft = true;
    GitHubActivity::WorkflowRun run;
    run.name = u"CI"_qs;
    GitHubActivity::WorkflowRun fullRun = run;
    fullRun.branch = u"feature/x"_qs;
    // One day before the fixed time is 9 March, 15:07 in Berlin, which both locales put in a word:
    // yesterday, gestern.
    fullRun.startedAt = activitySectionsNow.addDays(-1);

    struct Case {
        const char *locale;
        QString item;
        QString run;
    };
    // The relative time comes from the locale while "updated" and "draft" stay English, hence the
    // mixed German line.
    const Case cases[] = {
        {"en_US", u"#12 · octocat · updated 3 hours ago · draft"_qs, u"CI · feature/x · yesterday"_qs},
        {"de_DE", u"#12 · octocat · updated vor 3 Stunden · draft"_qs, u"CI · feature/x · gestern"_qs},
    };
    for (const Case &c : cases) {
        // Adds the locale to a failure message, as the same checks run for each case.
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(RepositoryActivitySections::itemDetails(bare, activitySectionsNow, berlin, c.locale), "#7");
        EXPECT_EQ(RepositoryActivitySections::itemDetails(full, activitySectionsNow, berlin, c.locale), c.item);
        EXPECT_EQ(RunRow::details(run, activitySectionsNow, berlin, c.locale), "CI");
        EXPECT_EQ(RunRow::details(fullRun, activitySectionsNow, berlin, c.locale), c.run);
    }
    EXPECT_EQ(PermissionNeeded::sentence(u"Actions"_qs), "Quorvel needs “Actions: Read-only” permission on GitHub.");
    // Works for a host other than github.com, and the slash at the end of the given address is not
    // doubled.
    EXPECT_EQ(PermissionNeeded::installationsPage(QUrl(u"https://github.example.com/"_qs)),
        QUrl(u"https://github.example.com/settings/installations"_qs));
}

// The state words carry their colours as text formats; names stay text, whatever they hold.
TEST(RepositoryActivitySections, ReviewersLineColoursOnlyTheStateWords)
{
    // The first name holds markup and a line break, the second is a team, and together the four
    // cover each state word checked below.
    const QList<GitHubActivity::Reviewer> reviewers {
        {u"<b>alice</b> & bob\nnext"_qs, false, GitHubActivity::Reviewer::State::approved},
        {u"core"_qs, true, GitHubActivity::Reviewer::State::waiting},
        {u"carol"_qs, false, GitHubActivity::Reviewer::State::changesRequested},
        {u"dave"_qs, false, GitHubActivity::Reviewer::State::commented},
    };
    using Piece = ReviewersLine::Run;
    // Names and state words alternate. A piece without a state carries the separator and the name,
    // such as ", core (team) "; a piece with one is the bare word to colour. The line break in the
    // first name is still there at this stage.
    EXPECT_EQ(ReviewersLine::runs(reviewers),
        (QList<Piece> {{u"Reviewers: <b>alice</b> & bob\nnext "_qs, std::nullopt},
            {u"approved"_qs, GitHubActivity::Reviewer::State::approved}, {u", core (team) "_qs, std::nullopt},
            {u"waiting"_qs, GitHubActivity::Reviewer::State::waiting}, {u", carol "_qs, std::nullopt},
            {u"changes requested"_qs, GitHubActivity::Reviewer::State::changesRequested}, {u", dave "_qs, std::nullopt},
            {u"commented"_qs, GitHubActivity::Reviewer::State::commented}}));

    ReviewersLine line(reviewers);
    // The widget turns the line break into a space, so the reviewers stay one paragraph, and shows
    // the tags as typed.
    EXPECT_EQ(line.text(),
        "Reviewers: <b>alice</b> & bob next approved, core (team) waiting, carol changes "
        "requested, dave commented");
    const QPalette palette = line.palette();
    QHash<QString, QColor> colours;
    // A fragment is a stretch of text with one character format, so the fragments show where the
    // colour changes. Neighbouring pieces with the same format merge into one.
    for (QTextBlock block = line.document().begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Bold text would mean that the tag in the first name had been read as markup.
            EXPECT_NE(fragment.charFormat().fontWeight(), QFont::Bold);
            // Keyed by the exact text of the fragment. If the text were split elsewhere, value()
            // below would return an invalid colour and the comparison would fail.
            colours.insert(fragment.text(), fragment.charFormat().foreground().color());
        }
    }
    EXPECT_EQ(colours.value(u"approved"_qs), namedColor(NamedColor::green, palette));
    EXPECT_EQ(colours.value(u"waiting"_qs), namedColor(NamedColor::orange, palette));
    EXPECT_EQ(colours.value(u"changes requested"_qs), namedColor(NamedColor::red, palette));
    // "commented" is as secondary as the names: one piece with the name before it.
    EXPECT_EQ(colours.value(u", dave commented"_qs), secondaryTextColor(palette));
    EXPECT_EQ(colours.value(u", core (team) "_qs), secondaryTextColor(palette));
    // 80 pixels are too narrow for the sentence and 2000 are plenty, so a line that wraps needs
    // more height at 80.
    EXPECT_GT(line.heightForWidth(80), line.heightForWidth(2000)) << "the line wraps";
}

// A plain struct that a test creates as a local, before the widgets, so that it outlives the
// widgets using its state and project.
struct ActivitySectionsFixture {
    ActivitySectionsFixture()
    {
        // The order matters: the launcher goes in before make(), the library is used only after
        // it, and the repository can be linked only once the project has an ID.
        app.launcher = &launcher;
        app.make();
        projectID = app.library->addProject(root.mkdir(u"app"_qs)).projectID;
        app.library->linkGitHubRepository(repository, projectID);
    }
    AppState &state() { return *app.state; }
    // Reads the project from the library on each call. The result is dereferenced unchecked, so
    // the project must still be in the library.
    Project project() const { return *app.library->project(projectID); }

    QStringList texts(const QWidget *widget) const
    {
        QStringList texts;
        for (const QLabel *label : widget->findChildren<QLabel *>()) {
            // isVisibleTo() also works for sections that were never shown, as most tests here
            // leave them.
            if (!label->text().isEmpty() && label->isVisibleTo(widget))
                texts.append(label->text());
        }
        return texts;
    }
    QPushButton *button(const QWidget *widget, const QString &text) const
    {
        // Takes the first button with exactly this text, hidden or not. A miss records a failure
        // without stopping the test and returns null.
        for (QPushButton *button : widget->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // Shared with the launcher, so a test can read the recorded calls and switch on failures after
    // everything is built.
    std::shared_ptr<RecordingWorkspace> desktop = std::make_shared<RecordingWorkspace>();
    ProjectLauncher launcher {desktop};
    AppStateFixture app;
    TempDir root;
    QUuid projectID;
    GitHubRepository repository = *GitHubRepository::make(u"acme"_qs, u"app"_qs);
};

TEST(RepositoryActivitySections, LoadingAndProblem)
{
    ActivitySectionsFixture fixture;
    // No result yet means loading: the header says so and there is a single spinner.
    RepositoryActivitySections loading(
        fixture.state(), fixture.project(), fixture.repository, u"app · acme/app"_qs, std::nullopt, true);
    EXPECT_EQ(loading.headers(), QStringList {u"app · acme/app: Loading"_qs});
    EXPECT_EQ(loading.findChildren<Spinner *>().size(), 1);

    const GitHubError notShared = GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared);
    // The result holds an error while the loading flag is still true, so this also covers a retry
    // during a load. Without a name the header is just "Problem".
    RepositoryActivitySections problem(fixture.state(), fixture.project(), fixture.repository, std::nullopt,
        RepositoryActivitySections::Result(unexpected(notShared)), true);
    EXPECT_EQ(problem.headers(), QStringList {u"Problem"_qs});
    EXPECT_TRUE(fixture.texts(&problem).contains(
        u"Quorvel can’t see this repository on GitHub. Choose it in Settings › GitHub › Choose Repositories…, or "
        "check that the linked name is right."_qs))
        << fixture.texts(&problem).join(u'\n').toStdString();
    // Try Again works even while the page loads.
    QPushButton *retry = fixture.button(&problem, u"Try Again"_qs);
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isEnabled());
    // Compared with the value before the click, since only the step of exactly one matters and not
    // where the counter starts.
    const qint64 generation = fixture.state().gitHubRefreshGeneration();
    retry->click();
    EXPECT_EQ(fixture.state().gitHubRefreshGeneration(), generation + 1);
}

TEST(RepositoryActivitySections, ActivityRowsOpenPagesAndOfferReviews)
{
    ActivitySectionsFixture fixture;
    GitHubActivity activity;
    QList<GitHubActivity::Item> pulls;
    // Title and author both contain tags, and the title a line break as well, to show that they
    // reach the labels unchanged.
    GitHubActivity::Item hostile = activitySectionsItem(3, u"<b>Fix</b> & co\nsecond line"_qs);
    hostile.author = u"<i>mallory</i>"_qs;
    hostile.reviewers = {{u"alice"_qs, false, GitHubActivity::Reviewer::State::approved}};
    pulls.append(hostile);
    // Numbers 4 to 32 make 29 items, and with #3 the list has 30, just enough for the "most
    // recently updated" header. Only #3 has reviewers, so a single ReviewersLine is expected.
    for (qint64 number = 4; number < 33; ++number)
        pulls.append(activitySectionsItem(number));
    activity.pullRequests = pulls;
    activity.issues = GitHubActivity::NeedsPermission {u"Issues"_qs};
    GitHubActivity::WorkflowRun run;
    run.name = u"CI"_qs;
    // An outcome without a state of its own keeps GitHub's word, shown with a capital first letter
    // as "Action_required".
    run.outcome = GitHubActivity::WorkflowRun::Outcome::other(u"action_required"_qs);
    run.url = QUrl(u"https://github.com/acme/app/actions/runs/9"_qs);
    activity.latestRun = std::optional<GitHubActivity::WorkflowRun>(run);
    activity.loadedAt = activitySectionsNow;

    auto sections = std::make_unique<RepositoryActivitySections>(fixture.state(), fixture.project(), fixture.repository,
        std::nullopt, RepositoryActivitySections::Result(activity), false);
    // Really shown, unlike in the other tests, because the spinner is checked further down with
    // isVisible(), which is false inside a hidden window.
    sections->resize(600, 2000);
    sections->show();
    EXPECT_EQ(sections->headers(),
        (QStringList {u"Latest CI run"_qs, u"Open pull requests (30 most recently updated)"_qs, u"Open issues"_qs}));

    // Outside text stays text.
    const QList<QLabel *> labels = sections->findChildren<QLabel *>();
    // QLabel guesses the format by default and would render the tags, so each label with text has
    // to be set to plain text.
    for (const QLabel *label : labels) {
        if (!label->text().isEmpty())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    const QStringList texts = fixture.texts(sections.get());
    EXPECT_TRUE(texts.contains(u"<b>Fix</b> & co\nsecond line"_qs));
    EXPECT_TRUE(texts.contains(u"#3 · <i>mallory</i>"_qs));
    EXPECT_TRUE(texts.contains(u"Action_required"_qs)) << "another outcome's own word";
    EXPECT_TRUE(texts.contains(PermissionNeeded::sentence(u"Issues"_qs)));
    EXPECT_EQ(sections->findChildren<ReviewersLine *>().size(), 1);

    // The rows open their pages; a page that cannot open becomes the alert.
    const QList<ActivityItemRow *> rows = sections->findChildren<ActivityItemRow *>();
    ASSERT_EQ(rows.size(), 30);
    EXPECT_EQ(rows[0]->openButton()->toolTip(), "Open #3 on GitHub");
    rows[0]->openButton()->click();
    sections->findChildren<RunRow *>().value(0)->click();
    fixture.button(sections.get(), u"Open GitHub Installations"_qs)->click();
    EXPECT_EQ(fixture.desktop->calls,
        (QStringList {u"open https://github.com/acme/app/pull/3"_qs,
            u"open https://github.com/acme/app/actions/runs/9"_qs,
            u"open https://github.com/settings/installations"_qs}));
    // Stays on for the rest of the test. The alert is cleared afterwards, so later steps start
    // without it.
    fixture.desktop->fails = true;
    rows[1]->openButton()->click();
    ASSERT_TRUE(fixture.state().alert());
    fixture.state().setAlert(std::nullopt);

    // Every pull request offers a review while the main folder can be used.
    for (const ActivityItemRow *row : rows) {
        // Asserted for each row because the button is null on rows that offer no review.
        ASSERT_TRUE(row->reviewButton());
        EXPECT_TRUE(row->reviewButton()->isEnabled());
    }
    EXPECT_EQ(rows[0]->reviewButton()->toolTip(),
        "Open a terminal and ask Claude to review #3. Claude only reads it and reports back.");
    ASSERT_TRUE(QDir(fixture.project().folderPath).removeRecursively());
    // Deleting the folder alone is not enough: the library has to look again. The rows that
    // already exist must then disable their buttons, without the sections being rebuilt.
    fixture.app.library->refreshFolderAvailability(fixture.projectID);
    EXPECT_FALSE(rows[0]->reviewButton()->isEnabled()) << "the main folder is missing";

    // Refresh follows the page's load; Open on GitHub opens the repository.
    QPushButton *refresh = fixture.button(sections.get(), u"Refresh"_qs);
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isEnabled());
    // The same sections object switches in place: Refresh is off and the spinner visible while
    // loading, and Refresh has to be on again before the click below can count.
    sections->setLoading(true);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(sections->findChildren<Spinner *>().value(0)->isVisible());
    sections->setLoading(false);
    const qint64 generation = fixture.state().gitHubRefreshGeneration();
    refresh->click();
    EXPECT_EQ(fixture.state().gitHubRefreshGeneration(), generation + 1);
}

TEST(RepositoryActivitySections, IssuesOfferNoReviewAndEmptyListsSaySo)
{
    ActivitySectionsFixture fixture;
    GitHubActivity activity;
    activity.pullRequests = QList<GitHubActivity::Item>();
    activity.issues = QList<GitHubActivity::Item> {activitySectionsItem(5)};
    // An empty optional inside the part means that the runs were loaded and there are none, which
    // is different from a missing permission.
    activity.latestRun = std::optional<GitHubActivity::WorkflowRun>();
    activity.loadedAt = activitySectionsNow;
    RepositoryActivitySections sections(fixture.state(), fixture.project(), fixture.repository, std::nullopt,
        RepositoryActivitySections::Result(activity), false);
    const QStringList texts = fixture.texts(&sections);
    EXPECT_TRUE(texts.contains(u"No GitHub Actions runs yet."_qs));
    EXPECT_TRUE(texts.contains(u"No open pull requests."_qs));
    const QList<ActivityItemRow *> rows = sections.findChildren<ActivityItemRow *>();
    ASSERT_EQ(rows.size(), 1);
    // Null rather than disabled. The item's address is a pull request's, so it is the list it sits
    // in that decides, not the address.
    EXPECT_EQ(rows[0]->reviewButton(), nullptr);
}

} // namespace
