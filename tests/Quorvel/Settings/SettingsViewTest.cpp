/*
 * Works the settings window and its pages through their widgets and compares what the widget
 * shows, what the application state holds and what the settings store. Changes run both ways: a
 * click must reach state and store, and a change made in the state must show in a page already
 * open. Where a page catches up only after the event loop has run, the test processes events
 * before looking. State fixtures are declared ahead of the views built on them, so the views are
 * destroyed first. The GitHub test signs in against a local server.
 */
#include "Quorvel/Settings/GeneralSettings.h"
#include "Quorvel/Settings/IPhoneSettings.h"
#include "Quorvel/Settings/PagesSettings.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Settings/SettingsView.h"
#include "Quorvel/Workspace/InstalledApps.h"

#include "../App/AppStateFixture.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// The lambda keeps its own copy of the flag, so the options stay valid after this function
// returns.
SettingsView::Options withTray(bool tray)
{
    return {[tray] { return tray; }};
}

TEST(SettingsView, AFixedWindowWhoseListFollowsTheStateAndWritesOnlyChanges)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    SettingsView view(state, withTray(true));
    EXPECT_EQ(view.size(), QSize(700, 520));
    EXPECT_EQ(view.tabList().width(), 170);
    EXPECT_EQ(view.windowTitle(), u"General"_qs);
    // The rows are General, Pages, Sync and GitHub, 0 to 3, and the row numbers below rely on that
    // order. This is an assertion because item() gives null for a row that does not exist.
    ASSERT_EQ(view.tabList().count(), 4);
    EXPECT_EQ(view.tabList().item(3)->text(), u"GitHub"_qs);
    // The sync tab keeps its stored name.
    EXPECT_EQ(view.tabList().item(2)->text(), u"Sync"_qs);
    EXPECT_EQ(rawValue(SettingsTab::iPhone), u"iPhone"_qs);
    EXPECT_EQ(summary(SettingsTab::iPhone), u"Your projects and agents in your sync folder, and commands from it."_qs);
    // page() returns a frame around the actual page, which is reached through content().
    ASSERT_NE(qobject_cast<IPhoneSettings *>(view.page(SettingsTab::iPhone)->content()), nullptr);

    QSignalSpy written(&state, &AppState::settingsTabChanged);
    // Row 0 is already the current one, so the list reports no change and nothing may be written.
    view.tabList().setCurrentRow(0);
    EXPECT_EQ(written.count(), 0) << "picking the shown tab writes nothing";
    view.tabList().setCurrentRow(1);
    // Exactly one: the list writes to the state and the state's signal comes back to the view,
    // which must not write a second time.
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(state.settingsTab(), SettingsTab::pages);
    EXPECT_EQ(view.windowTitle(), u"Pages"_qs);
    EXPECT_EQ(view.shownPage()->tab(), SettingsTab::pages);

    // Another view (a Customize button) moves the open window.
    state.setSettingsTab(SettingsTab::gitHub);
    // This is the other direction, from the state to the list and the shown page.
    EXPECT_EQ(view.tabList().currentRow(), 3);
    EXPECT_EQ(view.shownPage()->tab(), SettingsTab::gitHub);

    // The button knows only the state, not the window. Setting the tab there is enough, as an open
    // window follows it.
    CustomizePagesButton customize("Customize…", state);
    customize.click();
    EXPECT_EQ(state.settingsTab(), SettingsTab::pages);
}

TEST(SettingsView, TheGeneralPageFollowsTheTrayUpdatesAndLibrary)
{
    // Declared before the fixture, so it is destroyed after the state and pages that were made
    // under the changed HOME.
    test::EnvironmentGuard home;
    AppStateFixture fixture;
    // With HOME set to the fixture's data folder, the library file lies directly in the home
    // folder, which is what makes its path read ~/library.json further down.
    home.set("HOME", fixture.data.path());
    // Has to be set before make(). With these values the page gets its switch for automatic
    // checks; the plain fixture at the end has none of them and gets no switch.
    fixture.updateBuild = AppUpdater::BuildValues {QStringLiteral("https://updates.example.org/feed.json"),
                                                    QString::fromLatin1(QByteArray(32, 'k').toBase64()), "1.0.0"};
    AppState &state = fixture.make();
    {
        // Whether there is a tray is asked through a function, so no real desktop is needed. The
        // block ends this page before the next one is built on the same state.
        GeneralSettings page(state, [] { return false; });
        EXPECT_FALSE(page.menuBarTodayToggle()->isEnabled()) << "no tray: the switch is disabled";
        EXPECT_TRUE(page.menuBarTodayToggle()->isChecked()) << "and keeps its value";
        bool noted = false;
        for (const QLabel *label : page.findChildren<QLabel *>())
            noted = noted || label->text() == u"Your desktop has no system tray.";
        EXPECT_TRUE(noted);
    }
    GeneralSettings page(state, [] { return true; });
    ASSERT_TRUE(page.menuBarTodayToggle()->isEnabled());
    // The switch was on, so one click turns it off, in the state and in the stored settings alike.
    page.menuBarTodayToggle()->click();
    EXPECT_FALSE(state.showsMenuBarToday());
    EXPECT_EQ(fixture.settings->boolValue("showsMenuBarToday"), false);

    ASSERT_EQ(page.agentPicker()->count(), 2);
    EXPECT_EQ(page.agentPicker()->itemText(1), u"Codex CLI"_qs);
    const qint64 generation = state.refreshGeneration();
    // QComboBox sends activated only when a user picks an entry, not for setCurrentIndex, so the
    // test emits the signal itself.
    page.agentPicker()->setCurrentIndex(1);
    emit page.agentPicker()->activated(1);
    EXPECT_EQ(state.codingAgent(), CodingAgent::codex);
    EXPECT_EQ(fixture.settings->stringValue("codingAgent"), u"codex"_qs);
    // A change of agent asks for one refresh, no more.
    EXPECT_EQ(state.refreshGeneration(), generation + 1);

    ASSERT_TRUE(page.checksAutomaticallyToggle());
    page.checksAutomaticallyToggle()->click();
    EXPECT_FALSE(state.updater().checksAutomatically());
    // Turning automatic checks off must not take away the check by hand.
    EXPECT_TRUE(page.checkNowButton()->isEnabled());

    ASSERT_TRUE(page.libraryPath());
    // The tooltip is the shortened path turned into rich text, so characters such as < in a folder
    // name are shown and not read as markup.
    EXPECT_EQ(page.libraryPath()->toolTip(), Qt::convertFromPlainText(u"~/library.json"_qs));
    // Becomes true if at least one info button carries the tooltip; a page without such buttons
    // leaves it false and fails.
    bool host = false;
    for (const InfoButton *info : page.findChildren<InfoButton *>())
        host = host || info->toolTip() == u"More about this";
    EXPECT_TRUE(host);

    // Without an update controller there is no Updates section.
    AppStateFixture plain(false);
    AppState &noUpdates = plain.make();
    GeneralSettings without(noUpdates, [] { return true; });
    EXPECT_EQ(without.checksAutomaticallyToggle(), nullptr);
    EXPECT_EQ(without.libraryPath(), nullptr) << "and without a library file, no file row";
}

TEST(SettingsView, TheGeneralPageOffersTheInstalledTerminalsAndTheThemes)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const TerminalApp kitty {"kitty", "kitty"};
    const TerminalApp konsole {"org.kde.konsole", "Konsole"};
    // Reads the entries in picker order, because the cases below pin the order as well as the
    // names.
    const auto options = [](const QComboBox *picker) {
        QStringList names;
        for (int i = 0; i < picker->count(); ++i)
            names << picker->itemText(i);
        return names;
    };
    // Each case gives the terminals found, the stored choice, the list to expect and the entry
    // shown. Terminal is always offered: in its own place if it was found, otherwise put first. In
    // the last case kitty is stored but only Konsole is found, so Terminal shows.
    const struct {
        const char *name;
        QList<TerminalApp> installed;
        QString stored;
        QStringList options;
        QString shown;
    } cases[] = {
        {"the default installed: the list as it is", {kitty, TerminalApp::terminal(), konsole}, "org.kde.konsole",
         {"kitty", "Terminal", "Konsole"}, "Konsole"},
        {"the default missing: first", {kitty, konsole}, "kitty", {"Terminal", "kitty", "Konsole"}, "kitty"},
        {"none found: the default alone", {}, "kitty", {"Terminal"}, "Terminal"},
        {"the stored one removed: the default shows", {konsole}, "kitty", {"Terminal", "Konsole"}, "Terminal"},
    };
    for (const auto &c : cases) {
        // Replaces the reader before the page is built, so the page lists this case's terminals.
        // The captured reference names an element of the array, which outlives the loop, so the
        // reader can still be called after its round.
        InstalledAppsCache::of(state).setReader([&c] { return InstalledApps {c.installed, {}, false}; });
        state.setTerminalBundleIdentifier(c.stored);
        GeneralSettings page(state, [] { return true; });
        EXPECT_EQ(options(page.terminalPicker()), c.options) << c.name;
        EXPECT_EQ(page.terminalPicker()->currentText(), c.shown) << c.name;
        // Falling back must not overwrite the choice: in the last case the picker shows Terminal
        // while kitty stays stored.
        EXPECT_EQ(state.terminalBundleIdentifier(), c.stored) << c.name << ": showing writes nothing";
    }

    GeneralSettings page(state, [] { return true; });
    // The last case still applies, so the entries are Terminal and Konsole and index 1 is Konsole.
    // The picker's current index is still 0, which means the page must use the index that comes
    // with the signal.
    emit page.terminalPicker()->activated(1);
    EXPECT_EQ(state.terminalBundleIdentifier(), "org.kde.konsole");
    EXPECT_EQ(fixture.settings->stringValue("terminalBundleIdentifier"), u"org.kde.konsole"_qs);
    // Changes the reader under an open page. The list is rebuilt with Terminal first and then the
    // reader's order, and the choice made above stays selected.
    InstalledAppsCache::of(state).setReader([&] { return InstalledApps {{konsole, kitty}, {}, false}; });
    EXPECT_EQ(options(page.terminalPicker()), QStringList({"Terminal", "Konsole", "kitty"})) << "a new list shows";
    EXPECT_EQ(page.terminalPicker()->currentText(), "Konsole");

    EXPECT_EQ(options(page.themePicker()), QStringList({"Quorvel", "System"}));
    emit page.themePicker()->activated(1);
    EXPECT_EQ(state.terminalTheme(), TerminalTheme::system);
    EXPECT_EQ(fixture.settings->stringValue("terminalTheme"), u"system"_qs);
    // Set through the state and not the picker, so the open page has to follow.
    state.setTerminalTheme(TerminalTheme::quorvel);
    EXPECT_EQ(page.themePicker()->currentText(), "Quorvel") << "a change made elsewhere shows";
}

TEST(SettingsView, ThePagesPageWritesTheLayoutsAndShowsEverythingAgain)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    PagesSettings page(state);
    // toggle() gives null for an id without a switch, and the Dashboard has none because it can't
    // be hidden.
    EXPECT_EQ(page.toggle("tab.overview"), nullptr) << "the Dashboard is always there";
    ASSERT_TRUE(page.toggle("tab.code"));
    EXPECT_FALSE(page.showEverything()->isEnabled());

    page.toggle("tab.code")->click();
    EXPECT_EQ(fixture.settings->stringListValue("hiddenWorkspaceTabs"), QStringList {"code"});
    // The setting is already stored when click() returns; the button is checked only after pending
    // events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.showEverything()->isEnabled());

    // These four are the statuses that are on by default, so four clicks leave none. An empty list
    // must then be stored, since having no list at all would mean the defaults.
    for (const char *status : {"status.active", "status.planning", "status.paused", "status.idea"})
        page.toggle(status)->click();
    EXPECT_EQ(fixture.settings->stringListValue("pages.todayStatuses"), QStringList()) << "every status off is kept";
    // The prefix of an id chooses the setting and the rest is the stored name: card.gitHub adds
    // gitHub to the hidden Dashboard parts, detail.git adds git to the hidden Today details. The
    // recap is stored the other way round, so switching it off writes true.
    page.toggle("card.gitHub")->click();
    page.toggle("detail.git")->click();
    page.toggle("recap")->click();
    EXPECT_EQ(fixture.settings->stringListValue("pages.hiddenDashboardParts"), QStringList {"gitHub"});
    EXPECT_EQ(fixture.settings->stringListValue("pages.hiddenTodayDetails"), QStringList {"git"});
    EXPECT_EQ(fixture.settings->boolValue("pages.todayHidesRecap"), true);

    // Brings back the defaults, which is not the same as every switch on: status.shipped and
    // smartSchedule are off by default and stay off.
    page.showEverything()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.pageLayout().isDefault());
    EXPECT_TRUE(state.tabLayout().hidden().empty());
    EXPECT_FALSE(page.showEverything()->isEnabled());
    EXPECT_TRUE(page.toggle("tab.code")->isChecked());
    EXPECT_TRUE(page.toggle("status.active")->isChecked());
    EXPECT_FALSE(page.toggle("status.shipped")->isChecked());
    EXPECT_TRUE(page.toggle("recap")->isChecked());
    EXPECT_FALSE(page.toggle("smartSchedule")->isChecked());

    // A change made elsewhere shows here.
    PageLayout layout = state.pageLayout();
    layout.smartScheduleAutomatic = true;
    state.setPageLayout(layout);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.toggle("smartSchedule")->isChecked());
}

// A header given no help text has no button at all. With one, the same button opens the text on
// the first click and closes it on the second.
TEST(SettingsBlocks, TheInfoButtonOpensAndClosesItsText)
{
    SettingsHeader plain("Alone");
    EXPECT_EQ(plain.infoButton(), nullptr);
    SettingsHeader header("Apps", "Some help.");
    header.show();
    ASSERT_TRUE(header.infoButton());
    EXPECT_EQ(header.infoButton()->accessibleName(), u"More about this"_qs);
    header.infoButton()->click();
    ASSERT_TRUE(header.infoButton()->isShown());
    EXPECT_EQ(header.infoButton()->popup()->width(), 300);
    header.infoButton()->click();
    EXPECT_FALSE(header.infoButton()->isShown());
}

} // namespace

#include "Quorvel/GitHub/GitHubSignInView.h"
#include "Quorvel/Settings/GitHubSettings.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"

namespace {

// The page is built before any accounts exist, so it must take them when they arrive, and add or
// drop the repositories section as sign-in and sign-out happen.
TEST(SettingsView, TheGitHubPageShowsRepositoriesOnlyWhileSignedIn)
{
    test::StandIn standIn;
    test::FakeGitHub gitHub {standIn.server};
    test::RecordingSleep sleep;
    // The account has no installations and other routed requests get an empty list. The section
    // must still appear, since it depends on being signed in and not on having repositories.
    gitHub.route = [](const auto &request, const QString &) {
        if (request.path == "/user/installations")
            return test::LoopbackHttpServer::Response::json(R"({"installations":[]})");
        return test::LoopbackHttpServer::Response::json("[]");
    };
    GitHubAccounts accounts({{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}}, standIn.http,
                            std::make_shared<test::MemoryStore>(), sleep.function(), test::FixedClock().function(),
                            GitHubHosts {standIn.base(), standIn.base()});
    AppStateFixture fixture;
    AppState &state = fixture.make();
    GitHubSettings page(state);
    EXPECT_EQ(page.repositories(), nullptr);
    auto *signIn = page.findChild<GitHubSignInView *>();
    ASSERT_TRUE(signIn);
    // The page is never shown, so isVisible() would be false whatever the button's state.
    // isVisibleTo() asks whether it would show if its parent did.
    EXPECT_FALSE(signIn->signInButton()->isVisibleTo(signIn)) << "no accounts read yet";

    state.setGitHub(&accounts);
    QCoreApplication::processEvents();
    EXPECT_TRUE(signIn->signInButton()->isVisibleTo(signIn));
    // Created before the click, so the signal can't slip by unrecorded.
    QSignalSpy ended(&accounts, &GitHubAccounts::signInEnded);
    signIn->signInButton()->click();
    // Sign-in takes several requests and ends later; 20000 milliseconds is the limit, not a fixed
    // delay.
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_NE(page.repositories(), nullptr) << "signed in: the repositories section";
    accounts.signOut("octocat");
    EXPECT_EQ(page.repositories(), nullptr);
    // The accounts object belongs to this test and the state only borrows it, so it is detached
    // before either is destroyed.
    state.setGitHub(nullptr);
}

} // namespace
