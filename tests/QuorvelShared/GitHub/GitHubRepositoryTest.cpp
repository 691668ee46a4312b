/*
 * Checks which owner and name pairs GitHubRepository accepts and how it reads them from git
 * remotes, typed text and stored JSON. Each way in ends in the same kind of validated value, and a
 * refusal gives no repository. Tables pair an input with the expected owner/name, or a hyphen for
 * none. The tables for remotes and for typed text differ on purpose, since some addresses are
 * accepted by one reader and refused by the other.
 */
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// "owner/name" of the result, or "-" for none.
QString text(const std::optional<GitHubRepository> &repository)
{
    return repository ? repository->fullName() : QStringLiteral("-");
}

struct Case {
    const char *input;
    const char *expected;
};

} // namespace

TEST(GitHubRepository, ValidatesOwnerAndName)
{
    // The longest owner and name accepted; one character more of either is refused below.
    const QString owner39(39, u'a');
    const QString name100(100, u'n');
    // A null expectation means the pair must be accepted and its owner kept. One lower-case .git
    // is removed before the checks: .git alone leaves an empty name, and 100 characters plus .git
    // still fit. Repo.GIT keeps its ending, as the match is case-sensitive.
    const struct {
        QString owner;
        QString name;
        const char *expected;
    } cases[] = {
        {"acme", "repo.git", "acme/repo"},
        {"acme", ".git", "-"},
        // "x.git" would read back as "x" from its stored form.
        {"acme", "x.git.git", "-"},
        {"acme", "Repo.GIT", "acme/Repo.GIT"},
        {owner39, "r", nullptr},
        {owner39 + u'a', "r", "-"},
        {"acme", name100, nullptr},
        {"acme", name100 + u'n', "-"},
        {"acme", name100 + QStringLiteral(".git"), nullptr},
        {"", "r", "-"},
        {"acme", "", "-"},
        {"-abc", "r", "-"},
        {"abc-", "r", "abc-/r"},
        {"a--b", "r", "a--b/r"},
        {"acme", ".", "-"},
        {"acme", "..", "-"},
        {"acme", "...", "acme/..."},
        {"acme", ".hidden", "acme/.hidden"},
        {"ac me", "r", "-"},
        {"acme", "r r", "-"},
        {"ac%20me", "r", "-"},
        {"acme", "a/b", "-"},
        {QStringLiteral("acmé"), "r", "-"},
        {"acme", QStringLiteral("ré"), "-"},
        {"ac_me", "r", "-"},
        {"ac.me", "r", "-"},
        {"acme", "r_1.x", "acme/r_1.x"},
    };
    for (const auto &c : cases) {
        const auto result = GitHubRepository::make(c.owner, c.name);
        if (c.expected) {
            EXPECT_EQ(text(result), QString::fromUtf8(c.expected)) << qPrintable(c.owner) << " " << qPrintable(c.name);
        } else {
            // This has to be an ASSERT, as the next line dereferences the result.
            ASSERT_TRUE(result) << qPrintable(c.owner) << " " << qPrintable(c.name);
            EXPECT_EQ(result->owner(), c.owner);
        }
    }
}

TEST(GitHubRepository, EqualityAndHashKeepLetterCase)
{
    const auto upper = GitHubRepository::make("Acme", "tools");
    const auto lower = GitHubRepository::make("acme", "tools");
    ASSERT_TRUE(upper && lower);
    // Letter case is part of the value, so code that looks up repositories must use the same
    // spelling throughout.
    EXPECT_NE(*upper, *lower);
    EXPECT_NE(qHash(*upper), qHash(*lower));
    // The .git ending is gone before the value is stored, so both spellings compare equal.
    EXPECT_EQ(*lower, *GitHubRepository::make("acme", "tools.git"));
    EXPECT_EQ(qHash(*lower), qHash(*GitHubRepository::make("acme", "tools")));
    EXPECT_EQ(lower->fullName(), "acme/tools");
    EXPECT_EQ(lower->webURL(), QUrl("https://github.com/acme/tools"));
    EXPECT_EQ(lower->webURL().toString(), "https://github.com/acme/tools");
}

TEST(GitHubRepository, ReadsRemoteAddresses)
{
    const Case cases[] = {
        {"git@github.com:owner/repo.git", "owner/repo"},
        {"github.com:owner/repo", "owner/repo"},
        {"git@github.com:owner/repo/", "owner/repo"},
        {"git@github.com-work:owner/repo.git", "owner/repo"},
        {"git@github.com_alt:owner/repo", "owner/repo"},
        {"a@b@github.com:owner/repo", "owner/repo"},
        {"https://github.com/owner/repo.git", "owner/repo"},
        {"https://user@github.com/owner/repo/", "owner/repo"},
        {"HTTPS://GitHub.COM/owner/repo", "owner/repo"},
        {"http://www.github.com/owner/repo", "owner/repo"},
        {"ssh://git@github.com:22/owner/repo.git", "owner/repo"},
        {"ssh://git@github.com-work/owner/repo.git", "owner/repo"},
        {"git://github.com/owner/repo", "owner/repo"},
        {"https://github.com//owner//repo", "owner/repo"},
        {"https://github.com/owner/repo?tab=x#y", "owner/repo"},
        {"  \tgit@github.com:owner/repo.git\n", "owner/repo"},
        {"https://github.com/owner", "-"},
        {"https://github.com/owner/repo/pulls", "-"},
        {"owner/repo", "-"},
        {"ftp://github.com/owner/repo", "-"},
        {"file:///github.com/owner/repo", "-"},
        {"https:owner/repo", "-"},
        {"https:///owner/repo", "-"},
        {"https://gitlab.com/owner/repo", "-"},
        {"https://api.github.com/owner/repo", "-"},
        {"https://notgithub.com/owner/repo", "-"},
        {"https://github.com.evil.org/owner/repo", "-"},
        {"git@gitlab.com:owner/repo.git", "-"},
        {"@:owner/repo", "-"},
        {":owner/repo", "-"},
        {"https://github.com/own%20er/repo", "-"},
        {"git@github.com:-owner/repo", "-"},
        {"", "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(GitHubRepository::fromRemoteURL(QString::fromUtf8(c.input))), c.expected) << c.input;
}

TEST(GitHubRepository, ReadsWhatUsersType)
{
    const Case cases[] = {
        {"  owner/repo \n", "owner/repo"},
        {"owner/repo/", "-"},
        {"/owner/repo", "-"},
        {"https://github.com/owner/repo/pull/12", "owner/repo"},
        {"https://github.com/owner/repo/tree/main/src", "owner/repo"},
        {"https://www.github.com/owner/repo/pull/12", "-"},
        {"http://github.com/owner/repo/pull/12", "-"},
        {"https://www.github.com/owner/repo", "owner/repo"},
        {"http://github.com/owner/repo", "owner/repo"},
        {"github.com/owner/repo", "-"},
        {"https://github.com/owner", "-"},
        {"https://github.com/-x/repo/pull/1", "-"},
        {"git@github.com:owner/repo.git", "owner/repo"},
        {"owner/repo.git", "owner/repo"},
        {"owner", "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(GitHubRepository::fromUserInput(QString::fromUtf8(c.input))), c.expected) << c.input;
}

TEST(GitHubRepository, StoredFormIsValidatedOnReading)
{
    const auto read = [](const char *json) {
        auto object = parseJsonObject(QByteArray(json));
        EXPECT_TRUE(object) << json;
        // A literal that does not parse has already failed the check above; the empty object lets
        // the lambda go on without reading a missing value.
        return GitHubRepository::fromJson(object.value_or(QJsonObject()));
    };
    const auto withGit = read(R"({"owner": "acme", "name": "tools.git", "extra": 1})");
    ASSERT_TRUE(withGit);
    EXPECT_EQ(withGit->name(), "tools");
    // Unknown keys are ignored on reading and not written back, and the name is saved without its
    // .git ending.
    EXPECT_EQ(withGit->toJson(), (QJsonObject{{"owner", "acme"}, {"name", "tools"}}));

    const auto rejected = read(R"({"owner": "-acme", "name": "tools"})");
    ASSERT_FALSE(rejected);
    // Both values are strings, so the pair fails validation instead of the type check. The error
    // is placed under name even though the owner's leading hyphen is what breaks the rule.
    EXPECT_TRUE(rejected.error().endsWith("Not a valid GitHub repository: -acme/tools")) << qPrintable(rejected.error());
    EXPECT_TRUE(rejected.error().startsWith("name")) << qPrintable(rejected.error());

    // A missing key, a number and a null are each refused instead of being read as an empty
    // string.
    EXPECT_FALSE(read(R"({"owner": "acme"})"));
    EXPECT_FALSE(read(R"({"owner": "acme", "name": 5})"));
    EXPECT_FALSE(read(R"({"owner": null, "name": "x"})"));
}
