#include "Quorvel/GitHub/GitHubSignInView.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using Response = quorvel::test::LoopbackHttpServer::Response;

namespace {

// The second value ends up in a page address: Choose Repositories… opens
// /apps/quorvel/installations/new. use() passes std::nullopt instead to get the text for a build
// without sign-in.
const std::optional<GitHubAppConfiguration> signInConfiguration {
    {QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}};

// What the block shows: the visible texts and buttons, top to bottom.
struct SignInReader {
    // Searched anew on each call, so one reader made at the start of a test sees later changes.
    // The view has to outlive it.
    const GitHubSignInView &view;

    QStringList texts() const
    {
        QStringList result;
        // findChildren() follows the object tree, not the geometry, so the list matches the order
        // on screen only while widgets are added to their parents in that order.
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            // The tests never show the view, so isVisible() would be false throughout.
            // isVisibleTo() asks whether the label would appear if the view were shown.
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                result.append(label->text());
        }
        return result;
    }
    QStringList buttons() const
    {
        QStringList result;
        for (const QPushButton *button : view.findChildren<QPushButton *>()) {
            if (button->isVisibleTo(&view))
                result.append(button->text());
        }
        return result;
    }
    bool shows(const QString &text) const { return texts().contains(text); }
};

const QString signInExplanation
    = QStringLiteral("Sign in to see the repositories you choose to share with Quorvel and link them to your projects. "
                     "Access is read-only, and your sign-in is stored in this computer’s keyring.");
const QString signInCodePrompt = QStringLiteral("Enter this code on GitHub to approve the sign-in:");
const QString signInWaiting = QStringLiteral("Waiting for you to approve on github.com…");
// Shown below the account rows while no sign-in is waiting. During one, the code prompt takes its
// place and signInChooseHint stays.
const QString signInAddHint
    = QStringLiteral("Have another GitHub account? Switch to it on github.com first, then add it here.");
const QString signInChooseHint = QStringLiteral("Quorvel only sees the repositories you choose on GitHub.");

// A state whose launcher records what it opens, with GitHub accounts over the stand-in.
class GitHubSignInViewTest : public ::testing::Test {
protected:
    // Declared before gitHub, which is built on its server. Members die in reverse order, so
    // accounts goes before the store, the sleep and the server it was given.
    test::StandIn standIn;
    test::FakeGitHub gitHub {standIn.server};
    test::RecordingSleep sleep;
    std::shared_ptr<test::MemoryStore> store = std::make_shared<test::MemoryStore>();
    std::shared_ptr<test::RecordingWorkspace> workspace = std::make_shared<test::RecordingWorkspace>();
    // The fixture below gets only a pointer to this launcher, so the launcher is declared first
    // and outlives it.
    ProjectLauncher launcher {workspace};
    test::AppStateFixture fixture;
    AppState *state = nullptr;
    std::unique_ptr<GitHubAccounts> accounts;

    void SetUp() override
    {
        // The answers differ in shape: installations sit inside an object, other paths get a bare
        // array. Both are empty.
        gitHub.route = [](const auto &request, const QString &) {
            if (request.path == "/user/installations")
                return Response::json(R"({"installations":[]})");
            return Response::json("[]");
        };
        // Set before make(), so that the state is made with the recording launcher.
        fixture.launcher = &launcher;
        state = &fixture.make();
    }
    void TearDown() override
    {
        // waitForApproval() may have left a token answer held back; it is let go before the
        // sign-in is cancelled.
        standIn.server.release();
        if (accounts && accounts->isSigningIn()) {
            // wait() counts only signals that arrive after it starts, and signInEnded comes later
            // through the event loop. Waiting lets the sign-in finish before accounts is
            // destroyed; after 5 seconds the teardown goes on regardless.
            QSignalSpy ended(accounts.get(), &GitHubAccounts::signInEnded);
            accounts->cancelSignIn();
            ended.wait(5000);
        }
        // accounts is destroyed before fixture, so the state has to drop its pointer first or it
        // would outlive the object it points to.
        state->setGitHub(nullptr);
    }

    // Accounts with the given logins signed in, over the stand-in (`web` false: GitHub's
    // own web host, for the pages the launcher opens).
    GitHubAccounts &use(const QStringList &logins, bool configured = true, bool standInWeb = true)
    {
        // The store is filled before GitHubAccounts is built on it. octocat becomes an entry with
        // the token xoctocat, since arg() fills both marks; without logins the store is left as it
        // is.
        if (!logins.isEmpty()) {
            QStringList entries;
            for (const QString &login : logins)
                entries.append(QStringLiteral(R"({"login":"%1","token":{"accessToken":"x%1"}})").arg(login));
            store->data = ('[' + entries.join(u',') + ']').toUtf8();
        }
        GitHubHosts hosts {standIn.base(), standIn.base()};
        if (!standInWeb)
            hosts.web = GitHubHosts().web;
        // A second call in the same test destroys the accounts of the first, so a reference
        // returned earlier must not be used any more.
        accounts = std::make_unique<GitHubAccounts>(configured ? signInConfiguration : std::nullopt, standIn.http,
            store, sleep.function(), test::FixedClock().function(), hosts);
        state->setGitHub(accounts.get());
        return *accounts;
    }
    // Starts a sign-in and waits until GitHub's code is shown; the answer to the token
    // request waits for the server's release().
    void waitForApproval(GitHubSignInView &view, QPushButton *button)
    {
        // Set before the click, or the token request could be answered and the sign-in over before
        // the test reads the waiting state.
        gitHub.holdTokenAnswers = true;
        button->click();
        // An ASSERT in a helper leaves only the helper: after a 10 second timeout the calling test
        // still runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return accounts->pendingSignIn().has_value(); }, 10'000));
        view.flush();
    }
};

} // namespace

TEST_F(GitHubSignInViewTest, NotSetUpAndSignedOut)
{
    GitHubSignInView view(*state);
    SignInReader read {view};
    // Read without flush(): the constructor fills the block itself. The state has no accounts
    // object yet, which the view presents as still reading.
    EXPECT_EQ(read.texts(), QStringList {QStringLiteral("Reading your GitHub accounts from the keyring…")});
    EXPECT_TRUE(read.buttons().isEmpty());

    use({}, false);
    view.flush();
    EXPECT_EQ(read.texts(),
        QStringList {QStringLiteral("GitHub sign-in isn’t set up in this build of Quorvel. You can "
                                    "still link projects to repositories by name.")});
    EXPECT_TRUE(read.buttons().isEmpty());

    // Replaces the accounts object under a living view, which has to follow the new one.
    use({});
    view.flush();
    EXPECT_EQ(read.texts(), QStringList {signInExplanation});
    EXPECT_EQ(read.buttons(), QStringList {QStringLiteral("Sign in with GitHub…")});
}

TEST_F(GitHubSignInViewTest, FirstAccountWaitsCopiesTheCodeAndCancels)
{
    use({});
    GitHubSignInView view(*state);
    SignInReader read {view};
    waitForApproval(view, view.signInButton());
    EXPECT_EQ(read.texts(), (QStringList {signInCodePrompt, QStringLiteral("WDJB-MJHT"), signInWaiting}));
    EXPECT_EQ(read.buttons(), (QStringList {QStringLiteral("Copy Code and Open GitHub"), QStringLiteral("Cancel")}));
    const auto *code = view.findChild<QLabel *>(QStringLiteral("userCode"));
    EXPECT_TRUE(code->textInteractionFlags() & Qt::TextSelectableByMouse);

    // The stand-in's device page is not https: the launcher refuses it. The alert shows,
    // the code stays on the clipboard, and the sign-in keeps waiting.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole process. A known text first proves that the click wrote
    // the code.
    clipboard->setText(QStringLiteral("earlier"));
    view.copyCodeButton()->click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("WDJB-MJHT"));
    ASSERT_TRUE(state->alert());
    EXPECT_EQ(state->alert()->title,
        QStringLiteral("Your browser couldn’t open ") + accounts->pendingSignIn()->verificationURL.toString() + u'.');
    // The launcher refuses before it asks the workspace, so not even a failed call is recorded.
    EXPECT_TRUE(workspace->calls.isEmpty());
    EXPECT_TRUE(accounts->pendingSignIn());
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("userCode"))->isVisibleTo(&view));

    // Cancel: back to signed out, with no problem line.
    QSignalSpy ended(accounts.get(), &GitHubAccounts::signInEnded);
    view.cancelButton()->click();
    ASSERT_TRUE(ended.wait(10'000));
    view.flush();
    EXPECT_EQ(read.texts(), QStringList {signInExplanation});
    // signInEnded is emitted for a cancelled sign-in too; problem() is what tells it from a failed
    // one.
    EXPECT_FALSE(accounts->problem());
}

// GitHub's own device page opens in the browser after the code went on the clipboard; a
// browser that refuses it leaves the code there and raises the alert.
TEST_F(GitHubSignInViewTest, CopyCodeAndOpenGitHub)
{
    use({});
    GitHubSignInView view(*state);
    DeviceCodeGrant grant;
    grant.userCode = QStringLiteral("ABCD-1234");
    grant.verificationURL = QUrl(QStringLiteral("https://github.com/login/device"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    view.copyCodeAndOpen(grant);
    EXPECT_EQ(clipboard->text(), QStringLiteral("ABCD-1234"));
    EXPECT_EQ(workspace->calls, QStringList {QStringLiteral("open https://github.com/login/device")});
    EXPECT_FALSE(state->alert());

    // Reset, so that the check below cannot pass on the code left by the first call.
    clipboard->setText(QStringLiteral("earlier"));
    workspace->fails = true;
    view.copyCodeAndOpen(grant);
    EXPECT_EQ(clipboard->text(), QStringLiteral("ABCD-1234"));
    ASSERT_TRUE(state->alert());
    EXPECT_EQ(*state->alert(),
        AlertContent::fromTexts(QStringLiteral("Your browser couldn’t open https://github.com/login/device."),
            QStringLiteral("Check that a default web browser is set in system settings.")));
}

TEST_F(GitHubSignInViewTest, SignedInAccountsAndTheirPages)
{
    use({QStringLiteral("octocat"), QStringLiteral("hubot")}, true, false);
    GitHubSignInView view(*state);
    SignInReader read {view};
    EXPECT_EQ(read.texts(),
        (QStringList {QStringLiteral("Signed in as @octocat"), QStringLiteral("Signed in as @hubot"), signInAddHint,
            signInChooseHint}));
    EXPECT_EQ(read.buttons(),
        (QStringList {QStringLiteral("Sign Out"), QStringLiteral("Sign Out"), QStringLiteral("Add Account…"),
            QStringLiteral("Choose Repositories…"), QStringLiteral("Revoke access on GitHub…")}));
    EXPECT_EQ(view.revokeButton()->toolTip(),
        plainToolTip(
            QStringLiteral("Signing out removes the sign-in from this computer. Revoking on GitHub removes Quorvel’s "
                           "access entirely.")));

    view.chooseRepositoriesButton()->click();
    view.revokeButton()->click();
    EXPECT_EQ(workspace->calls,
        (QStringList {QStringLiteral("open https://github.com/apps/quorvel/installations/new"),
            QStringLiteral("open https://github.com/settings/apps/authorizations")}));
    workspace->fails = true;
    view.revokeButton()->click();
    ASSERT_TRUE(state->alert());
    EXPECT_EQ(state->alert()->title,
        QStringLiteral("Your browser couldn’t open https://github.com/settings/apps/authorizations."));

    // Signing out the second account leaves the first.
    const QList<QPushButton *> signOut = view.signOutButtons();
    // Guards the indexing below. The list dates from before the sign-out, so the last step asks
    // the view for its buttons again.
    ASSERT_EQ(signOut.size(), 2);
    // Both buttons read "Sign Out"; only the accessible name says which account each belongs to.
    EXPECT_EQ(signOut[0]->accessibleName(), QStringLiteral("Sign out @octocat"));
    EXPECT_EQ(signOut[1]->accessibleName(), QStringLiteral("Sign out @hubot"));
    signOut[1]->click();
    view.flush();
    EXPECT_EQ(accounts->logins(), QStringList {QStringLiteral("octocat")});
    EXPECT_EQ(read.texts(), (QStringList {QStringLiteral("Signed in as @octocat"), signInAddHint, signInChooseHint}));

    // The last one: signed out again.
    view.signOutButtons().first()->click();
    view.flush();
    EXPECT_EQ(read.texts(), QStringList {signInExplanation});
}

TEST_F(GitHubSignInViewTest, AFurtherAccountWaitsBesideTheFirst)
{
    use({QStringLiteral("octocat")});
    GitHubSignInView view(*state);
    SignInReader read {view};
    waitForApproval(view, view.addAccountButton());
    EXPECT_EQ(read.texts(),
        (QStringList {QStringLiteral("Signed in as @octocat"), signInCodePrompt, QStringLiteral("WDJB-MJHT"),
            signInWaiting, signInChooseHint}));
    // One sign-in at a time: adding is hidden while the code is shown, but the buttons for the
    // existing account stay.
    EXPECT_FALSE(view.addAccountButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.revokeButton()->isVisibleTo(&view));

    // GitHub approves the account that is signed in already: one row, and the problem line.
    QSignalSpy ended(accounts.get(), &GitHubAccounts::signInEnded);
    // Both values are set before release() lets the held answer go, so the sign-in completes as
    // octocat, a login that is already stored.
    gitHub.nextLogin = QStringLiteral("octocat");
    gitHub.holdTokenAnswers = false;
    standIn.server.release();
    ASSERT_TRUE(ended.wait(20'000));
    view.flush();
    // The service names its own web host, the stand-in's here.
    const QString problem
        = QStringLiteral("@octocat is already signed in. To add a different account, switch to it on ")
        + standIn.base().host() + QStringLiteral(" first, then click Add Account again.");
    EXPECT_EQ(read.texts(),
        (QStringList {QStringLiteral("Signed in as @octocat"), signInAddHint, signInChooseHint, problem}));
    // The line contains a login that came from the server, so it must not be read as markup.
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("problem"))->textFormat(), Qt::PlainText);

    // The next sign-in clears the problem line at once.
    waitForApproval(view, view.addAccountButton());
    // This sign-in is still pending when the test ends; TearDown() releases and cancels it.
    EXPECT_FALSE(read.shows(problem));
}
