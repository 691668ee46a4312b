/*
 * Checks how the text of git remote -v becomes a list of names and addresses, and which of those
 * remotes a snapshot offers as its GitHub repository. Output from a real temporary repository
 * covers the usual form, and hand-written bytes cover lines git would hardly print. The suggestion
 * tests fill a snapshot's remotes directly, so they need no repository.
 */
#include "QuorvelShared/Git/GitRemote.h"
#include "QuorvelShared/Git/GitSnapshot.h"

#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempGitRepository;

TEST(GitRemoteTest, ReadsFetchLinesOfRealOutput)
{
    TempGitRepository repository;
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("upstream"),
                    QStringLiteral("https://github.com/someone/tool.git")});
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                    QStringLiteral("git@github.com:me/tool.git")});
    // Gives origin different fetch and push addresses, so reading the push line by mistake would
    // show up in the result.
    repository.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"),
                    QStringLiteral("origin"), QStringLiteral("/elsewhere/push only")});
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("local"),
                    QStringLiteral("/srv/git/a folder\twith tab")});

    // Git lists remotes sorted by name, so the expected order differs from the order in which they
    // were added.
    const QList<GitRemote> remotes = GitRemote::parse(repository.git({QStringLiteral("remote"), QStringLiteral("-v")}));
    EXPECT_EQ(remotes, (QList<GitRemote>{{QStringLiteral("local"), QStringLiteral("/srv/git/a folder\twith tab")},
                                         {QStringLiteral("origin"), QStringLiteral("git@github.com:me/tool.git")},
                                         {QStringLiteral("upstream"),
                                          QStringLiteral("https://github.com/someone/tool.git")}}));
}

TEST(GitRemoteTest, SkipsMalformedLines)
{
    // Two of the six lines survive. A leading tab is skipped, giving lead and addr; after the name
    // a, one tab separates and the second stays in the address. The last line also has no newline.
    const QByteArray output("nameonly (fetch)\n\norigin\thttps://x (push)\n\tlead\taddr (fetch)\nname\t (fetch)\n"
                            "a\t\tb c (fetch)");
    const QList<GitRemote> remotes = GitRemote::parse(output);
    ASSERT_EQ(remotes.size(), 2);
    EXPECT_EQ(remotes[0].name, QStringLiteral("lead"));
    EXPECT_EQ(remotes[0].url, QStringLiteral("addr"));
    EXPECT_EQ(remotes[1].name, QStringLiteral("a"));
    EXPECT_EQ(remotes[1].url, QStringLiteral("\tb c"));
}

TEST(GitRemoteTest, SuggestsOriginOnGitHubFirst)
{
    const GitRemote upstream{QStringLiteral("upstream"), QStringLiteral("https://github.com/someone/tool.git")};
    const GitRemote origin{QStringLiteral("origin"), QStringLiteral("git@github.com:me/tool.git")};
    const GitRemote elsewhere{QStringLiteral("origin"), QStringLiteral("https://gitlab.com/me/tool.git")};

    GitSnapshot snapshot;
    EXPECT_EQ(snapshot.suggestedGitHubRepository(), std::nullopt);
    snapshot.remotes = {upstream, origin};
    EXPECT_EQ(snapshot.suggestedGitHubRepository(), GitHubRepository::make(QStringLiteral("me"), QStringLiteral("tool")));
    // An origin on another host is passed over, so upstream is suggested although it comes second
    // in preference.
    snapshot.remotes = {elsewhere, upstream};
    EXPECT_EQ(snapshot.suggestedGitHubRepository(),
              GitHubRepository::make(QStringLiteral("someone"), QStringLiteral("tool")));
    snapshot.remotes = {elsewhere};
    EXPECT_EQ(snapshot.suggestedGitHubRepository(), std::nullopt);
}
