#include "Quorvel/GitHub/GitHubActivityView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/ActivityRows.h"
#include "Quorvel/GitHub/GitHubSignInView.h"
#include "Quorvel/GitHub/RepositoryActivitySections.h"
#include "Quorvel/Main/Pages.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/GitHub/SignedInAccounts.h"
#include "support/QStringPrinter.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempDir;
using Response = quorvel::test::LoopbackHttpServer::Response;

namespace {

// The owner is fixed to acme because answer() and fetches() build their paths with it. The result
// of make() is dereferenced unchecked, so the name must be a valid one.
GitHubRepository activityViewRepository(const char *name)
{
    return *GitHubRepository::make(u"acme"_qs, QString::fromUtf8(name));
}

// Visibility is judged relative to `widget`, so this also works on a view that was never shown,
// while buttons on its hidden pages are skipped. Without a match it records a failure and returns
// null.
QPushButton *activityViewButton(const QWidget *widget, const QString &text)
{
    for (QPushButton *button : widget->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(widget))
            return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// One flat list in section order. A loaded repository with runs, pull requests and issues takes
// three places, so the next repository's first header is at index 3.
QStringList activityViewHeaders(const GitHubActivityView &view)
{
    QStringList headers;
    for (const RepositoryActivitySections *sections : view.sections())
        headers += sections->headers();
    return headers;
}

// A project in the library with folders named as given, over a stand-in GitHub where
// "octocat" is signed in: pull requests, issues and runs of every repository, and 404 for
// the repositories in `hidden`; answers wait for release() while `hold` is set.
struct ActivityViewFixture {
    // The first folder creates the project and the others are added in order, so the index passed
    // to link() is the position in this list.
    explicit ActivityViewFixture(const QStringList &folders = {u"app"_qs})
    {
        gitHub.adopt(u"x"_qs, u"octocat"_qs);
        // `hidden` and `hold` are looked up for each request, so a test can change them between
        // loads. The route captures this fixture, which must therefore stay where it is.
        gitHub.route = [this](const test::LoopbackHttpServer::Request &request, const QString &) {
            Response response = answer(request);
            response.held = hold;
            return response;
        };
        app.make();
        // The cache's age is counted on the clock the accounts stamp their fetches with.
        app.state->setClock(signedIn.clock.function());
        projectID = app.library->addProject(root.mkdir(folders.first())).projectID;
        for (const QString &folder : folders.mid(1))
            app.library->addFolder(root.mkdir(folder), projectID);
    }
    // Detaches the accounts while both they and the state still exist. A view declared after the
    // fixture is already gone by then.
    ~ActivityViewFixture() { app.state->setGitHub(nullptr); }

    Response answer(const test::LoopbackHttpServer::Request &request) const
    {
        // Tested before the endpoints, so a hidden repository gets 404 for everything. The closing
        // slash keeps "api" from also hiding a repository whose name merely begins with it.
        for (const QString &name : hidden) {
            if (request.path.startsWith("/repos/acme/" + name.toUtf8() + "/"))
                return Response::json(R"({"message":"Not Found"})", 404);
        }
        if (request.path.endsWith("/actions/runs"))
            return Response::json(
                R"({"workflow_runs":[{"id":9,"name":"CI","display_title":"Ship it","head_branch":"main","status":"completed","conclusion":"success"}]})");
        // The path is matched by its ending, so a pull request's reviews are told apart from the
        // list of pull requests.
        if (request.path.endsWith("/reviews"))
            return Response::json(R"([{"user":{"login":"alice"},"state":"APPROVED"}])");
        // Title and login carry markup and a line break to show that the page prints them
        // literally. The requested team has no review, so it must appear as waiting.
        if (request.path.endsWith("/pulls"))
            return Response::json(
                R"([{"number":3,"title":"<b>Fix</b> & co\nnext","user":{"login":"<i>mallory</i>"},"requested_teams":[{"name":"core"}]}])");
        if (request.path.endsWith("/issues"))
            return Response::json(R"([{"number":4,"title":"Crash & burn","user":{"login":"bob"}}])");
        return Response::json("[]", 404);
    }

    void link(const char *repository, qsizetype folderIndex)
    {
        // Read from the library on every call, so folders added or linked earlier are included.
        const Project project = *app.library->project(projectID);
        app.library->linkGitHubRepository(
            activityViewRepository(repository), project.folders()[folderIndex].id, projectID);
    }
    Project project() const { return *app.library->project(projectID); }
    AppState &state() { return *app.state; }
    // Counts the requests for pull requests only. A load that goes past the cache makes one per
    // repository, so the number tells how often that repository was really fetched.
    qsizetype fetches(const char *repository) const
    {
        return signedIn.standIn.server.requestsTo(QByteArray("/repos/acme/") + repository + "/pulls").size();
    }
    // Answers held requests until the view's loads have ended.
    bool settle(GitHubActivityView &view)
    {
        return QTest::qWaitFor(
            [&] {
                // Released again on every poll, because one answer can lead to further requests,
                // such as reviews after pull requests or a queued second load, and those are held
                // as well while `hold` is set.
                signedIn.standIn.server.release();
                return !view.isLoading();
            },
            20000);
    }

    // Declared first, so it is built before the fake that uses its server and destroyed after the
    // app state that refers to its accounts.
    test::SignedInAccounts signedIn;
    test::FakeGitHub gitHub {signedIn.standIn.server};
    QStringList hidden;
    bool hold = false;
    AppStateFixture app;
    TempDir root;
    QUuid projectID;
};

TEST(GitHubActivityView, TextsOfThePage)
{
    // Repositories, accounts and the number are all part of the key, so a change in any of the
    // three gives a different one.
    EXPECT_EQ(GitHubActivityView::loadKey({u"acme/app"_qs, u"acme/api"_qs}, {u"octocat"_qs}, 4),
        "acme/app,acme/api|octocat|4");
    EXPECT_EQ(GitHubActivityView::signInSentence({u"acme/a"_qs, u"acme/b"_qs}),
        "Sign in to see pull requests, issues, and CI results for acme/a, acme/b.");
    ProjectFolder folder;
    folder.name = u"a & <b>b</b>"_qs;
    const Project::LinkedRepository link {folder, activityViewRepository("app")};
    // A single linked repository needs no name in its headers; from two on, folder and repository
    // are named, with the folder's markup left as it is.
    EXPECT_EQ(GitHubActivityView::sectionName(link, 1), std::nullopt);
    EXPECT_EQ(GitHubActivityView::sectionName(link, 2), u"a & <b>b</b> · acme/app"_qs);
}

TEST(GitHubActivityView, NotLinkedLeadsToTheDashboard)
{
    ActivityViewFixture fixture;
    // Somebody is signed in here, which shows that the missing link alone decides the page and
    // that no request is sent for it.
    fixture.state().setGitHub(&fixture.signedIn.accounts);
    // Starts on another tab than the Dashboard, so the click below has a change to make.
    fixture.state().setWorkspaceTab(WorkspaceTab::gitHub);
    GitHubActivityView view(fixture.state(), fixture.project());
    EXPECT_EQ(view.page(), GitHubActivityView::Page::notLinked);
    const auto pages = view.findChildren<UnavailablePage *>();
    ASSERT_EQ(pages.size(), 1);
    QStringList texts;
    for (const QLabel *label : pages[0]->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"Not linked to GitHub"_qs));
    EXPECT_TRUE(
        texts.contains(u"Link this project to its GitHub repository from the GitHub card on the Dashboard."_qs));
    activityViewButton(&view, u"Go to Dashboard"_qs)->click();
    EXPECT_EQ(fixture.state().workspaceTab(), WorkspaceTab::overview);
    EXPECT_TRUE(fixture.signedIn.standIn.server.requests().isEmpty());
}

TEST(GitHubActivityView, SignedOutAsksToConnectAndSigningInLoads)
{
    ActivityViewFixture fixture({u"app"_qs, u"api"_qs});
    fixture.link("app", 0);
    fixture.link("api", 1);
    // Accounts whose keyring holds nobody yet.
    auto store = std::make_shared<test::MemoryStore>();
    GitHubAccounts accounts({{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}},
        fixture.signedIn.standIn.http, store, fixture.signedIn.sleep.function(), fixture.signedIn.clock.function(),
        GitHubHosts {fixture.signedIn.standIn.base(), fixture.signedIn.standIn.base()});
    // Created before any accounts are set; from here on the view has to follow the state by
    // itself.
    GitHubActivityView view(fixture.state(), fixture.project());
    // Before the accounts are read, and once they are read with nobody signed in.
    EXPECT_EQ(view.page(), GitHubActivityView::Page::signedOut);
    fixture.state().setGitHub(&accounts);
    EXPECT_EQ(view.page(), GitHubActivityView::Page::signedOut);
    const QLabel *sentence = view.findChild<QLabel *>(u"signInSentence"_qs);
    ASSERT_TRUE(sentence);
    EXPECT_EQ(sentence->text(), "Sign in to see pull requests, issues, and CI results for acme/app, acme/api.");
    EXPECT_EQ(view.findChildren<GitHubSignInView *>().size(), 1);
    EXPECT_TRUE(fixture.signedIn.standIn.server.requests().isEmpty()) << "no request while signed out";

    // Signing in loads at once.
    fixture.state().setGitHub(&fixture.signedIn.accounts);
    // No event loop runs between setting the accounts and these checks, so page and loading state
    // must change within the call.
    EXPECT_EQ(view.page(), GitHubActivityView::Page::signedIn);
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(fixture.settle(view));
    EXPECT_EQ(view.activities().size(), 2);
    fixture.state().setGitHub(&accounts);
    EXPECT_EQ(view.page(), GitHubActivityView::Page::signedOut);
    // `accounts` is local and is destroyed before the fixture, so the state has to let go of it
    // here.
    fixture.state().setGitHub(nullptr);
}

// Two repositories, one GitHub cannot show: each group's headers name its folder and
// repository, the hidden one shows its problem, and Try Again loads every repository again.
TEST(GitHubActivityView, LoadsEveryLinkedRepositoryThroughTheStandIn)
{
    ActivityViewFixture fixture({u"app"_qs, u"api"_qs, u"docs"_qs});
    fixture.link("app", 0);
    fixture.link("api", 1);
    fixture.link("app", 2); // the same repository again: one group, the main folder's
    // Set before the view exists, because creating the view starts the load.
    fixture.hidden = {u"api"_qs};
    fixture.state().setGitHub(&fixture.signedIn.accounts);
    GitHubActivityView view(fixture.state(), fixture.project());
    view.resize(700, 900);
    view.show();
    // Three links but two groups. Having two repositories is also what puts the names in front of
    // "Loading".
    EXPECT_EQ(activityViewHeaders(view), (QStringList {u"app · acme/app: Loading"_qs, u"api · acme/api: Loading"_qs}));
    ASSERT_TRUE(fixture.settle(view));
    // Lets events posted at the end of the load run before the widgets are searched.
    QCoreApplication::processEvents();

    EXPECT_EQ(activityViewHeaders(view),
        (QStringList {u"app · acme/app: Latest CI run"_qs, u"app · acme/app: Open pull requests"_qs,
            u"app · acme/app: Open issues"_qs, u"api · acme/api: Problem"_qs}));
    const RepositoryActivitySections *app = view.sections().value(0);
    ASSERT_TRUE(app);
    QStringList texts;
    for (const QLabel *label : app->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        // A QLabel left to detect its format could render the <b> and <i> from GitHub as markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"<b>Fix</b> & co\nnext"_qs));
    EXPECT_TRUE(texts.contains(u"#3 · <i>mallory</i>"_qs));
    EXPECT_TRUE(texts.contains(u"Crash & burn"_qs));
    EXPECT_TRUE(texts.contains(u"Ship it"_qs));
    EXPECT_TRUE(texts.contains(u"Passed"_qs));
    const QList<ReviewersLine *> reviewers = app->findChildren<ReviewersLine *>();
    ASSERT_EQ(reviewers.size(), 1);
    // alice comes from the reviews answer and core from the requested teams of the same pull
    // request.
    EXPECT_EQ(reviewers[0]->text(), "Reviewers: alice approved, core (team) waiting");
    const QLabel *problem = view.sections().value(1)->findChild<QLabel *>(u"problem"_qs);
    ASSERT_TRUE(problem);
    // The 404 is expected to be reported as a repository that is not shared, not as a general
    // failure.
    EXPECT_EQ(problem->text(), GitHubAccounts::describe(GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared)));

    // Taken before the retry. The button belongs to acme/api, yet the count for acme/app has to
    // rise too.
    const qsizetype appFetches = fixture.fetches("app");
    fixture.hidden.clear();
    activityViewButton(view.sections().value(1), u"Try Again"_qs)->click();
    EXPECT_TRUE(view.isLoading());
    ASSERT_TRUE(fixture.settle(view));
    EXPECT_GT(fixture.fetches("app"), appFetches) << "past the cache";
    // Headers 0 to 2 belong to acme/app, so index 3, which was the problem, is now the first of
    // acme/api.
    EXPECT_EQ(activityViewHeaders(view).value(3), u"api · acme/api: Latest CI run"_qs);
}

// A repository linked while a slow fetch runs is loaded right after it, with the new list,
// and leaves its Loading section; a refresh during a load is not lost either.
TEST(GitHubActivityView, RequestsDuringALoadQueueOneMore)
{
    ActivityViewFixture fixture({u"app"_qs, u"web"_qs});
    fixture.link("app", 0);
    // Set before the view starts its load, so the first requests stay unanswered until settle().
    fixture.hold = true;
    fixture.state().setGitHub(&fixture.signedIn.accounts);
    GitHubActivityView view(fixture.state(), fixture.project());
    // A held request proves that the load is under way, so the link added next really falls into
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.signedIn.standIn.server.heldCount() > 0; }, 20000));
    EXPECT_TRUE(view.isLoading());

    fixture.link("web", 1);
    // The sections follow the library at once, without waiting for the running load. With a second
    // repository, acme/app now gets its name in the header as well.
    EXPECT_EQ(activityViewHeaders(view), (QStringList {u"app · acme/app: Loading"_qs, u"web · acme/web: Loading"_qs}));
    ASSERT_TRUE(fixture.settle(view));
    EXPECT_TRUE(view.activities().contains(u"acme/app"_qs));
    EXPECT_TRUE(view.activities().contains(u"acme/web"_qs));
    EXPECT_EQ(fixture.fetches("web"), 1);
    EXPECT_EQ(fixture.fetches("app"), 1) << "the second load took acme/app from the cache";
    for (const QString &header : activityViewHeaders(view))
        EXPECT_FALSE(header.endsWith(u"Loading"_qs)) << header.toStdString();

    // Refresh during a load: the running load ends, then one more fetches everything again.
    fixture.state().raiseGitHubRefreshGeneration();
    // The refresh must have reached the server before the next two are raised, or they could merge
    // with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.signedIn.standIn.server.heldCount() > 0; }, 20000));
    fixture.state().raiseGitHubRefreshGeneration();
    fixture.state().raiseGitHubRefreshGeneration();
    ASSERT_TRUE(fixture.settle(view));
    // One fetch from before, one for the refresh that was running and one for the two raised
    // meanwhile. A load for each refresh would have made 4.
    EXPECT_EQ(fixture.fetches("app"), 3) << "the refreshes during the load were served by one more";
    EXPECT_GE(fixture.fetches("web"), 2);
}

} // namespace
