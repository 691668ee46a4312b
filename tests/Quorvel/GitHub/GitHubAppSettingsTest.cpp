#include "Quorvel/GitHub/GitHubAppSettings.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(GitHubAppSettings, BuildValuesReachTheApplication)
{
    EXPECT_STREQ(gitHubAppSettings::keyringService, QUORVEL_APP_ID ".github");
    EXPECT_STREQ(gitHubAppSettings::keyringAccount, "github-user");
    // A build without a client id offers no sign-in; one with an id signs in as "quorvel".
    const auto configuration = gitHubAppSettings::configuration();
    EXPECT_EQ(configuration.has_value(), gitHubAppSettings::clientID[0] != '\0');
    if (configuration) {
        EXPECT_EQ(configuration->slug, QStringLiteral("quorvel"));
    }
}
