#include "Quorvel/Git/ChooseRepositoryForm.h"

#include "../App/AppStateFixture.h"
#include "../GitHub/SharedRepositoriesStandIn.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using Kind = ChooseRepositoryForm::MarkKind;

namespace {

// The result of make() is dereferenced at once, so pass only an owner and name that form a valid
// repository.
GitHubRepository chooseFormRepository(const char *owner, const char *name)
{
    return *GitHubRepository::make(QString::fromUtf8(owner), QString::fromUtf8(name));
}

GitHubRemoteRepository chooseFormRemote(qint64 id, const char *owner, const char *name, const char *summary)
{
    return {id, chooseFormRepository(owner, name), false, QString::fromUtf8(summary), std::nullopt};
}

// Flattens each row into one string, read from the list's own model: the display text, then " ✓"
// for a checkmark or the mark text in brackets for a linked project. An unmarked row is its plain
// text.
QStringList chooseFormRows(const ChooseRepositoryForm &form)
{
    QStringList rows;
    const QAbstractItemModel *model = form.suggestionList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        QString text = index.data().toString();
        switch (Kind(index.data(ChooseRepositoryForm::markKindRole).toInt())) {
        case Kind::checkmark:
            text += QStringLiteral(" ✓");
            break;
        case Kind::linkedProject:
            text += QStringLiteral(" [") + index.data(ChooseRepositoryForm::markTextRole).toString() + u']';
            break;
        case Kind::none:
            break;
        }
        rows.append(text);
    }
    return rows;
}

// The texts shown now, in the order of the form's children.
QString chooseFormLabel(const ChooseRepositoryForm &form, const char *name)
{
    const auto *label = form.findChild<QLabel *>(QString::fromUtf8(name));
    // A missing or hidden label gives an empty string, so comparing with a text also proves that
    // the label is visible.
    return label && label->isVisibleTo(&form) ? label->text() : QString();
}

} // namespace

TEST(ChooseRepositoryForm, StatusLine)
{
    using Status = ChooseRepositoryForm::Status;
    const QString warning
        = QStringLiteral("That doesn’t look like a GitHub repository. Use owner/repo or paste its github.com address.");
    // The flag in the status marks a warning. Only truly empty input gets the example; three
    // spaces already count as a wrong entry. Surrounding white space is dropped and the case of
    // the names is kept. A github.com address may go on past the repository, as with /pull/3, but
    // the short form may not, so "acme/app/extra" is refused.
    const struct {
        const char *input;
        Status status;
    } cases[] = {
        {"", {QStringLiteral("For example: octocat/hello-world"), false}},
        {"acme/app", {QStringLiteral("Will link to acme/app"), false}},
        {" \tacme/app\n", {QStringLiteral("Will link to acme/app"), false}},
        {"git@github.com:Acme/App.git", {QStringLiteral("Will link to Acme/App"), false}},
        {"https://github.com/acme/app/pull/3", {QStringLiteral("Will link to acme/app"), false}},
        {"   ", {warning, true}},
        {"acme", {warning, true}},
        {"acme/app/extra", {warning, true}},
        {"https://example.com/acme/app", {warning, true}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(ChooseRepositoryForm::status(QString::fromUtf8(entry.input)), entry.status) << entry.input;
}

TEST(ChooseRepositoryForm, SuggestionsFilterOnlyOnceTheTextDiffersFromTheInitialName)
{
    const QList<GitHubRemoteRepository> shared = {
        chooseFormRemote(1, "acme", "app", "The main application"),
        chooseFormRemote(2, "acme", "api", "HTTP endpoints"),
        chooseFormRemote(3, "Other", "tool", ""),
    };
    const std::optional<GitHubRepository> app = chooseFormRepository("acme", "app");
    // The expected values are positions in `shared`. Spaces and tabs around the text are ignored,
    // so " acme/app\t" still equals the initial name and leaves the list whole. A newline is not
    // ignored: "acme/app\n" counts as a changed text and matches nothing. The comparison with the
    // initial name respects case while the filter does not, so "ACME/APP" filters and finds entry
    // 0. The filter also looks at summaries, which is how "ENDPOINTS" finds entry 1.
    const struct {
        const char *input;
        std::optional<GitHubRepository> initial;
        QList<qsizetype> shown;
    } cases[] = {
        {"", std::nullopt, {0, 1, 2}},
        {"", app, {0, 1, 2}},
        {" \t ", std::nullopt, {0, 1, 2}},
        {"acme/app", app, {0, 1, 2}},
        {" acme/app\t", app, {0, 1, 2}},
        {"acme/app", std::nullopt, {0}},
        {"ACME/APP", app, {0}},
        {"ENDPOINTS", app, {1}},
        {"other", std::nullopt, {2}},
        {"zzz", std::nullopt, {}},
        {"acme/app\n", app, {}},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(ChooseRepositoryForm::suggestions(shared, QString::fromUtf8(entry.input), entry.initial), entry.shown)
            << entry.input;
    }
}

TEST(ChooseRepositoryForm, MarksAndTooltips)
{
    Project other;
    other.name = QStringLiteral("Other & Co");
    const GitHubRemoteRepository app = chooseFormRemote(1, "acme", "app", "The main application");
    const GitHubRemoteRepository bare = chooseFormRemote(2, "acme", "bare", "");
    using Mark = ChooseRepositoryForm::Mark;
    const std::optional<GitHubRepository> initial = chooseFormRepository("acme", "app");
    // Differs from the listed repository only in the case of the owner, which is enough to lose
    // the checkmark.
    const std::optional<GitHubRepository> otherCase = chooseFormRepository("Acme", "app");
    EXPECT_EQ(ChooseRepositoryForm::mark(app, initial, nullptr), (Mark {Kind::checkmark, {}, app.summary}));
    // The checkmark wins over the link to another project, so the row itself does not name that
    // project, but the tooltip does, in place of the summary.
    EXPECT_EQ(ChooseRepositoryForm::mark(app, initial, &other),
        (Mark {Kind::checkmark, {}, QStringLiteral("Also linked to Other & Co")}));
    EXPECT_EQ(ChooseRepositoryForm::mark(app, otherCase, &other),
        (Mark {
            Kind::linkedProject, QStringLiteral("Linked to Other & Co"), QStringLiteral("Also linked to Other & Co")}));
    EXPECT_EQ(ChooseRepositoryForm::mark(app, std::nullopt, nullptr), (Mark {Kind::none, {}, app.summary}));
    // With neither a summary nor another project there is nothing to say, so the tooltip stays
    // empty.
    EXPECT_EQ(ChooseRepositoryForm::mark(bare, initial, nullptr), (Mark {Kind::none, {}, {}}));

    // Loading takes precedence over the second argument, which otherwise chooses between "No
    // matches." and "None shared with Quorvel yet."
    EXPECT_EQ(ChooseRepositoryForm::emptyText(true, true), QStringLiteral("Loading…"));
    EXPECT_EQ(ChooseRepositoryForm::emptyText(false, true), QStringLiteral("No matches."));
    EXPECT_EQ(ChooseRepositoryForm::emptyText(false, false), QStringLiteral("None shared with Quorvel yet."));
}

// Signed in with a loaded list: the form opens on the linked repository, offers every shared
// repository with its marks, filters once typed into, and links from the field, the keyboard
// and a click; a fresh list is not loaded again.
TEST(ChooseRepositoryForm, PicksFromTheSharedRepositories)
{
    test::SharedRepositoriesStandIn gitHub({QStringLiteral("octocat")});
    gitHub.shared[QStringLiteral("octocat")] = {
        test::SharedRepositoriesStandIn::repository(
            1, u"acme"_qs, u"app"_qs, u"The main application"_qs, "\"2026-05-03T00:00:00Z\"", true),
        test::SharedRepositoriesStandIn::repository(
            2, u"acme"_qs, u"api"_qs, u"HTTP endpoints"_qs, "\"2026-05-02T00:00:00Z\""),
        test::SharedRepositoriesStandIn::repository(
            3, u"acme"_qs, u"tool"_qs, u"Build helpers"_qs, "\"2026-05-01T00:00:00Z\""),
        test::SharedRepositoriesStandIn::repository(4, u"acme"_qs, u"docs"_qs, QString()),
    };
    ASSERT_TRUE(gitHub.load());
    // The list has been fetched once by now. The same count at the end of the test shows that
    // nothing done with the form fetched it again.
    ASSERT_EQ(gitHub.listings, 1);

    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    test::TempDir root;
    const QUuid current = library.addProject(root.mkdir(u"current"_qs)).projectID;
    // A second folder for the current project, so that one of its own folders can be linked to a
    // repository other than the one the form opens with.
    library.addFolder(root.mkdir(u"current-tool"_qs), current);
    const QUuid other = library.addProject(root.mkdir(u"other"_qs)).projectID;
    const QUuid third = library.addProject(root.mkdir(u"third"_qs)).projectID;
    library.linkGitHubRepository(chooseFormRepository("acme", "app"), current);
    // acme/tool is linked only inside the current project, so its row is expected to carry no
    // mark.
    library.linkGitHubRepository(
        chooseFormRepository("acme", "tool"), library.project(current)->folders()[1].id, current);
    // acme/api is linked to two other projects. The row can name just one, and the expected one is
    // `other`, which was added to the library before `third`.
    library.linkGitHubRepository(chooseFormRepository("acme", "api"), other);
    library.linkGitHubRepository(chooseFormRepository("acme", "api"), third);
    library.linkGitHubRepository(chooseFormRepository("acme", "docs"), current == third ? other : third);
    state.setGitHub(gitHub.accounts.get());

    QList<GitHubRepository> linked;
    int cancels = 0;
    // The form stays usable after a choice, so one instance serves all the steps below: `linked`
    // grows by one with each choice, and `cancels` counts Escape.
    ChooseRepositoryForm form(
        state, current, chooseFormRepository("acme", "app"),
        [&](const GitHubRepository &repository) { linked.append(repository); }, [&] { ++cancels; });
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.field()->text(), u"acme/app"_qs);
    // Where the platform gives no window the focus, the field cannot have it either, so the second
    // condition accepts that case.
    EXPECT_TRUE(form.field()->hasFocus() || !QApplication::focusWindow());
    EXPECT_EQ(chooseFormLabel(form, "repositoryStatus"), u"Will link to acme/app"_qs);
    EXPECT_EQ(chooseFormRows(form),
        (QStringList {
            u"acme/app ✓"_qs, u"acme/api [Linked to other]"_qs, u"acme/tool"_qs, u"acme/docs [Linked to third]"_qs}))
        << "the current project is never named, and of two projects the first is";
    const QAbstractItemModel *model = form.suggestionList()->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString(), plainToolTip(u"Also linked to other"_qs));
    EXPECT_EQ(model->index(2, 0).data(Qt::ToolTipRole).toString(), plainToolTip(u"Build helpers"_qs));
    EXPECT_FALSE(model->index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_FALSE(gitHub.accounts->isLoadingRepositories()) << "a list loaded moments ago is not loaded again";

    // Filtering and linking judge the text separately: "endpoints" finds acme/api through its
    // summary, but it is not an owner and name, so the button stays disabled.
    form.field()->setText(u"endpoints"_qs);
    EXPECT_EQ(chooseFormRows(form), (QStringList {u"acme/api [Linked to other]"_qs}));
    EXPECT_FALSE(form.findChild<QPushButton *>(u"linkRepository"_qs)->isEnabled());
    QTest::keyClick(form.field(), Qt::Key_Return);
    EXPECT_TRUE(linked.isEmpty()) << "Return does nothing while the text names no repository";

    form.field()->setText(u"zzz"_qs);
    EXPECT_TRUE(chooseFormRows(form).isEmpty());
    EXPECT_EQ(chooseFormLabel(form, "repositoriesEmpty"), u"No matches."_qs);
    // The list is empty only because of the filter, so the button for sharing more repositories
    // stays hidden.
    EXPECT_FALSE(form.findChild<QPushButton *>(u"chooseRepositories"_qs)->isVisibleTo(&form));

    // Down from the field into the list, Return links the row.
    form.field()->setText(u"acme"_qs);
    form.field()->setFocus();
    // All four repositories match "acme". The first Down enters the list at acme/app and the
    // second moves on to acme/api, which Return then links.
    QTest::keyClick(form.field(), Qt::Key_Down);
    QTest::keyClick(form.suggestionList(), Qt::Key_Down);
    QTest::keyClick(form.suggestionList(), Qt::Key_Return);
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked.last(), chooseFormRepository("acme", "api"));

    // A click links the row whatever the field holds.
    form.field()->setText(u"tool"_qs);
    QListView *list = form.suggestionList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EQ(linked.size(), 2);
    EXPECT_EQ(linked.last(), chooseFormRepository("acme", "tool"));

    // This repository is not among the shared ones, so the field is not limited to the
    // suggestions. The part after the name is dropped and the case is kept.
    form.field()->setText(u"https://github.com/Someone/Else/issues"_qs);
    QTest::keyClick(form.field(), Qt::Key_Return);
    ASSERT_EQ(linked.size(), 3);
    EXPECT_EQ(linked.last(), chooseFormRepository("Someone", "Else"));

    QTest::keyClick(form.field(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(gitHub.listings, 1);
    // Detaches the accounts from the state while both still exist.
    state.setGitHub(nullptr);
}

// Signed out: the sign-in line leads to Settings, and a typed pair can still be linked.
TEST(ChooseRepositoryForm, SignedOutOffersSettingsAndStillLinks)
{
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    // Passed neither to the form nor to the state, yet its callback is expected to run, so it has
    // to be alive when the settings button is clicked.
    AppDelegate delegate;
    int settingsOpened = 0;
    delegate.openSettings = [&] { ++settingsOpened; };
    QList<GitHubRepository> linked;
    // The project id is random and matches nothing in the library, so the form must also open for
    // a project it cannot find.
    ChooseRepositoryForm form(
        state, QUuid::createUuid(), std::nullopt,
        [&](const GitHubRepository &repository) { linked.append(repository); }, [] {});
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.field()->text().isEmpty());
    EXPECT_EQ(chooseFormLabel(form, "repositoryStatus"), u"For example: octocat/hello-world"_qs);
    auto *linkButton = form.findChild<QPushButton *>(u"linkRepository"_qs);
    EXPECT_FALSE(linkButton->isEnabled());
    auto *settings = form.findChild<QPushButton *>(u"openSettings"_qs);
    ASSERT_TRUE(settings->isVisibleTo(&form));
    EXPECT_FALSE(form.suggestionList()->isVisibleTo(&form));
    settings->click();
    // The click has two effects: it selects the GitHub tab in the state and asks the delegate to
    // open Settings.
    EXPECT_EQ(state.settingsTab(), SettingsTab::gitHub);
    EXPECT_EQ(settingsOpened, 1);

    // Blanks alone are not empty text, but they name no repository either, so linking stays
    // disabled.
    form.field()->setText(u"  "_qs);
    EXPECT_FALSE(linkButton->isEnabled());
    form.field()->setText(u"acme/app"_qs);
    ASSERT_TRUE(linkButton->isEnabled());
    linkButton->click();
    EXPECT_EQ(linked, QList<GitHubRepository> {chooseFormRepository("acme", "app")});
}

// Nothing shared: "Loading…" while the first load runs, then the way to GitHub's page of
// the App's repositories, whose failure becomes the application's alert.
TEST(ChooseRepositoryForm, NothingSharedLeadsToTheInstallationPage)
{
    test::SharedRepositoriesStandIn gitHub({QStringLiteral("octocat")});
    // The server keeps its answer back until release(), which makes the loading state last long
    // enough to be checked.
    gitHub.hold = true;
    // Shared with the launcher, so the test can read the recorded calls and later make them fail.
    auto workspace = std::make_shared<test::RecordingWorkspace>();
    ProjectLauncher launcher(workspace);
    test::AppStateFixture fixture;
    // Set before make(), so that the state it builds works with this launcher.
    fixture.launcher = &launcher;
    AppState &state = fixture.make();
    state.setGitHub(gitHub.accounts.get());
    ChooseRepositoryForm form(
        state, QUuid::createUuid(), std::nullopt, [](const GitHubRepository &) {}, [] {});
    form.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(gitHub.accounts->isLoadingRepositories()) << "a list never loaded is loaded on opening";
    EXPECT_EQ(chooseFormLabel(form, "repositoriesEmpty"), u"Loading…"_qs);
    auto *choose = form.findChild<QPushButton *>(u"chooseRepositories"_qs);
    // Until the load has finished it is not known whether anything is shared, so the way to share
    // more is not offered yet.
    EXPECT_FALSE(choose->isVisibleTo(&form));

    // Loading begins before the request reaches the server, so wait until the server holds it;
    // only then is there an answer to release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gitHub.standIn.server.heldCount() > 0; }, 20000));
    gitHub.standIn.server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gitHub.accounts->isLoadingRepositories(); }, 20000));
    EXPECT_EQ(chooseFormLabel(form, "repositoriesEmpty"), u"None shared with Quorvel yet."_qs);
    ASSERT_TRUE(choose->isVisibleTo(&form));
    choose->click();
    // The recording workspace notes the address that would be opened, so the exact page can be
    // compared.
    EXPECT_EQ(workspace->calls, QStringList {u"open https://github.com/apps/quorvel/installations/new"_qs});
    EXPECT_FALSE(state.alert());

    // The same click with a workspace that now reports failure: the form itself is not checked,
    // only that the state holds an alert.
    workspace->fails = true;
    choose->click();
    EXPECT_TRUE(state.alert().has_value());
    state.setGitHub(nullptr);
}
