/*
 * Checks the pure logic behind the GitHub activity view: merging the activities of several
 * repositories, working out each reviewer's state, wording a run's outcome and building the review
 * prompt. No network is used; small helpers build items and runs at minute offsets from one fixed
 * instant. Each part of an activity holds either loaded data or the permission it lacks, and much
 * of the merging is about which of the two wins. The helpers that unpack a part expect loaded
 * data.
 */
#include "QuorvelShared/GitHub/GitHubActivity.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Item = GitHubActivity::Item;
using Reviewer = GitHubActivity::Reviewer;
using WorkflowRun = GitHubActivity::WorkflowRun;
using Outcome = WorkflowRun::Outcome;
using State = Reviewer::State;

namespace {

const QDateTime base(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);

// Without minutes, updatedAt is left as a default Item has it, which stands for an item of unknown
// age.
Item item(qint64 number, std::optional<int> minutes)
{
    Item value;
    value.number = number;
    value.title = QStringLiteral("#%1").arg(number);
    if (minutes)
        value.updatedAt = base.addSecs(*minutes * 60);
    return value;
}

WorkflowRun run(qint64 id, Outcome::Kind kind, std::optional<int> minutes)
{
    WorkflowRun value;
    value.id = id;
    value.outcome = Outcome::of(kind);
    if (minutes)
        value.startedAt = base.addSecs(*minutes * 60);
    return value;
}

// The second list is always loaded and empty, so these tests vary just the pull requests, the
// latest run and the load time.
GitHubActivity activity(GitHubActivity::Part<QList<Item>> pulls, GitHubActivity::Part<std::optional<WorkflowRun>> latest,
                        int loadedMinutes = 0)
{
    return {pulls, QList<Item>(), latest, base.addSecs(loadedMinutes * 60)};
}

// std::get throws when the part holds a missing permission, so call this on loaded lists only.
QList<qint64> numbers(const GitHubActivity::Part<QList<Item>> &part)
{
    QList<qint64> result;
    for (const Item &value : std::get<QList<Item>>(part))
        result.append(value.number);
    return result;
}

std::optional<qint64> runId(const GitHubActivity::Part<std::optional<WorkflowRun>> &part)
{
    const auto &latest = std::get<std::optional<WorkflowRun>>(part);
    return latest ? std::optional<qint64>(latest->id) : std::nullopt;
}

const GitHubActivity::NeedsPermission actions{QStringLiteral("Actions")};
const GitHubActivity::NeedsPermission pullsPermission{QStringLiteral("Pull requests")};

} // namespace

TEST(GitHubActivity, CombinedMergesListsNewestFirst)
{
    EXPECT_FALSE(GitHubActivity::combined({}));

    // One activity comes back unchanged, its list not re-sorted.
    const GitHubActivity single = activity(QList<Item>{item(1, 1), item(2, 5)}, std::optional<WorkflowRun>());
    EXPECT_EQ(GitHubActivity::combined({single}), single);

    const auto merged = GitHubActivity::combined({activity(QList<Item>{item(1, 10), item(2, std::nullopt), item(3, 2)}, std::optional<WorkflowRun>(), 5),
                                                  activity(QList<Item>{item(4, std::nullopt), item(5, 20)}, std::optional<WorkflowRun>(), 3)});
    ASSERT_TRUE(merged);
    // Items 5, 1 and 3 were updated at minutes 20, 10 and 2. Items 2 and 4 have no time, so they
    // go last, in the order they came in.
    EXPECT_EQ(numbers(merged->pullRequests), (QList<qint64>{5, 1, 3, 2, 4}));
    // The inputs were loaded at minutes 5 and 3; the merged activity takes the earlier one, 180
    // seconds after base, so it never looks fresher than its oldest part.
    EXPECT_EQ(merged->loadedAt, base.addSecs(180));

    // A loaded empty list beats a missing permission; two missing give the first.
    EXPECT_EQ(GitHubActivity::combined({activity(QList<Item>(), std::optional<WorkflowRun>()), activity(pullsPermission, std::optional<WorkflowRun>())})->pullRequests,
              (GitHubActivity::Part<QList<Item>>(QList<Item>())));
    const GitHubActivity::NeedsPermission other{QStringLiteral("Other")};
    EXPECT_EQ(GitHubActivity::combined({activity(pullsPermission, std::optional<WorkflowRun>()), activity(other, std::optional<WorkflowRun>())})->pullRequests,
              (GitHubActivity::Part<QList<Item>>(pullsPermission)));
}

TEST(GitHubActivity, CombinedPicksTheLatestFailedRun)
{
    using K = Outcome::Kind;
    using Latest = GitHubActivity::Part<std::optional<WorkflowRun>>;
    // A failed run beats one that did not fail, even a later one: run 1 at minute 1 wins over a
    // success at minute 9, and a failed run without a start time still wins. Between two failures
    // the later start wins, and on a tie without failures the first stays. A missing permission
    // beats a loaded part with no run, unlike the lists above, but gives way to any actual run.
    const struct {
        Latest first;
        Latest second;
        std::optional<qint64> expected;
        bool needsPermission;
    } cases[] = {
        {std::optional<WorkflowRun>(), actions, std::nullopt, true},
        {std::optional<WorkflowRun>(), std::optional<WorkflowRun>(), std::nullopt, false},
        {run(1, K::failed, 1), run(2, K::succeeded, 9), 1, false},
        {run(1, K::failed, 1), run(2, K::failed, 9), 2, false},
        {run(1, K::succeeded, 9), run(2, K::failed, std::nullopt), 2, false},
        {run(1, K::succeeded, 5), run(2, K::running, 5), 1, false},
        {actions, run(2, K::cancelled, 5), 2, false},
    };
    for (const auto &c : cases) {
        const auto merged = GitHubActivity::combined({activity(QList<Item>(), c.first), activity(QList<Item>(), c.second)});
        // runId would throw on a missing permission, so this case compares the whole part.
        if (c.needsPermission) {
            EXPECT_EQ(merged->latestRun, Latest(actions));
        } else {
            EXPECT_EQ(runId(merged->latestRun), c.expected);
        }
    }
}

TEST(GitHubActivity, ReviewPrompt)
{
    const auto repository = GitHubRepository::make(QStringLiteral("acme"), QStringLiteral("tools"));
    // The whole text is compared, so any change of wording in the prompt has to be repeated here.
    // The number 7 appears in the address, both gh commands and the git ref.
    EXPECT_EQ(GitHubActivity::reviewPrompt(item(7, std::nullopt), *repository),
              QStringLiteral("Review pull request #7 of acme/tools (https://github.com/acme/tools/pull/7). "
                             "Read it with gh pr view 7 and gh pr diff 7, or with git fetch origin pull/7/head if gh is not set up. "
                             "Look for bugs, security problems, and missing tests, and say how sure you are of each. "
                             "Keep it short and list the most important problems first. "
                             "Do not change files, check out branches, or post anything on GitHub unless I ask."));
}

TEST(GitHubActivity, ReviewerPrecedence)
{
    using Reviews = QList<QPair<QString, QString>>;
    // Two logins of 40 characters that differ only in the last. Cut to 39 they become the same
    // name, so their reviews merge into one reviewer.
    const QString login40 = QString(39, u'a') + u'b';
    const QString other40 = QString(39, u'a') + u'c';
    // A later comment leaves an approval standing, but a dismissal lowers it to commented. A new
    // request puts bob back to waiting despite his earlier review. PENDING, lower-case approved
    // and empty logins add nobody, and an author who is requested is still listed as waiting.
    const struct {
        QString author;
        Reviews reviews;
        QStringList requested;
        QList<Reviewer> expected;
    } cases[] = {
        {"me", {{"ann", "APPROVED"}, {"ann", "COMMENTED"}}, {}, {{"ann", false, State::approved}}},
        {"me", {{"ann", "APPROVED"}, {"ann", "DISMISSED"}}, {}, {{"ann", false, State::commented}}},
        {"me", {{"ann", "COMMENTED"}, {"ann", "CHANGES_REQUESTED"}}, {}, {{"ann", false, State::changesRequested}}},
        {"me", {{"bob", "CHANGES_REQUESTED"}, {"ann", "COMMENTED"}}, {"bob"},
         {{"bob", false, State::waiting}, {"ann", false, State::commented}}},
        {"Me", {{"me", "APPROVED"}, {"ann", "PENDING"}, {"", "APPROVED"}, {"ann", "approved"}}, {"me"}, {{"me", false, State::waiting}}},
        {"me", {{login40, "APPROVED"}, {other40, "COMMENTED"}}, {}, {{QString(39, u'a'), false, State::approved}}},
        {"", {{"ann", "APPROVED"}}, {""}, {{"ann", false, State::approved}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GitHubActivity::reviewers(c.author, c.reviews, c.requested, {}), c.expected) << c.author.toStdString();

    // People first, then teams; at most 20; empty team names left out.
    QStringList people;
    QStringList teams{QString()};
    for (int i = 0; i < 15; ++i)
        people.append(QStringLiteral("person%1").arg(i));
    for (int i = 0; i < 10; ++i)
        teams.append(QStringLiteral("team%1").arg(i));
    const auto result = GitHubActivity::reviewers(QStringLiteral("me"), {}, people, teams);
    ASSERT_EQ(result.size(), 20);
    EXPECT_EQ(result[14], (Reviewer{"person14", false, State::waiting}));
    // The 15 people fill places 0 to 14, which leaves five of the 20 for teams: team0 at 15 up to
    // team4 at 19. The empty name at the front of the list takes no place.
    EXPECT_EQ(result[15], (Reviewer{"team0", true, State::waiting}));
    EXPECT_EQ(result[19].name, QStringLiteral("team4"));
}

TEST(GitHubActivity, OutcomeWords)
{
    const struct {
        Outcome outcome;
        const char *word;
    } cases[] = {
        {Outcome::of(Outcome::Kind::running), "Running"},
        {Outcome::of(Outcome::Kind::succeeded), "Passed"},
        {Outcome::of(Outcome::Kind::failed), "Failed"},
        {Outcome::of(Outcome::Kind::cancelled), "Cancelled"},
        // GitHub's own words: blanks part the words, nothing else does.
        {Outcome::other(u"action_required"_qs), "Action_required"},
        {Outcome::other(u"TIMED_OUT"_qs), "Timed_out"},
        {Outcome::other(u"in progress"_qs), "In Progress"},
        {Outcome::other(u"  two  blanks "_qs), "  Two  Blanks "},
        {Outcome::other(u"stale-ish"_qs), "Stale-ish"},
        {Outcome::other(u""_qs), ""},
        // Unicode's mappings, whatever the locale: no Turkish dotted capital I.
        {Outcome::other(u"idle ındex"_qs), "Idle Index"},
        {Outcome::other(u"ǆungla ÉTÉ"_qs), "ǅungla Été"},
        {Outcome::other(u"straße"_qs), "Straße"},
    };
    const QLocale saved;
    // Under Turkish rules a small i gets a dotted capital, so this default would expose casing
    // that follows the locale.
    QLocale::setDefault(QLocale(u"tr_TR"_qs));
    for (const auto &c : cases)
        EXPECT_EQ(c.outcome.word(), QString::fromUtf8(c.word)) << c.outcome.text.toStdString();
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one. The checks above are EXPECTs, which do not return early and skip this.
    QLocale::setDefault(saved);
}
