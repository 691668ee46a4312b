#include "Quorvel/GitHub/GitHubSignInView.h"

#include "../App/AppStateFixture.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"

#include "support/QStringPrinter.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;

// The page GitHub names is shown in the words GitHub wrote it in, escapes and all, while
// the sign-in waits for the user.
TEST(GitHubSignInView, ShowsTheVerificationPageAsGitHubWroteIt)
{
    test::StandIn standIn;
    test::FakeGitHub gitHub {standIn.server};
    const QString page = standIn.base().toString() + QStringLiteral("login/%64evice?from=%7equorvel");
    standIn.server.on("/login/device/code", [page](const auto &) {
        return test::LoopbackHttpServer::Response::json(
            R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":")" + page.toUtf8() + R"(","interval":5})");
    });
    GitHubAccounts accounts({{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}}, standIn.http,
                            std::make_shared<test::MemoryStore>(), monotonicSleep(), test::FixedClock().function(),
                            GitHubHosts {standIn.base(), standIn.base()});
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    GitHubSignInView view(state);
    state.setGitHub(&accounts);
    QCoreApplication::processEvents();

    view.signInButton()->click();
    const QString shown = QStringLiteral("Enter the code WDJB-MJHT at ") + page + QStringLiteral(" to sign in.");
    const auto codeLabel = [&] {
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text().startsWith(u"Enter the code"))
                return label->text();
        }
        return QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !codeLabel().isEmpty(); }, 5000));
    EXPECT_EQ(codeLabel(), shown);

    QSignalSpy ended(&accounts, &GitHubAccounts::signInEnded);
    accounts.cancelSignIn();
    ASSERT_TRUE(ended.wait(5000));
    state.setGitHub(nullptr);
}
