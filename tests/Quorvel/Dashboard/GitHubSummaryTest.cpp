/*
 * Checks the text, symbol and tone that GitHubSummary derives from a GitHubActivity, first through
 * its static functions and then through a widget on screen. Two table tests feed runLine and count
 * one part of an activity at a time and compare whole Line values. The last test fills an activity
 * with a failed run, three pull requests and a refused permission, and compares the widget's
 * labels with the result of lines.
 */
#include "Quorvel/Dashboard/GitHubSummary.h"

#include "support/QStringPrinter.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace quorvel;
using Line = GitHubSummary::Line;
using Tone = GitHubSummary::Tone;
using Outcome = GitHubActivity::WorkflowRun::Outcome;

namespace {

// The run goes into an optional and that into a Part, because a part can hold a run, no run or a
// missing permission. Apart from the outcome, the run keeps its default values.
GitHubActivity::Part<std::optional<GitHubActivity::WorkflowRun>> gitHubSummaryRun(Outcome outcome)
{
    GitHubActivity::WorkflowRun run;
    run.outcome = std::move(outcome);
    return std::optional(run);
}

QList<GitHubActivity::Item> gitHubSummaryItems(int count)
{
    return QList<GitHubActivity::Item>(count);
}

TEST(GitHubSummary, RunLines)
{
    // Success and failure have their own symbol and colour; running, cancelled and free-text
    // outcomes share the clock in the secondary tone. Free text is capitalised word by word with
    // the other letters lowered, and an underscore starts no new word: "action_required" becomes
    // "Action_required".
    const struct {
        GitHubActivity::Part<std::optional<GitHubActivity::WorkflowRun>> run;
        Line line;
    } cases[] = {
        {GitHubActivity::NeedsPermission {u"Actions"_qs}, {u"CI: needs permission"_qs, u"lock"_qs, Tone::secondary}},
        {std::optional<GitHubActivity::WorkflowRun>(), {u"No CI runs"_qs, u"minus.circle"_qs, Tone::secondary}},
        {gitHubSummaryRun(Outcome::of(Outcome::Kind::running)), {u"CI: Running"_qs, u"clock"_qs, Tone::secondary}},
        {gitHubSummaryRun(Outcome::of(Outcome::Kind::succeeded)),
            {u"CI: Passed"_qs, u"checkmark.circle.fill"_qs, Tone::green}},
        {gitHubSummaryRun(Outcome::of(Outcome::Kind::failed)), {u"CI: Failed"_qs, u"xmark.circle.fill"_qs, Tone::red}},
        {gitHubSummaryRun(Outcome::of(Outcome::Kind::cancelled)), {u"CI: Cancelled"_qs, u"clock"_qs, Tone::secondary}},
        {gitHubSummaryRun(Outcome::other(u"action_required"_qs)),
            {u"CI: Action_required"_qs, u"clock"_qs, Tone::secondary}},
        {gitHubSummaryRun(Outcome::other(u"WAITING for review"_qs)),
            {u"CI: Waiting For Review"_qs, u"clock"_qs, Tone::secondary}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GitHubSummary::runLine(c.run), c.line) << c.line.text.toStdString();
}

TEST(GitHubSummary, CountLines)
{
    // After a number the label is used as it is, but the permission line capitalises its words:
    // "open issues" becomes "Open Issues: needs permission".
    const QString pulls = u"open pull requests"_qs;
    const QString issues = u"open issues"_qs;
    const struct {
        GitHubActivity::Part<QList<GitHubActivity::Item>> part;
        QString label;
        Line line;
    } cases[] = {
        {gitHubSummaryItems(0), pulls, {u"0 open pull requests"_qs, u"arrow.triangle.pull"_qs, Tone::plain}},
        // The text does not change for one.
        {gitHubSummaryItems(1), issues, {u"1 open issues"_qs, u"arrow.triangle.pull"_qs, Tone::plain}},
        {gitHubSummaryItems(29), pulls, {u"29 open pull requests"_qs, u"arrow.triangle.pull"_qs, Tone::plain}},
        // GitHub hands over one page of 30.
        {gitHubSummaryItems(30), pulls, {u"30+ open pull requests"_qs, u"arrow.triangle.pull"_qs, Tone::plain}},
        {gitHubSummaryItems(45), issues, {u"45+ open issues"_qs, u"arrow.triangle.pull"_qs, Tone::plain}},
        {GitHubActivity::NeedsPermission {u"Pull requests"_qs}, pulls,
            {u"Open Pull Requests: needs permission"_qs, u"lock"_qs, Tone::secondary}},
        {GitHubActivity::NeedsPermission {u"Issues"_qs}, issues,
            {u"Open Issues: needs permission"_qs, u"lock"_qs, Tone::secondary}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GitHubSummary::count(c.part, c.label, u"arrow.triangle.pull"_qs), c.line)
            << c.line.text.toStdString();
}

TEST(GitHubSummary, ShowsItsThreeLinesAndKeepsTheOthersWhenOneNeedsPermission)
{
    GitHubActivity activity;
    activity.pullRequests = gitHubSummaryItems(3);
    activity.issues = GitHubActivity::NeedsPermission {u"Issues"_qs};
    activity.latestRun = gitHubSummaryRun(Outcome::of(Outcome::Kind::failed));
    GitHubSummary summary(activity);
    summary.show();
    QStringList texts;
    // The comparison below relies on finding the labels in the order run, pull requests, issues.
    // Labels without text are left out.
    for (const QLabel *label : summary.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    EXPECT_EQ(texts, (QStringList {u"CI: Failed"_qs, u"3 open pull requests"_qs, u"Open Issues: needs permission"_qs}));
    EXPECT_EQ(GitHubSummary::lines(activity).at(2).symbol, "lock");
    // lines is static and reads the activity it is given, so this tests a fresh result and not the
    // widget above. An empty list is a plain zero, unlike a part without permission.
    activity.issues = gitHubSummaryItems(0);
    EXPECT_EQ(GitHubSummary::lines(activity).at(2),
        (Line {u"0 open issues"_qs, u"smallcircle.filled.circle"_qs, Tone::plain}));
}

} // namespace
