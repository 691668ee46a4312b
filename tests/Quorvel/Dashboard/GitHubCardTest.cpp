/*
 * Checks the GitHub card, first through static functions that turn a project and the page's data
 * into plain content, then through the widget itself. The static tests use made-up folders and
 * inspections, so neither git nor a network is involved. The widget tests pass data in with
 * setData, click buttons found by their text, and look at the library or the application state for
 * the effect. Linking changes the library at once, while the card is read again after events have
 * been processed.
 */
#include "Quorvel/Dashboard/GitHubCard.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Dashboard/GitHubSummary.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/GitHub/GitHubSignInView.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/GitHub/SignedInAccounts.h"
#include "support/QStringPrinter.h"
#include "support/TempGitRepository.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::TempDir;
using quorvel::test::TempGitRepository;
using Section = GitHubCard::Section;

namespace {

// Dereferences the result of make unchecked, so the two parts must form a repository it accepts.
GitHubRepository gitHubCardRepository(const char *owner, const char *name)
{
    return *GitHubRepository::make(QString::fromUtf8(owner), QString::fromUtf8(name));
}

// The folder lives at an invented path and has a new id on each call; inspections are matched to
// it by that record, not by anything on disk.
ProjectFolder gitHubCardFolder(const QString &name, std::optional<GitHubRepository> link = std::nullopt)
{
    return {QUuid::createUuid(), name, u"/work/"_qs + name, std::nullopt, std::move(link), std::nullopt};
}

// An inspection of a repository on main with one remote called origin, which is as much as the
// card needs to find a GitHub repository.
GitInspection gitHubCardRemote(const QString &url)
{
    GitSnapshot snapshot;
    snapshot.branch = u"main"_qs;
    snapshot.remotes.append({u"origin"_qs, url});
    return GitInspection::repository(snapshot);
}

// The flag is false for extra folders. Entries for a main folder are written out in the tests with
// true.
ProjectGit::FolderInspection gitHubCardInspection(const ProjectFolder &folder, GitInspection inspection)
{
    return {folder, false, std::move(inspection), {}};
}

// Buttons are put in brackets so that a label and a button with similar words stay distinct in one
// list. Callers compare from the second entry on, with mid(1).
QStringList gitHubCardTexts(const QWidget *card)
{
    QStringList texts;
    for (const QWidget *child : card->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(card))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty())
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QPushButton *>(child))
            texts.append(u"["_qs + button->text() + u"]"_qs);
    }
    return texts;
}

// Hidden buttons are passed over, so a button left from an earlier state cannot be clicked by
// mistake. With several matches the first one is returned.
QPushButton *gitHubCardButton(const QWidget *card, const QString &text)
{
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(card))
            return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Tests which remotes are offered for linking: those of usable, inspected folders whose repository
// is not linked yet, with duplicates removed.
TEST(GitHubCard, UnlinkedRemotesFromThePagesInspections)
{
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = u"/work/app"_qs;
    const ProjectFolder main = project.mainFolder();
    const ProjectFolder lib = gitHubCardFolder(u"lib"_qs);
    const ProjectFolder libAgain = gitHubCardFolder(u"lib2"_qs);
    const ProjectFolder linked = gitHubCardFolder(u"web"_qs, gitHubCardRepository("acme", "web"));
    const ProjectFolder sameAsLinked = gitHubCardFolder(u"web2"_qs);
    const ProjectFolder broken = gitHubCardFolder(u"broken"_qs);
    const ProjectFolder plain = gitHubCardFolder(u"plain"_qs);
    const ProjectFolder unusable = gitHubCardFolder(u"gone"_qs);
    project.extraFolders = QList<ProjectFolder> {lib, libAgain, linked, sameAsLinked, broken, plain, unusable};
    const QList<ProjectGit::FolderInspection> inspections {
        {main, true, gitHubCardRemote(u"git@github.com:acme/app.git"_qs), {}},
        gitHubCardInspection(lib, gitHubCardRemote(u"https://github.com/ACME/Lib.git"_qs)),
        gitHubCardInspection(libAgain, gitHubCardRemote(u"https://github.com/acme/lib"_qs)),
        gitHubCardInspection(linked, gitHubCardRemote(u"https://github.com/acme/web"_qs)),
        gitHubCardInspection(sameAsLinked, gitHubCardRemote(u"https://github.com/Acme/Web.git"_qs)),
        gitHubCardInspection(broken, GitInspection::failed(GitInspectionError::timedOut())),
        gitHubCardInspection(plain, GitInspection::notARepository()),
        gitHubCardInspection(unusable, gitHubCardRemote(u"https://github.com/acme/gone"_qs)),
    };
    // There are eight folders with the main one, and the first seven are kept. That drops "gone",
    // whose inspection is still in the list, so its remote must not be offered.
    const QList<ProjectFolder> usable = project.folders().mid(0, 7);
    // ACME/Lib and acme/lib count as one repository, and the first spelling found is kept.
    // Acme/Web is left out because acme/web is linked already, so case does not matter here
    // either. The failed folder and the one without a repository contribute nothing.
    EXPECT_EQ(GitHubCard::unlinkedRemotes(project, usable, inspections),
        (QList<Project::LinkedRepository> {
            {main, gitHubCardRepository("acme", "app")}, {lib, gitHubCardRepository("ACME", "Lib")}}));
    // A folder the page has not inspected yet offers nothing.
    EXPECT_EQ(GitHubCard::unlinkedRemotes(project, usable, inspections.mid(1)).size(), 1);
    // One folder: the card offers its remote in another place.
    project.extraFolders.reset();
    // The main folder's inspection is still present, so the empty result comes from the project
    // having a single folder.
    EXPECT_TRUE(GitHubCard::unlinkedRemotes(project, {main}, inspections).isEmpty());
}

// Tests the content built for a project as it goes from one folder to several, from no links to
// two, and from signed out to signed in.
TEST(GitHubCard, WhatItShows)
{
    Project single;
    single.id = QUuid::createUuid();
    single.folderPath = u"/work/app"_qs;
    DashboardState withRemote;
    // The main folder's inspection is stored twice, in the list and in git, and the two must agree
    // as they would for real data.
    withRemote.folderInspections
        = {{single.mainFolder(), true, gitHubCardRemote(u"git@github.com:owner/repo.git"_qs), {}}};
    withRemote.git = withRemote.folderInspections.first().inspection;

    // The fourth argument says whether the user is signed in. The fifth must be true for Details
    // to show, and even then a link is needed.
    GitHubCard::Content content = GitHubCard::contentFor(single, withRemote, {single.mainFolder()}, true, true);
    EXPECT_EQ(content.remoteRepository, gitHubCardRepository("owner", "repo"));
    EXPECT_TRUE(content.nothingFound.isEmpty());
    EXPECT_TRUE(content.sections.isEmpty());
    EXPECT_FALSE(content.showsDetails) << "Details only with a link";
    // Before the page's inspection the remote is not known yet.
    content = GitHubCard::contentFor(single, DashboardState(), {single.mainFolder()}, true, true);
    // Missing data reads the same as no repository found; the text is replaced once the inspection
    // arrives.
    EXPECT_EQ(content.nothingFound, "No GitHub repository found for this folder.");
    EXPECT_FALSE(content.remoteRepository);

    // Several folders: the main folder's remote is offered in the list, not as the one remote.
    Project multi = single;
    const ProjectFolder api = gitHubCardFolder(u"api"_qs);
    multi.extraFolders = QList<ProjectFolder> {api};
    content = GitHubCard::contentFor(multi, withRemote, multi.folders(), true, true);
    EXPECT_FALSE(content.remoteRepository);
    EXPECT_TRUE(content.nothingFound.isEmpty());
    EXPECT_EQ(content.unlinkedRemotes,
        (QList<Project::LinkedRepository> {{multi.mainFolder(), gitHubCardRepository("owner", "repo")}}));
    content = GitHubCard::contentFor(multi, DashboardState(), multi.folders(), true, true);
    EXPECT_EQ(content.nothingFound, "No GitHub repository found in these folders.");

    // Two links, signed out: both sections with their folders' names, the sign-in text.
    multi.gitHubRepository = gitHubCardRepository("owner", "repo");
    // The project now has two links, one on the main folder and one on the extra folder, so two
    // sections are expected.
    multi.extraFolders = QList<ProjectFolder> {gitHubCardFolder(u"api"_qs, gitHubCardRepository("owner", "api"))};
    content = GitHubCard::contentFor(multi, withRemote, multi.folders(), false, true);
    ASSERT_EQ(content.sections.size(), 2);
    // The main folder's name is the last part of its path, /work/app.
    EXPECT_EQ(content.sections[0].folderName, "app");
    EXPECT_EQ(content.sections[1].folderName, "api");
    EXPECT_EQ(content.sections[1].state, Section::State::signedOut);
    EXPECT_TRUE(content.showsSignIn);
    EXPECT_TRUE(content.showsDetails);
    // The same links with the fifth argument false: Details disappears.
    EXPECT_FALSE(GitHubCard::contentFor(multi, withRemote, multi.folders(), false, false).showsDetails);

    // Signed in: each repository's own state from the page's results.
    DashboardState results = withRemote;
    GitHubActivity activity;
    // Results are keyed by the text owner/name. With an entry for owner/repo alone, the first
    // section is loaded and the second, which has no entry, counts as loading.
    results.gitHubActivities.insert(u"owner/repo"_qs, activity);
    content = GitHubCard::contentFor(multi, results, multi.folders(), true, true);
    EXPECT_FALSE(content.showsSignIn);
    EXPECT_EQ(content.sections[0].state, Section::State::loaded);
    EXPECT_EQ(content.sections[0].activity, activity);
    EXPECT_EQ(content.sections[1].state, Section::State::loading);
    const GitHubError failure = GitHubAPIError::http(502);
    // An entry that holds an error gives the failed state, and its text comes from GitHubAccounts,
    // so the card does not word errors itself.
    results.gitHubActivities.insert(u"owner/api"_qs, unexpected(failure));
    content = GitHubCard::contentFor(multi, results, multi.folders(), true, true);
    EXPECT_EQ(content.sections[1].state, Section::State::failed);
    EXPECT_EQ(content.sections[1].error, GitHubAccounts::describe(failure));
    // One link: no folder name.
    multi.extraFolders.reset();
    EXPECT_EQ(GitHubCard::contentFor(multi, results, multi.folders(), true, true).sections[0].folderName, "");
}

// Goes from a repository on disk to a linked card, then through its buttons to the settings page
// and the GitHub tab.
TEST(GitHubCard, LinksTheRemoteOfARealRepositoryAndLeadsToSettings)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    TempGitRepository repository;
    repository.write(u"a.txt"_qs, "a\n");
    repository.commitAll(u"one"_qs);
    repository.git({u"remote"_qs, u"add"_qs, u"origin"_qs, u"https://github.com/Owner/Repo.git"_qs});
    const QUuid id = fixture.library->addProject(repository.path()).projectID;
    const Project project = *fixture.library->project(id);
    DashboardState data;
    // The inspection comes from real git here, so the remote set above is read the way the page
    // would read it.
    data.folderInspections = quorvel::inspect(*state.git(), {project.mainFolder()}, id);
    data.git = data.folderInspections.first().inspection;

    GitHubCard card(state, project);
    card.resize(480, 400);
    card.show();
    EXPECT_EQ(card.frame()->title(), "GitHub");
    // The card has had no data yet, so it shows the text for nothing found although the repository
    // does have a remote.
    EXPECT_EQ(gitHubCardTexts(&card).mid(1), (QStringList {u"No GitHub repository found for this folder."_qs}));
    card.setData(data);
    EXPECT_EQ(gitHubCardTexts(&card).mid(1),
        (QStringList {u"This folder’s Git remote is Owner/Repo."_qs, u"[Link Owner/Repo]"_qs}));
    // The library holds the link as soon as the click returns, in the remote's own spelling.
    gitHubCardButton(&card, u"Link Owner/Repo"_qs)->click();
    EXPECT_EQ(fixture.library->project(id)->gitHubRepository, gitHubCardRepository("Owner", "Repo"));
    QApplication::processEvents();
    // Signed out (no accounts at all yet).
    EXPECT_EQ(gitHubCardTexts(&card).mid(1),
        (QStringList {u"Owner/Repo"_qs, u"[Open on GitHub]"_qs,
            u"Sign in with GitHub in Settings to see pull requests, issues, and CI."_qs, u"[Open Settings…]"_qs,
            u"[Details]"_qs}));

    AppDelegate delegate;
    // Counts the calls, so the test sees both that the settings tab was chosen and that the window
    // was asked for exactly once. The delegate is not handed to the card or the state.
    int opened = 0;
    delegate.openSettings = [&] { ++opened; };
    gitHubCardButton(&card, u"Open Settings…"_qs)->click();
    EXPECT_EQ(state.settingsTab(), SettingsTab::gitHub);
    EXPECT_EQ(opened, 1);
    // Details sets two things: the section within the GitHub tab and the tab itself.
    gitHubCardButton(&card, u"Details"_qs)->click();
    EXPECT_EQ(state.gitSection(), GitSection::activity);
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::gitHub);

    // A build with no GitHub App to sign in with says what its Settings page says.
    test::StandIn standIn;
    GitHubAccounts unconfigured(std::nullopt, standIn.http, std::make_shared<test::MemoryStore>());
    state.setGitHub(&unconfigured);
    card.setData(data);
    // The explanation replaces the sign-in text and its settings button, since signing in is not
    // possible here.
    EXPECT_EQ(gitHubCardTexts(&card).mid(1),
        (QStringList {u"Owner/Repo"_qs, u"[Open on GitHub]"_qs, GitHubSignInView::notSetUpText(), u"[Details]"_qs}));
    // The state was given the address of a local object that is destroyed before the state is, so
    // the pointer is cleared first.
    state.setGitHub(nullptr);
}

// Tests a signed-in card with one loaded section, one failed section and two remotes still to
// link, then its retry and link-all buttons.
TEST(GitHubCard, SignedInSectionsRetryAndLinkAll)
{
    // Declared before the fixture, so the accounts outlive the state that is given their address
    // below.
    test::SignedInAccounts signedIn;
    GitHubAccounts &accounts = signedIn.accounts;
    ASSERT_TRUE(accounts.isSignedIn());

    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    TempDir root;
    const QUuid id = library.addProject(root.mkdir(u"app"_qs)).projectID;
    for (const char *name : {"api", "lib", "docs"})
        library.addFolder(root.mkdir(QString::fromUtf8(name)), id);
    // The order is main, api, lib, docs, and the indexes below rely on it. The copy predates the
    // links, so it serves for ids and not for link state.
    const QList<ProjectFolder> folders = library.project(id)->folders();
    // Without a folder id the link goes to the main folder; the next line names the folder it is
    // for.
    library.linkGitHubRepository(gitHubCardRepository("acme", "app"), id);
    library.linkGitHubRepository(gitHubCardRepository("acme", "api"), folders[1].id, id);
    DashboardState data;
    data.folderInspections = {
        {folders[0], true, gitHubCardRemote(u"https://github.com/acme/app"_qs), {}},
        gitHubCardInspection(folders[1], gitHubCardRemote(u"https://github.com/acme/api"_qs)),
        gitHubCardInspection(folders[2], gitHubCardRemote(u"https://github.com/acme/lib"_qs)),
        gitHubCardInspection(folders[3], gitHubCardRemote(u"git@github.com:acme/docs.git"_qs)),
    };
    GitHubActivity activity;
    // Thirty items are shown as "30+", since the list may stop there, while one issue is shown as
    // a plain 1. The empty run gives "No CI runs".
    activity.pullRequests = QList<GitHubActivity::Item>(30);
    activity.issues = QList<GitHubActivity::Item>(1);
    activity.latestRun = std::optional<GitHubActivity::WorkflowRun>();
    data.gitHubActivities.insert(u"acme/app"_qs, activity);
    const GitHubError failure = GitHubAPIError::http(502);
    data.gitHubActivities.insert(u"acme/api"_qs, unexpected(failure));

    GitHubCard card(state, *library.project(id));
    card.resize(520, 600);
    card.show();
    state.setGitHub(&accounts);
    card.setData(data);
    QApplication::processEvents();
    EXPECT_EQ(gitHubCardTexts(&card).mid(1),
        (QStringList {u"acme/app"_qs, u"app"_qs, u"[Open on GitHub]"_qs, u"No CI runs"_qs, u"30+ open pull requests"_qs,
            u"1 open issues"_qs, u"acme/api"_qs, u"api"_qs, u"[Open on GitHub]"_qs, GitHubAccounts::describe(failure),
            u"[Try Again]"_qs, u"[Details]"_qs, u"lib: acme/lib"_qs, u"[Link]"_qs, u"docs: acme/docs"_qs, u"[Link]"_qs,
            u"[Link All]"_qs}));
    // The loaded section has a summary; the failed one shows its error and a retry button instead.
    EXPECT_EQ(card.findChildren<GitHubSummary *>().size(), 1);

    // Retrying does not fetch here. It raises the refresh generation by one, which is what the
    // test can observe.
    const qint64 generation = state.gitHubRefreshGeneration();
    gitHubCardButton(&card, u"Try Again"_qs)->click();
    EXPECT_EQ(state.gitHubRefreshGeneration(), generation + 1);

    gitHubCardButton(&card, u"Link All"_qs)->click();
    // Read after the click, because a copy taken earlier would not contain the new links.
    const Project linked = *library.project(id);
    EXPECT_EQ(linked.folder(folders[2].id)->gitHubRepository, gitHubCardRepository("acme", "lib"));
    EXPECT_EQ(linked.folder(folders[3].id)->gitHubRepository, gitHubCardRepository("acme", "docs"));
    QApplication::processEvents();
    // The two linked remotes have moved from the offer list to sections, making four with the two
    // linked at the start.
    EXPECT_TRUE(card.content().unlinkedRemotes.isEmpty());
    EXPECT_EQ(card.content().sections.size(), 4);
}

} // namespace
