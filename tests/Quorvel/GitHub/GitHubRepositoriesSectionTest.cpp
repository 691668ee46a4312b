#include "Quorvel/GitHub/GitHubRepositoriesSection.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/GitHub/RepositoryRow.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "SharedRepositoriesStandIn.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using Entry = RepositoryListModel::Entry;
using MenuEntry = RepositoryRow::MenuEntry;

namespace {

// Expects exactly the form "owner/name": without a slash there would be no second part to read,
// and the result of make() is dereferenced unchecked.
GitHubRepository repositoriesSectionRepository(const QString &fullName)
{
    const QStringList parts = fullName.split(u'/');
    return *GitHubRepository::make(parts[0], parts[1]);
}

// Filled by position, so the values must stay in the order of the struct's members.
GitHubRemoteRepository repositoriesSectionRemote(qint64 id, const char *fullName, const char *summary)
{
    return {id, repositoriesSectionRepository(QString::fromUtf8(fullName)), false, QString::fromUtf8(summary),
        std::nullopt};
}

// The list's rows as text: captions as they read, repositories by full name.
QStringList repositoriesSectionRows(const GitHubRepositoriesSection &section)
{
    QStringList rows;
    const RepositoryListModel *model = section.model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row).data().toString());
    return rows;
}

// Gives an empty string for a label that is missing, hidden or blank. Comparing with a text
// therefore also proves that the label is visible, and an empty result means that there is nothing
// to read.
QString repositoriesSectionLabel(const GitHubRepositoriesSection &section, const char *name)
{
    const auto *label = section.findChild<QLabel *>(QString::fromUtf8(name));
    return label && label->isVisibleTo(&section) ? label->text() : QString();
}

// Looked up anew for each use, since filtering, refreshing and captions shift the row numbers.
// Gives an invalid index when the repository is not listed.
QModelIndex repositoriesSectionRowOf(const GitHubRepositoriesSection &section, const QString &fullName)
{
    const RepositoryListModel *model = section.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row).data().toString() == fullName)
            return model->index(row);
    }
    return {};
}

// Compares with the text as the action stores it, where an ampersand in a project's name is
// doubled. Returns null without a match.
QAction *repositoriesSectionMenuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(GitHubRepositoriesSection, FilterGroupsAndTexts)
{
    const QList<GitHubRemoteRepository> shared = {
        repositoriesSectionRemote(1, "acme/app", "The main application"),
        repositoriesSectionRemote(2, "acme/api", "HTTP endpoints"),
        repositoriesSectionRemote(3, "hubot/chat", "Says hello"),
    };
    // The result holds positions in `shared`, not copies. A filter of nothing but spaces and tabs
    // counts as empty and keeps everything.
    EXPECT_EQ(GitHubRepositoriesSection::filtered(shared, u""_qs), (QList<qsizetype> {0, 1, 2}));
    EXPECT_EQ(GitHubRepositoriesSection::filtered(shared, u"  \t "_qs), (QList<qsizetype> {0, 1, 2}));
    // Surrounding spaces are dropped, case is ignored and the summary is searched too, so this
    // finds "HTTP endpoints".
    EXPECT_EQ(GitHubRepositoriesSection::filtered(shared, u" Endpoints "_qs), (QList<qsizetype> {1}));
    // The slash shows that owner and name are searched as one text.
    EXPECT_EQ(GitHubRepositoriesSection::filtered(shared, u"ACME/"_qs), (QList<qsizetype> {0, 1}));
    EXPECT_TRUE(GitHubRepositoriesSection::filtered(shared, u"zzz"_qs).isEmpty());
    // Trimming the line break would leave "app", which matches acme/app.
    EXPECT_TRUE(GitHubRepositoriesSection::filtered(shared, u"app\n"_qs).isEmpty()) << "line breaks are not trimmed";

    // Stands in for asking the accounts which of them a repository belongs to.
    const auto accountOf = [](const GitHubRepository &repository) -> std::optional<QString> {
        if (repository.owner() == u"acme")
            return u"octocat"_qs;
        if (repository.owner() == u"hubot")
            return u"hubot"_qs;
        return std::nullopt;
    };
    const QStringList one {u"octocat"_qs};
    const QStringList two {u"hubot"_qs, u"octocat"_qs};
    // An entry is either a caption with index -1 or an untitled row with a position in `shared`.
    // With one account there is no grouping at all, so position 2 is listed although its owner
    // maps to hubot.
    EXPECT_EQ(GitHubRepositoriesSection::entries(shared, {0, 2}, one, accountOf),
        (QList<Entry> {{QString(), 0}, {QString(), 2}}));
    // hubot's group comes first because it is first in `two`, even though its repository is last
    // in `shared`. Inside a group the given order stays: 0 before 1.
    EXPECT_EQ(GitHubRepositoriesSection::entries(shared, {0, 1, 2}, two, accountOf),
        (QList<Entry> {{u"@hubot"_qs, -1}, {QString(), 2}, {u"@octocat"_qs, -1}, {QString(), 0}, {QString(), 1}}))
        << "groups in sign-in order";
    EXPECT_EQ(GitHubRepositoriesSection::entries(shared, {1}, two, accountOf),
        (QList<Entry> {{u"@octocat"_qs, -1}, {QString(), 1}}))
        << "no caption without rows";

    // The arguments are the total, the number left after filtering and whether a load runs.
    // Visible rows need no status, and a filter without matches is reported even during a load.
    EXPECT_TRUE(GitHubRepositoriesSection::statusLines(3, 2, true).isEmpty());
    EXPECT_EQ(GitHubRepositoriesSection::statusLines(3, 0, true), QStringList {u"No matches."_qs});
    EXPECT_EQ(GitHubRepositoriesSection::statusLines(0, 0, true), QStringList {u"Loading repositories…"_qs});
    EXPECT_EQ(GitHubRepositoriesSection::statusLines(0, 0, false),
        (QStringList {u"Quorvel can’t see any repositories yet."_qs,
            u"Click Choose Repositories… above to pick them on GitHub, then come back and click Refresh."_qs}));

    // 15:07 UTC is 17:07 in Berlin, which is two hours ahead in May. The American format writes
    // that as 5:07 PM with a narrow no-break space, the German one as 17:07.
    const QDateTime loaded(QDate(2026, 5, 4), QTime(15, 7), Qt::UTC);
    const QString rest
        = u". Read-only — Quorvel never changes your repositories. You can also link a repository from a project’s Details › Git."_qs;
    EXPECT_EQ(GitHubRepositoriesSection::footer(loaded, QTimeZone("Europe/Berlin"), "en_US"),
        u"Updated 5:07\u202FPM"_qs + rest);
    EXPECT_EQ(
        GitHubRepositoriesSection::footer(loaded, QTimeZone("Europe/Berlin"), "de_DE"), u"Updated 17:07"_qs + rest);

    // The current time is an argument, so the relative texts do not depend on when the test runs.
    const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(RepositoryRow::lastPushed(now.addDays(-1), now, QTimeZone("UTC"), "en_US"), u"Last pushed yesterday"_qs);
    EXPECT_EQ(RepositoryRow::lastPushed(now.addSecs(-3 * 3600), now, QTimeZone("UTC"), "en_US"),
        u"Last pushed 3 hours ago"_qs);
}

TEST(GitHubRepositoriesSection, LinkMenuEntries)
{
    // Without projects the menu still has one entry, a note that carries no project id.
    EXPECT_EQ(RepositoryRow::linkMenu({}),
        (QList<MenuEntry> {{MenuEntry::Kind::note, u"Add a project folder first"_qs, {}}}));

    Project named;
    named.id = QUuid::createUuid();
    named.name = u"Web & API"_qs;
    Project unnamed;
    unnamed.id = QUuid::createUuid();
    // A copy keeps the name, so two projects are both called "Web & API" and only their new ids
    // tell them apart.
    Project linked = named;
    linked.id = QUuid::createUuid();
    linked.gitHubRepository = repositoriesSectionRepository(u"acme/old"_qs);
    Project linkedUnnamed = unnamed;
    linkedUnnamed.id = QUuid::createUuid();
    linkedUnnamed.gitHubRepository = repositoriesSectionRepository(u"acme/other"_qs);

    // Linked and unlinked projects are passed in mixed. The menu puts the unlinked ones first and
    // the linked ones under the heading, each part in the order given.
    EXPECT_EQ(RepositoryRow::linkMenu({linked, named, linkedUnnamed, unnamed}),
        (QList<MenuEntry> {
            {MenuEntry::Kind::project, u"Web & API"_qs, named.id},
            {MenuEntry::Kind::project, u"Untitled Project"_qs, unnamed.id},
            {MenuEntry::Kind::divider, {}, {}},
            {MenuEntry::Kind::heading, u"Replace an existing link"_qs, {}},
            {MenuEntry::Kind::project, u"Web & API (now acme/old)"_qs, linked.id},
            {MenuEntry::Kind::project, u" (now acme/other)"_qs, linkedUnnamed.id},
        }));
    // With nothing to replace, the divider and the heading are left out too.
    EXPECT_EQ(
        RepositoryRow::linkMenu({named}), (QList<MenuEntry> {{MenuEntry::Kind::project, u"Web & API"_qs, named.id}}));

    QMenu menu;
    QList<QUuid> linkedTo;
    // Qt takes a single ampersand in an action's text as a shortcut marker, so filling the menu
    // doubles it, while the entries above keep the plain name.
    RepositoryRow::fillLinkMenu(&menu, {named, linked}, [&](const QUuid &id) { linkedTo.append(id); });
    QStringList texts;
    // A separator without text is written as a dash; a heading keeps its text, even if the menu
    // stores it as a separator.
    for (QAction *action : menu.actions())
        texts.append(action->isSeparator() && action->text().isEmpty() ? u"—"_qs : action->text());
    EXPECT_EQ(texts,
        (QStringList {u"Web && API"_qs, u"—"_qs, u"Replace an existing link"_qs, u"Web && API (now acme/old)"_qs}));
    // The last action is the linked project. Its id must reach the callback, since the name alone
    // would fit both projects.
    menu.actions().last()->trigger();
    EXPECT_EQ(linkedTo, QList<QUuid> {linked.id});
}

// Two accounts sharing nine repositories: counted, grouped by account, filtered, refreshed,
// linked to projects from the menu, and the linked project's button selecting it.
TEST(GitHubRepositoriesSection, TwoAccountsFilterRefreshAndLink)
{
    using StandIn = test::SharedRepositoriesStandIn;
    // octocat is named first, so its group has to come first in the list.
    StandIn gitHub({u"octocat"_qs, u"hubot"_qs});
    QList<QByteArray> &octocat = gitHub.shared[u"octocat"_qs];
    // Pushed on May 1 to May 6, so app6 is the newest and must be listed first, the reverse of the
    // order in which they are added.
    for (int n = 1; n <= 6; ++n)
        octocat.append(StandIn::repository(n, u"acme"_qs, u"app%1"_qs.arg(n), u"Application %1"_qs.arg(n),
            QStringLiteral("\"2026-05-0%1T00:00:00Z\"").arg(n).toUtf8().constData(), n == 1));
    // One repository has no date and is expected after the dated ones: tool from April 2, chat
    // from April 1, then docs. Together with the six above that makes nine.
    gitHub.shared[u"hubot"_qs] = {
        StandIn::repository(7, u"hubot"_qs, u"chat"_qs, u"Says hello"_qs, "\"2026-04-01T00:00:00Z\""),
        StandIn::repository(8, u"hubot"_qs, u"docs"_qs, QString()),
        StandIn::repository(9, u"hubot"_qs, u"tool"_qs, u"Build helpers\nand more"_qs, "\"2026-04-02T00:00:00Z\""),
    };

    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    test::TempDir root;
    const QUuid web = library.addProject(root.mkdir(u"web"_qs)).projectID;
    // web gets its link on the second folder only, so its main folder still counts as free in the
    // menu further down.
    library.addFolder(root.mkdir(u"web-docs"_qs), web);
    library.linkGitHubRepository(
        repositoriesSectionRepository(u"hubot/docs"_qs), library.project(web)->folders()[1].id, web);
    const QUuid server = library.addProject(root.mkdir(u"server"_qs)).projectID;
    // Without a folder id the link goes to the project's main folder.
    library.linkGitHubRepository(repositoriesSectionRepository(u"acme/old"_qs), server);
    AppDelegate delegate;
    int mainWindowShown = 0;
    // The section is never handed this delegate, yet a linked row's button has to reach the
    // callback, so the delegate must be alive when a row is pressed.
    delegate.showMainWindow = [&] { ++mainWindowShown; };

    GitHubRepositoriesSection section(state, *gitHub.accounts);
    section.resize(600, 800);
    section.show();
    QCoreApplication::processEvents();
    // Waits for a load time first, because "not loading" would also be true before the load has
    // begun. The second wait then makes sure that the load has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gitHub.accounts->repositoriesLoadedAt().has_value(); }, 20000))
        << "the list is loaded when the section is shown";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gitHub.accounts->isLoadingRepositories(); }, 20000));
    EXPECT_EQ(gitHub.listings, 2) << "once per account";
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesHeader"), u"Repositories (9)"_qs);
    EXPECT_TRUE(section.filterField()->isVisibleTo(&section));
    EXPECT_TRUE(repositoriesSectionLabel(section, "repositoriesFooter").startsWith(u"Updated "_qs));
    // Captions follow the sign-in order, and inside a group the latest push comes first.
    EXPECT_EQ(repositoriesSectionRows(section),
        (QStringList {u"@octocat"_qs, u"acme/app6"_qs, u"acme/app5"_qs, u"acme/app4"_qs, u"acme/app3"_qs,
            u"acme/app2"_qs, u"acme/app1"_qs, u"@hubot"_qs, u"hubot/tool"_qs, u"hubot/chat"_qs, u"hubot/docs"_qs}));

    // Matches only the summary "Says hello" of hubot/chat, so the caption of octocat goes with its
    // rows. The header keeps counting all nine.
    section.filterField()->setText(u" HELLO "_qs);
    EXPECT_EQ(repositoriesSectionRows(section), (QStringList {u"@hubot"_qs, u"hubot/chat"_qs}));
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesHeader"), u"Repositories (9)"_qs);
    section.filterField()->setText(u"zzz"_qs);
    EXPECT_TRUE(repositoriesSectionRows(section).isEmpty());
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesStatus"), u"No matches."_qs);
    section.filterField()->clear();

    // The menu offers the unlinked project, then the linked one as a replacement.
    RepositoryRow *rows = section.rows();
    // Pressing an unlinked row's control gives its menu. Once the repository is linked, the same
    // call acts at once and returns null.
    QMenu *menu = rows->pressLinkControl(repositoriesSectionRowOf(section, u"acme/app3"_qs));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() && action->text().isEmpty() ? u"—"_qs : action->text());
    EXPECT_EQ(texts, (QStringList {u"web"_qs, u"—"_qs, u"Replace an existing link"_qs, u"server (now acme/old)"_qs}))
        << "only main folders' links count: web's is free though its docs folder is linked";
    menu->close();

    // Linking server moves its main-folder link from acme/old to acme/app3.
    menu = rows->pressLinkControl(repositoriesSectionRowOf(section, u"acme/app3"_qs));
    // The action calls back into the library right away, so the new link can be checked without
    // running the event loop.
    repositoriesSectionMenuAction(menu, u"server (now acme/old)"_qs)->trigger();
    menu->close();
    EXPECT_EQ(library.project(server)->gitHubRepository, repositoriesSectionRepository(u"acme/app3"_qs));

    // A linked row's button selects its project and brings the main window forward.
    EXPECT_EQ(rows->pressLinkControl(repositoriesSectionRowOf(section, u"acme/app3"_qs)), nullptr);
    EXPECT_EQ(state.selection(), SidebarItem::project(server));
    // hubot/docs hangs on web's second folder, so the row has to look at the links of all folders,
    // unlike the menu.
    EXPECT_EQ(rows->pressLinkControl(repositoriesSectionRowOf(section, u"hubot/docs"_qs)), nullptr)
        << "a link through another folder shows the project too";
    EXPECT_EQ(state.selection(), SidebarItem::project(web));
    // One for each press on a linked row; opening the menus above did not count.
    EXPECT_EQ(mainWindowShown, 2);

    // Refresh always loads; with eight repositories the filter goes.
    octocat.removeLast();
    section.findChild<QPushButton *>(u"refreshRepositories"_qs)->click();
    // The button is disabled within the click itself, before any answer can arrive, and enabled
    // again after the load.
    EXPECT_FALSE(section.findChild<QPushButton *>(u"refreshRepositories"_qs)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gitHub.accounts->isLoadingRepositories(); }, 20000));
    // Two listings from the first load and two from this one, one for each account.
    EXPECT_EQ(gitHub.listings, 4);
    // Nine less the removed app6. The filter field is shown for nine repositories but not for
    // eight.
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesHeader"), u"Repositories (8)"_qs);
    EXPECT_FALSE(section.filterField()->isVisibleTo(&section));
    EXPECT_TRUE(section.findChild<QPushButton *>(u"refreshRepositories"_qs)->isEnabled());

    // Signing one account out leaves one group without a caption.
    gitHub.accounts->signOut(u"hubot"_qs);
    // Lets the list catch up with the sign-out before its rows are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(repositoriesSectionRows(section).contains(u"@octocat"_qs));
}

// Nothing shared yet: "Loading repositories…" during the first load, then the two empty texts.
TEST(GitHubRepositoriesSection, EmptyWhileAndAfterLoading)
{
    test::SharedRepositoriesStandIn gitHub({u"octocat"_qs});
    // Set before the section is shown, because showing it sends the first request.
    gitHub.hold = true;
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    GitHubRepositoriesSection section(state, *gitHub.accounts);
    section.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesStatus"), u"Loading repositories…"_qs);
    // The footer tells when the list was updated, so it stays empty until a load has finished.
    EXPECT_TRUE(repositoriesSectionLabel(section, "repositoriesFooter").isEmpty());
    EXPECT_FALSE(section.filterField()->isVisibleTo(&section));
    // The request must have arrived before the release, which answers the requests being held at
    // that moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gitHub.standIn.server.heldCount() > 0; }, 20000));
    gitHub.standIn.server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gitHub.accounts->isLoadingRepositories(); }, 20000));
    // A finished load with no repositories still gets a header with its count, while the status
    // and the hint take the place of the list.
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesHeader"), u"Repositories (0)"_qs);
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesStatus"), u"Quorvel can’t see any repositories yet."_qs);
    EXPECT_EQ(repositoriesSectionLabel(section, "repositoriesHint"),
        u"Click Choose Repositories… above to pick them on GitHub, then come back and click Refresh."_qs);
    EXPECT_FALSE(section.list()->isVisibleTo(&section));
}
