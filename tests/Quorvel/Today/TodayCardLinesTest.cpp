// The Today card's lines as tables: which lines show for a project, its pulse, its scan, its
// folder and the page layout, with their texts, symbols and colours, in en_US and UTC.
#include "Quorvel/Today/TodayCardLines.h"

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Pages/PageLayout.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;

namespace {

// One fixed instant for all tests here, so relative texts stay the same: a reminder on 3 May is
// "yesterday", one on 6 May at 12:00 is "in 2 days".
const QDateTime cardLinesNow(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);

// Blocked first, one open Now and Next task, two done, a past reminder and one for Claude.
const char *const cardLinesFile = "---\n"
                                  "version: 1.2\n"
                                  "next-version: 1.3\n"
                                  "---\n"
                                  "## Blocked\n- [ ] Waiting on the API\n"
                                  "## Now\n- [ ] Write the parser\n"
                                  "## Next\n- [ ] Ship it\n"
                                  "## Done\n- [x] Set up\n- [x] Sketch\n"
                                  "## Reminders\n"
                                  "- 2026-05-06 09:00 Claude: Review the plan\n"
                                  "- 2026-05-03 09:00 Call the bank\n";

// No branch stands for a detached head. The changed files are empty entries, as the texts under
// test depend only on how many there are.
GitSnapshot cardLinesSnapshot(std::optional<QString> branch, int changed)
{
    GitSnapshot snapshot;
    snapshot.branch = std::move(branch);
    for (int index = 0; index < changed; ++index)
        snapshot.changedFiles.append(GitChangedFile {});
    return snapshot;
}

// Without a text the file stays unset, which means a scan that found no project file. That differs
// from having no insights at all, which means no scan yet, and the card treats the two
// differently. An empty text would still be parsed.
ProjectInsights cardLinesScan(std::optional<QString> fileText)
{
    ProjectInsights insights;
    if (fileText)
        insights.file = QuorvelFile::parse(*fileText, cardLinesNow);
    return insights;
}

// One card's inputs: a project named Orbit with a summary, nothing loaded or scanned yet,
// its folder usable, every detail shown, Claude chosen.
struct CardLinesInputs {
    TodayEntry entry;
    // While unset, the pulse and the insights reach the card as null pointers and not as empty
    // objects.
    std::optional<TodayPulse> pulse;
    std::optional<ProjectInsights> insights;
    FolderAvailability availability = FolderAvailability::available();
    PageLayout layout;
    CodingAgent agent = CodingAgent::claude;

    CardLinesInputs()
    {
        entry.project.id = QUuid::createUuid();
        entry.project.name = QStringLiteral("Orbit");
        entry.project.summary = QStringLiteral("A summary");
        entry.project.folderPath = QStringLiteral("/work/orbit");
    }

    // Creates the pulse on the first call and returns the same one afterwards, so a test can fill
    // one field after another without losing the earlier ones.
    TodayPulse &pulseToFill() { return pulse ? *pulse : pulse.emplace(); }

    // Computed anew on each call, so a test can change an input and ask again. Clock, zone and
    // locale are passed in, which keeps the machine's own settings out of these arguments.
    TodayCardLines::Content content() const
    {
        return TodayCardLines::content(entry, pulse ? &*pulse : nullptr, insights ? &*insights : nullptr, availability,
            layout, agent, cardLinesNow, QTimeZone::utc(), "en_US");
    }

    // Each line as "kind: text | symbol colour | text colour".
    QStringList lines() const
    {
        // Indexed by the number of the line's kind, so the names must keep the order of that enum.
        // A kind added in the middle would shift the names after it, and one added at the end
        // would read past the array.
        static const char *const kinds[] = {"description", "attention", "nextStep", "reminder", "folderNotFound", "git",
            "progress", "version", "claude", "missingFile"};
        // Indexed by colour number in the same way, for symbols and for text.
        static const char *const colors[] = {"primary", "secondary", "tertiary", "orange", "accent"};
        QStringList shown;
        // The loop refers to a member of the temporary content, which keeps the whole temporary
        // alive until the loop ends.
        for (const TodayCardLines::Line &line : content().lines) {
            QString text
                = QString::fromLatin1(kinds[int(line.kind)]) + QStringLiteral(": ") + line.text + QStringLiteral(" | ");
            // A line without a symbol leaves out the symbol's colour too, so the description reads
            // "description: A summary | secondary".
            if (!line.symbol.isEmpty())
                text += line.symbol + u' ' + QString::fromLatin1(colors[int(line.symbolColor)]) + QStringLiteral(" | ");
            shown.append(text + QString::fromLatin1(colors[int(line.textColor)]));
        }
        return shown;
    }
};

void cardLinesHideEveryDetail(PageLayout &layout)
{
    // Goes through the full list of details, so one added to that list is hidden here as well.
    for (TodayDetail detail : allTodayDetails())
        layout.hiddenTodayDetails.insert(detail);
}

TEST(TodayCardLines, GitSummaryNamesTheBranchAndCountsChangedFiles)
{
    // A missing branch reads "detached", zero files read "no changes", and exactly one file takes
    // the singular.
    EXPECT_EQ(TodayCardLines::gitSummary(cardLinesSnapshot(std::nullopt, 0)), u"detached · no changes");
    EXPECT_EQ(TodayCardLines::gitSummary(cardLinesSnapshot(QStringLiteral("main"), 1)), u"main · 1 changed file");
    EXPECT_EQ(TodayCardLines::gitSummary(cardLinesSnapshot(QStringLiteral("main"), 3)), u"main · 3 changed files");
    EXPECT_EQ(TodayCardLines::gitSummary(cardLinesSnapshot(std::nullopt, 2)), u"detached · 2 changed files");
}

TEST(TodayCardLines, ProgressAndNextStepFromTheScannedFile)
{
    // The reminder times in the file name no zone, and the parser is given none, so the process
    // runs in UTC here to agree with the zone passed to nextStep().
    const test::TimeZoneGuard zone("UTC");
    const ProjectInsights scanned = cardLinesScan(QString::fromUtf8(cardLinesFile));
    // Five checkboxes count: one each under Blocked, Now and Next, and two under Done, which are
    // the ticked ones. The two reminders have no checkbox and don't count.
    EXPECT_EQ(TodayCardLines::progress(&scanned), u"2 of 5 done");
    // Without a scan, without a file or without a checkbox there is no progress at all, rather
    // than "0 of 0 done".
    EXPECT_EQ(TodayCardLines::progress(nullptr), std::nullopt);
    const ProjectInsights withoutFile = cardLinesScan(std::nullopt);
    EXPECT_EQ(TodayCardLines::progress(&withoutFile), std::nullopt);
    const ProjectInsights withoutCheckboxes = cardLinesScan(QStringLiteral("# Orbit\n\nJust notes.\n"));
    EXPECT_EQ(TodayCardLines::progress(&withoutCheckboxes), std::nullopt);

    // The first suggestion is Blocked; the one after it shows. Only Blocked tasks: none.
    const std::optional<NextStep> step
        = TodayCardLines::nextStep(nullptr, &scanned, cardLinesNow, QTimeZone::utc(), "en_US");
    // Stops the test here if there is no step, because the next lines dereference it.
    ASSERT_TRUE(step);
    EXPECT_EQ(step->kind.value, NextStep::Kind::Case::ongoing);
    EXPECT_EQ(step->title, u"Write the parser");
    // Two Blocked tasks show that the second isn't offered in place of the first.
    const ProjectInsights onlyBlocked = cardLinesScan(QStringLiteral("## Blocked\n- [ ] One\n- [ ] Two\n"));
    EXPECT_EQ(TodayCardLines::nextStep(nullptr, &onlyBlocked, cardLinesNow, QTimeZone::utc(), "en_US"), std::nullopt);
    EXPECT_EQ(TodayCardLines::nextStep(nullptr, nullptr, cardLinesNow, QTimeZone::utc(), "en_US"), std::nullopt);

    // The pulse's snapshot counts only for a repository.
    TodayPulse pulse;
    // There are no insights here, so the suggestion can come only from the two changed files in
    // the snapshot.
    pulse.git = GitInspection::repository(cardLinesSnapshot(QStringLiteral("main"), 2));
    EXPECT_EQ(TodayCardLines::nextStep(&pulse, nullptr, cardLinesNow, QTimeZone::utc(), "en_US")->title,
        u"Commit 2 changed files");
    pulse.git = GitInspection::notARepository();
    EXPECT_EQ(TodayCardLines::nextStep(&pulse, nullptr, cardLinesNow, QTimeZone::utc(), "en_US"), std::nullopt);
}

TEST(TodayCardLines, LinesByWhatIsKnown)
{
    const test::TimeZoneGuard zone("UTC");
    struct Case {
        const char *name;
        // Changes a fresh set of inputs, so a case states only what differs from the defaults.
        std::function<void(CardLinesInputs &)> arrange;
        QStringList lines;
    };
    // The expected lines are compared in order, so the tables also fix the order of lines on the
    // card. Many cases clear the summary first, which keeps the description out and leaves just
    // the lines they are about.
    const Case cases[] = {
        {"nothing loaded or scanned: the summary alone", [](CardLinesInputs &) {},
            {"description: A summary | secondary"}},
        {"no summary and no scan: no description", [](CardLinesInputs &in) { in.entry.project.summary.clear(); }, {}},
        {"the scanned description wins; a scan without a file says so",
            [](CardLinesInputs &in) {
                // The scan exists but has no file, which is what brings up the missing-file line.
                // With no scan, as in the first case, that line stays away.
                in.insights = cardLinesScan(std::nullopt);
                in.insights->description = QStringLiteral("From the README");
            },
            {"description: From the README | secondary",
                "missingFile: No QUORVEL.md yet | doc.badge.plus tertiary | tertiary"}},
        {"three reasons show the first two",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                // The third reason is there to be dropped: only the first two become lines.
                in.entry.attention.reasons = QStringList {"An open blocker", "High priority", "2 uncommitted files"};
            },
            {"attention: An open blocker | exclamationmark.circle.fill orange | primary",
                "attention: High priority | exclamationmark.circle.fill orange | primary"}},
        {"the whole file: next step past Blocked, the earliest reminder though past, progress, version",
            [](CardLinesInputs &in) { in.insights = cardLinesScan(QString::fromUtf8(cardLinesFile)); },
            {"description: A summary | secondary",
                "nextStep: Write the parser | arrow.right.circle.fill accent | primary",
                "reminder: yesterday · Call the bank | bell orange | primary",
                "progress: 2 of 5 done | checklist secondary | secondary",
                "version: Version 1.2, next 1.3 | shippingbox secondary | secondary"}},
        {"a future reminder for Claude: sparkles, secondary",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                // The reminder is exactly 48 hours after the fixed instant. The "Claude:" prefix
                // leaves the text and shows only as the sparkles symbol in place of the bell.
                in.insights
                    = cardLinesScan(QStringLiteral("## Reminders\n- 2026-05-06 12:00 Claude: Review the plan\n"));
            },
            {"reminder: in 2 days · Review the plan | sparkles secondary | primary"}},
        {"the file's version wins over a newer tag",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                in.insights = cardLinesScan(QStringLiteral("---\nversion: 1.2\nnext-version: 1.3\n---\n"));
                // The tag's 2.0 is higher than the file's 1.2, so a choice by the larger number
                // would fail here.
                in.pulseToFill().versionTag
                    = ProjectVersion {QStringLiteral("2.0"), ProjectVersion::GitTag {"v2.0", {}}};
            },
            {"version: Version 1.2, next 1.3 | shippingbox secondary | secondary"}},
        {"no scan: the version comes from the tag alone, with no next",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                in.pulseToFill().versionTag
                    = ProjectVersion {QStringLiteral("2.0"), ProjectVersion::GitTag {"v2.0", {}}};
            },
            {"version: Version 2.0 | shippingbox secondary | secondary"}},
        {"a repository, a recent session",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                TodayPulse &pulse = in.pulseToFill();
                // With no changed files there is nothing to commit, so the session to continue
                // becomes the next step.
                pulse.git = GitInspection::repository(cardLinesSnapshot(std::nullopt, 0));
                ClaudeSession session;
                session.id = QStringLiteral("s1");
                session.title = QStringLiteral("Fix the tests");
                // 300 seconds before the fixed instant, which the last line shows as "5 minutes
                // ago".
                session.lastActivityAt = cardLinesNow.addSecs(-5 * 60);
                pulse.lastSession = session;
            },
            {"nextStep: Continue “Fix the tests” | arrow.right.circle.fill accent | primary",
                "git: detached · no changes | arrow.triangle.branch secondary | secondary",
                "claude: Claude 5 minutes ago | sparkles secondary | secondary"}},
        {"a failed inspection: no Git line",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                // A failed inspection adds no line of its own either: the card stays empty instead
                // of showing an error.
                in.pulseToFill().git = GitInspection::failed(GitInspectionError {});
            },
            {}},
        {"the git detail hidden: no Git line",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                // Zero changed files keep a commit suggestion out of the result, so the empty list
                // is about the Git line alone.
                in.pulseToFill().git = GitInspection::repository(cardLinesSnapshot(QStringLiteral("main"), 0));
                in.layout.hiddenTodayDetails.insert(TodayDetail::git);
            },
            {}},
        {"every detail hidden: the missing file still shows, in the tertiary colour",
            [](CardLinesInputs &in) {
                in.insights = cardLinesScan(std::nullopt);
                in.insights->description = QStringLiteral("From the README");
                // Description, attention and Git all have something to show here, so their absence
                // comes from hiding and not from missing data.
                in.entry.attention.reasons = QStringList {"High priority"};
                in.pulseToFill().git = GitInspection::repository(cardLinesSnapshot(QStringLiteral("main"), 0));
                cardLinesHideEveryDetail(in.layout);
            },
            {"missingFile: No QUORVEL.md yet | doc.badge.plus tertiary | tertiary"}},
        {"a missing folder: Folder not found with git hidden, no missing-file line, the rest from cache",
            [](CardLinesInputs &in) {
                in.availability = FolderAvailability::missing();
                in.layout.hiddenTodayDetails.insert(TodayDetail::git);
                // With a usable folder this scan would give a missing-file line. A folder that is
                // gone suppresses it, since nothing can be said about a file in it.
                in.insights = cardLinesScan(std::nullopt);
                in.pulseToFill().git = GitInspection::repository(cardLinesSnapshot(QStringLiteral("main"), 0));
            },
            {"description: A summary | secondary",
                "folderNotFound: Folder not found | exclamationmark.triangle.fill orange | orange"}},
        {"an unreadable folder replaces the Git line",
            [](CardLinesInputs &in) {
                in.entry.project.summary.clear();
                // The line has the same text as for a missing folder: the reason given here,
                // "Permission denied", doesn't appear in it.
                in.availability = FolderAvailability::unreadable(QStringLiteral("Permission denied"));
                in.pulseToFill().git = GitInspection::repository(cardLinesSnapshot(QStringLiteral("main"), 0));
            },
            {"folderNotFound: Folder not found | exclamationmark.triangle.fill orange | orange"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Built anew for each case, so nothing one case sets can reach the next.
        CardLinesInputs inputs;
        test.arrange(inputs);
        EXPECT_EQ(inputs.lines(), test.lines);
    }
}

TEST(TodayCardLines, TitleStartAndHeight)
{
    // One set of inputs is changed step by step through this test, so later checks rest on what
    // earlier steps set: the agent chosen below still holds when the folder changes.
    CardLinesInputs inputs;
    TodayCardLines::Content content = inputs.content();
    EXPECT_EQ(content.title, u"Orbit");
    EXPECT_EQ(content.startTitle, u"Start Claude");
    // The minimum height applies while no detail is hidden, and the card is fixed in time while it
    // has neither a session nor a reminder.
    EXPECT_TRUE(content.hasMinimumHeight);
    EXPECT_FALSE(content.changesWithTime);

    inputs.entry.project.name.clear();
    inputs.entry.project.status = ProjectStatus::paused;
    inputs.agent = CodingAgent::codex;
    // Hiding a single detail is enough to drop the minimum height, even one like the version that
    // had no line to show.
    inputs.layout.hiddenTodayDetails.insert(TodayDetail::version);
    content = inputs.content();
    EXPECT_EQ(content.title, u"Untitled Project");
    EXPECT_EQ(content.status, ProjectStatus::paused);
    EXPECT_EQ(content.startTitle, u"Start Codex");
    EXPECT_FALSE(content.hasMinimumHeight);

    // A moved folder can still be used; a path that is not a folder can't.
    inputs.availability = FolderAvailability::moved(QStringLiteral("/elsewhere/orbit"));
    EXPECT_EQ(inputs.content().startTitle, u"Start Codex");
    inputs.availability = FolderAvailability::notADirectory();
    // No start title means there is nothing to start, whichever agent is chosen.
    EXPECT_EQ(inputs.content().startTitle, std::nullopt);

    // A session, or a reminder, changes the card as time goes by.
    inputs.pulseToFill().lastSession = ClaudeSession {};
    EXPECT_TRUE(inputs.content().changesWithTime);

    // The name and the description show their direction controls and lay out on their own.
    inputs.entry.project.name = QString::fromUtf8("\u202Etxt.exe");
    // A Hebrew letter and a digit, with no control character: right-to-left text alone is enough
    // to get the isolates, while "Orbit" above came back bare.
    inputs.entry.project.summary = QString::fromUtf8("\u05D0 1");
    content = inputs.content();
    EXPECT_EQ(content.title, QString::fromUtf8("\u2068\u27E8U+202E\u27E9txt.exe\u2069"));
    // Guards the call to first(), which needs a list that isn't empty. The description is the
    // first line whenever it shows.
    ASSERT_FALSE(content.lines.isEmpty());
    EXPECT_EQ(content.lines.first().text, QString::fromUtf8("\u2068\u05D0 1\u2069"));
}

} // namespace
