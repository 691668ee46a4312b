/*
 * Checks how a project's status, its parsed file, its Git snapshot and its last commit date add up
 * to an attention score with a list of reasons. One table feeds Attention::evaluate, with a fixed
 * now so that ages in days are exact. Rows that isolate one rule come alongside rows that combine
 * them, so the weight of each rule can be worked out from the differences.
 */
#include "QuorvelShared/Analysis/Attention.h"

#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());

QuorvelFile fileWith(const QString &text)
{
    return QuorvelFile::parse(text, now);
}

// The changed files are default-built entries: their number is what matters here, not their
// content.
GitSnapshot snapshot(int changed, int ahead, int behind)
{
    GitSnapshot git;
    for (int i = 0; i < changed; ++i)
        git.changedFiles.append(GitChangedFile{});
    git.ahead = ahead;
    git.behind = behind;
    return git;
}

} // namespace

TEST(Attention, RulesWeightsAndReasons)
{
    // The blocker named in the reason is the first open one: the checked "Done one" is passed
    // over, and "Plain blocker" adds no second reason.
    const QuorvelFile everything = fileWith("---\npriority: high\n---\n## Blocked\n- [x] Done one\n"
                                            "- [ ] Waiting on the API\n- Plain blocker\n");
    const QuorvelFile low = fileWith("---\npriority: low\n---\n");
    const QuorvelFile high = fileWith("---\npriority: high\n---\n");
    const QuorvelFile allDone = fileWith("## Blocked\n- [x] Done\n");
    const GitSnapshot busy = snapshot(5, 3, 2);
    const GitSnapshot oneChange = snapshot(1, 0, 0);
    const GitSnapshot aheadAndBehind = snapshot(0, 1, 2);
    const GitSnapshot clean = snapshot(0, 0, 0);
    // Exactly 14 whole days, the youngest age in the table that gives a reason. The row an hour
    // short of it counts as 13 days and scores 0.
    const QDateTime old = now.addSecs(-14 * 86'400);

    struct Case {
        const char *name;
        ProjectStatus status;
        const QuorvelFile *file;
        const GitSnapshot *git;
        std::optional<QDateTime> lastCommit;
        // Can go below zero: low priority takes away 10 and there is no floor at 0.
        qint64 score;
        QStringList reasons;
    };
    // The "everything" row adds up as 40 for the blocker, 20 for high priority, 15 for age, 10 for
    // uncommitted files and 15 for being ahead and behind: 100. The weights don't grow with the
    // amounts: 5 changed files weigh the same 10 as one, and 400 days the same 15 as 14. Paused
    // keeps the blocker and the priority, 40 + 20 = 60, and drops the rest, while shipped scores
    // 0.
    const Case cases[] = {
        {"nothing", ProjectStatus::active, nullptr, nullptr, std::nullopt, 0, {}},
        {"low only", ProjectStatus::idea, &low, nullptr, std::nullopt, -10, {}},
        {"low and a change", ProjectStatus::active, &low, &oneChange, std::nullopt, 0, {"1 uncommitted file"}},
        {"ahead and behind", ProjectStatus::planning, nullptr, &aheadAndBehind, std::nullopt, 15,
         {"1 commit not pushed", "2 commits to pull"}},
        {"paused with high priority", ProjectStatus::paused, &high, &busy, std::nullopt, 20, {"High priority"}},
        {"blockers all done", ProjectStatus::active, &allDone, &clean, std::nullopt, 0, {}},
        {"paused ignores Git and age", ProjectStatus::paused, &everything, &busy, old, 60,
         {"Blocked: Waiting on the API", "High priority"}},
        {"everything", ProjectStatus::active, &everything, &busy, old, 100,
         {"Blocked: Waiting on the API", "High priority", "No commits in 14 days", "5 uncommitted files",
          "3 commits not pushed", "2 commits to pull"}},
        {"planning, old commit, no snapshot", ProjectStatus::planning, nullptr, nullptr,
         now.addSecs(-400 * 86'400), 15, {"No commits in 400 days"}},
        {"13 days 23 hours", ProjectStatus::active, nullptr, nullptr, now.addSecs(-14 * 86'400 + 3600), 0, {}},
        {"commit in the future", ProjectStatus::active, nullptr, nullptr, now.addSecs(30 * 86'400), 0, {}},
        {"shipped with everything", ProjectStatus::shipped, nullptr, &busy, old, 0, {}},
    };
    for (const Case &c : cases) {
        // A null file, a null snapshot or an absent date means that there is nothing to judge, so
        // the rules that need it stay silent.
        const Attention attention = Attention::evaluate(c.status, c.file, c.git, c.lastCommit, now);
        EXPECT_EQ(attention.score, c.score) << c.name;
        EXPECT_EQ(attention.reasons, c.reasons) << c.name;
    }
}
