/*
 * Checks the six tiles with a project's figures, which NumberTiles builds from scan results, Git
 * data and Claude sessions as a title, a value, an optional detail and a symbol name. The time,
 * time zone and locale are passed in, so the results do not depend on the machine or the day.
 * Three tests are tables whose cases build their own input and run in US English and in German,
 * where numbers and relative times change but the fixed words stay English. The branch tile takes
 * no locale and has a simpler table. The last test feeds one DashboardState to tiles and checks
 * the order and values of the whole set.
 */
#include "Quorvel/Dashboard/NumberTiles.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using NumberTiles::Tile;

namespace {

// Monday 4 May 2026, 12:00 in Berlin.
const QDateTime numberTilesNow(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
// Berlin is on summer time in May, two hours ahead of UTC, which makes 10:00 UTC noon there. A
// commit from two hours earlier therefore still falls on the same day.
const QTimeZone numberTilesZone("Europe/Berlin");

// Parses the text, front matter and sections alike, at the fixed time. Insights built without this
// helper have no file, which is how the tests describe a scan that found none.
ProjectInsights numberTilesInsights(const QString &projectFile)
{
    ProjectInsights insights;
    insights.file = QuorvelFile::parse(projectFile, numberTilesNow);
    return insights;
}

// The changed files are real list entries, file0, file1 and so on, because the snapshot holds a
// list and not a number. An empty branch stands for a detached HEAD.
GitSnapshot numberTilesSnapshot(std::optional<QString> branch, int changed, int ahead, int behind)
{
    GitSnapshot snapshot;
    snapshot.branch = std::move(branch);
    for (int index = 0; index < changed; ++index)
        snapshot.changedFiles.append({QStringLiteral("file%1").arg(index)});
    snapshot.ahead = ahead;
    snapshot.behind = behind;
    return snapshot;
}

// The hash is the same in each commit made here, so the counts below hold only if commits are
// counted by entry and date and not by distinct hash.
GitCommit numberTilesCommit(const QDateTime &date, const QString &subject = QStringLiteral("Fix"))
{
    GitCommit commit;
    commit.hash = QString(40, u'a');
    commit.date = date;
    commit.subject = subject;
    return commit;
}

// The start lies 30 days before the last activity. A tile that went by the start would be found
// out, as a session active right now would read as a month old.
ClaudeSession numberTilesSession(const QDateTime &lastActivity)
{
    ClaudeSession session;
    session.id = QStringLiteral("s");
    session.startedAt = lastActivity.addDays(-30);
    session.lastActivityAt = lastActivity;
    return session;
}

// A tile in English and in German.
struct NumberTilesCase {
    const char *name;
    Tile english;
    Tile german;
    // A plain function pointer, so the lambdas in the tables can capture nothing; they may use the
    // time and the zone above because those are not local variables. Building the input inside the
    // call also keeps the insights alive while a tile is made from a pointer to them.
    Tile (*make)(const char *locale);
};

void expectNumberTiles(std::initializer_list<NumberTilesCase> cases)
{
    for (const NumberTilesCase &c : cases) {
        const Tile english = c.make("en_US");
        const Tile german = c.make("de_DE");
        // The English tile is compared field by field, so a failure shows which one differs. The
        // German tile is compared as a whole.
        EXPECT_EQ(english.title, c.english.title) << c.name;
        EXPECT_EQ(english.value, c.english.value) << c.name;
        EXPECT_EQ(english.detail, c.english.detail) << c.name;
        EXPECT_EQ(english.systemImage, c.english.systemImage) << c.name;
        EXPECT_EQ(german, c.german) << c.name;
    }
}

} // namespace

TEST(NumberTilesTest, ProgressCountsCheckboxTasksOfEverySection)
{
    const QString none = QStringLiteral("checklist");
    expectNumberTiles({
        {"one of four done, across sections", {"Progress", "25%", u"1 of 4 done"_qs, none},
            {"Progress", u"25\u00A0%"_qs, u"1 of 4 done"_qs, none},
            [](const char *locale) {
                // There is one task in each of four sections and one is ticked, so the share is 1
                // of 4, or 25%. A blocked task counts towards the total like the others. German
                // puts a no-break space before the percent sign.
                const ProjectInsights insights = numberTilesInsights(
                    QStringLiteral("## Now\n- [ ] a\n## Next\n- [ ] b\n## Blocked\n- [ ] c\n## Done\n- [x] d\n"));
                return NumberTiles::progress(&insights, locale);
            }},
        // Half-even rounding: one of eight is 12.5 %.
        {"rounded as ICU rounds", {"Progress", "12%", u"1 of 8 done"_qs, none},
            {"Progress", u"12\u00A0%"_qs, u"1 of 8 done"_qs, none},
            [](const char *locale) {
                // Seven open tasks and one ticked make eight. Rounding half up would turn 12.5
                // into 13; half-even takes the even neighbour, 12.
                const ProjectInsights insights = numberTilesInsights(QStringLiteral(
                    "## Now\n- [ ] a\n- [ ] b\n- [ ] c\n- [ ] d\n- [ ] e\n- [ ] f\n- [ ] g\n## Done\n- [x] h\n"));
                return NumberTiles::progress(&insights, locale);
            }},
        {"a file without checkbox tasks", {"Progress", "—", u"No tasks yet"_qs, none},
            {"Progress", "—", u"No tasks yet"_qs, none},
            [](const char *locale) {
                // The file is there but holds no checkbox, so the total is zero. There is no share
                // to work out, and a dash takes the place of a division by zero.
                const ProjectInsights insights = numberTilesInsights(QStringLiteral("## Now\nJust prose.\n"));
                return NumberTiles::progress(&insights, locale);
            }},
        {"scanned, no project file", {"Progress", "—", u"No QUORVEL.md"_qs, none},
            {"Progress", "—", u"No QUORVEL.md"_qs, none},
            [](const char *locale) {
                // A scan that found no file and a null pointer, as in the next case, give the same
                // tile. progress therefore has to accept null.
                const ProjectInsights insights;
                return NumberTiles::progress(&insights, locale);
            }},
        {"before the first scan", {"Progress", "—", u"No QUORVEL.md"_qs, none},
            {"Progress", "—", u"No QUORVEL.md"_qs, none},
            [](const char *locale) { return NumberTiles::progress(nullptr, locale); }},
    });
}

TEST(NumberTilesTest, VersionPrefersTheProjectFileThenTheTagThenProjectFiles)
{
    const QString box = QStringLiteral("shippingbox");
    expectNumberTiles({
        {"file version and next version win over a tag", {"Version", "1.4", u"Next: 1.5"_qs, box},
            {"Version", "1.4", u"Next: 1.5"_qs, box},
            [](const char *locale) {
                const ProjectInsights insights
                    = numberTilesInsights(QStringLiteral("---\nversion: 1.4\nnext_version: 1.5\n---\n"));
                // The tag's 2.0 is offered as well and loses to the 1.4 in the file. With a next
                // version known, the detail names it and not the source of the value.
                return NumberTiles::version(&insights, ProjectVersion {"2.0", ProjectVersion::GitTag {"v2.0", {}}},
                    numberTilesNow, numberTilesZone, locale);
            }},
        {"file version alone", {"Version", "1.4", u"From QUORVEL.md"_qs, box},
            {"Version", "1.4", u"From QUORVEL.md"_qs, box},
            [](const char *locale) {
                // Without a next version the detail falls back to saying where the value comes
                // from.
                const ProjectInsights insights = numberTilesInsights(QStringLiteral("---\nversion: 1.4\n---\n"));
                return NumberTiles::version(&insights, std::nullopt, numberTilesNow, numberTilesZone, locale);
            }},
        {"a dated tag, named as it is", {"Version", "1.2.0", u"Tag v1.2.0, 3 days ago"_qs, box},
            {"Version", "1.2.0", u"Tag v1.2.0, vor 3 Tagen"_qs, box},
            [](const char *locale) {
                // The file parses but states no version, so the tag is used. The value is the bare
                // 1.2.0 while the detail keeps the tag's full name, v1.2.0. Its age of three days
                // follows the locale, as "3 days ago" or "vor 3 Tagen".
                const ProjectInsights insights = numberTilesInsights(QStringLiteral("# Plan\n"));
                return NumberTiles::version(&insights,
                    ProjectVersion {"1.2.0", ProjectVersion::GitTag {"v1.2.0", numberTilesNow.addDays(-3)}},
                    numberTilesNow, numberTilesZone, locale);
            }},
        {"a tag without a date, before a project file's version", {"Version", "2", u"Tag release-2"_qs, box},
            {"Version", "2", u"Tag release-2"_qs, box},
            [](const char *locale) {
                // Here 0.9 from package.json competes with the tag's 2, and the tag wins. As the
                // tag has no date, the detail stops after its name, without a comma or an age.
                ProjectInsights insights;
                insights.projectFileVersion = ProjectVersion {"0.9", ProjectVersion::ProjectFile {"package.json"}};
                return NumberTiles::version(&insights, ProjectVersion {"2", ProjectVersion::GitTag {"release-2", {}}},
                    numberTilesNow, numberTilesZone, locale);
            }},
        {"a version from a project file in a subfolder", {"Version", "0.9", u"From app/package.json"_qs, box},
            {"Version", "0.9", u"From app/package.json"_qs, box},
            [](const char *locale) {
                ProjectInsights insights;
                // The path is shown with its folder, so a package.json deeper in the project is
                // not mistaken for one at the top.
                insights.projectFileVersion = ProjectVersion {"0.9", ProjectVersion::ProjectFile {"app/package.json"}};
                return NumberTiles::version(&insights, std::nullopt, numberTilesNow, numberTilesZone, locale);
            }},
        {"nothing anywhere", {"Version", "None", u"No tag or version found"_qs, box},
            {"Version", "None", u"No tag or version found"_qs, box},
            [](const char *locale) {
                return NumberTiles::version(nullptr, std::nullopt, numberTilesNow, numberTilesZone, locale);
            }},
        {"a next version without any version", {"Version", "None", u"Next: 1.5"_qs, box},
            {"Version", "None", u"Next: 1.5"_qs, box},
            [](const char *locale) {
                // The detail looks for a next version whether or not there is a current one, so
                // "None" can stand above "Next: 1.5".
                const ProjectInsights insights = numberTilesInsights(QStringLiteral("---\nnext_version: 1.5\n---\n"));
                return NumberTiles::version(&insights, std::nullopt, numberTilesNow, numberTilesZone, locale);
            }},
    });
}

TEST(NumberTilesTest, BranchTileByInspection)
{
    const QString branch = QStringLiteral("arrow.triangle.branch");
    // An empty optional means that Git has not been read yet and shows "…" without a detail. That
    // differs from a finished reading that found no repository or failed: both of these change the
    // title to "Git", and the failure also changes the symbol.
    const struct {
        const char *name;
        std::optional<GitInspection> git;
        Tile tile;
    } cases[] = {
        {"not read yet", std::nullopt, {"Branch", "…", std::nullopt, branch}},
        {"clean and in step", GitInspection::repository(numberTilesSnapshot(u"main"_qs, 0, 0, 0)),
            {"Branch", "main", u"No changes"_qs, branch}},
        {"one changed, two to push, one to pull",
            GitInspection::repository(numberTilesSnapshot(u"feature/x"_qs, 1, 2, 1)),
            {"Branch", "feature/x", u"1 changed file · 2 to push · 1 to pull"_qs, branch}},
        {"detached, several changed", GitInspection::repository(numberTilesSnapshot(std::nullopt, 3, 0, 4)),
            {"Branch", "Detached", u"3 changed files · 4 to pull"_qs, branch}},
        {"no repository", GitInspection::notARepository(), {"Git", "Not set up", u"No Git repository"_qs, branch}},
        {"Git could not read it", GitInspection::failed(GitInspectionError::timedOut()),
            {"Git", "Unreadable", u"See Details › Git"_qs, u"exclamationmark.triangle"_qs}},
    };
    // Parts with a count of zero are left out of the detail. Three changed files, none to push and
    // four to pull give "3 changed files · 4 to pull", and three zeros give "No changes".
    for (const auto &c : cases)
        EXPECT_EQ(NumberTiles::branch(c.git), c.tile) << c.name;
}

TEST(NumberTilesTest, CommitAndClaudeTilesCountTheirWindows)
{
    expectNumberTiles({
        {"no commits", {"Last commit", "None", std::nullopt, u"clock"_qs},
            {"Last commit", "None", std::nullopt, u"clock"_qs},
            [](const char *locale) { return NumberTiles::lastCommit({}, numberTilesNow, numberTilesZone, locale); }},
        {"the newest commit's age and subject", {"Last commit", "2 hours ago", u"Fix <b>x</b> & y"_qs, u"clock"_qs},
            {"Last commit", "vor 2 Stunden", u"Fix <b>x</b> & y"_qs, u"clock"_qs},
            [](const char *locale) {
                // The list is given newest first, and the tile describes its first entry; the
                // commit from 400 days ago must not show. 7200 seconds are the "2 hours ago"
                // expected.
                return NumberTiles::lastCommit(
                    {numberTilesCommit(numberTilesNow.addSecs(-7200), u"Fix <b>x</b> & y"_qs),
                        numberTilesCommit(numberTilesNow.addDays(-400))},
                    numberTilesNow, numberTilesZone, locale);
            }},
        {"no commits in either window", {"Commits, 7 days", "0", u"0 in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "0", u"0 in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                // The arguments are the commits, the year's dates if known, the limit at which the
                // list is cut, and the starts of the week and the month. An empty list is below
                // the limit of 500, so its zeros carry no plus sign.
                return NumberTiles::commits(
                    {}, std::nullopt, 500, numberTilesNow.addDays(-7), numberTilesNow.addDays(-30), locale);
            }},
        // The week's count is grouped as the locale groups; the month's stays plain digits.
        // Commits exactly at a cut-off count.
        {"a busy week", {"Commits, 7 days", "1,200", u"1201 in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "1.200", u"1201 in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                const QDateTime week = numberTilesNow.addSecs(-NumberTiles::weekSeconds);
                const QDateTime month = numberTilesNow.addSecs(-NumberTiles::monthSeconds);
                // The 1199 recent commits and the one exactly at the week's start make 1200. The
                // one exactly at the month's start brings the month to 1201, and the one a second
                // before it counts in neither. With 1202 entries the list is below its limit of
                // 5000, so there is no plus sign.
                QList<GitCommit> commits(1199, numberTilesCommit(numberTilesNow.addSecs(-60)));
                commits << numberTilesCommit(week) << numberTilesCommit(month) << numberTilesCommit(month.addSecs(-1));
                return NumberTiles::commits(commits, std::nullopt, 5000, week, month, locale);
            }},
        // The list stops at its limit inside the week: the count says so.
        {"a list cut short", {"Commits, 7 days", "500+", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "500+", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                // The list is as long as its limit and its entries are a minute old, so older
                // commits of the same week may have been cut off. Both counts are then lower
                // bounds.
                const QList<GitCommit> commits(500, numberTilesCommit(numberTilesNow.addSecs(-60)));
                return NumberTiles::commits(commits, std::nullopt, 500, numberTilesNow.addDays(-7),
                    numberTilesNow.addDays(-30), locale);
            }},
        // The full list reaches past the week but not past the month.
        {"a list cut short in the month", {"Commits, 7 days", "3", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "3", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                // Three new commits and 497 from nine days ago fill the limit of 500. The oldest
                // entry lies before the week's start, so the week's 3 is complete. It lies inside
                // the month, where more may follow, so that count gets the plus sign.
                QList<GitCommit> commits(3, numberTilesCommit(numberTilesNow.addSecs(-60)));
                commits += QList<GitCommit>(497, numberTilesCommit(numberTilesNow.addDays(-9)));
                return NumberTiles::commits(commits, std::nullopt, 500, numberTilesNow.addDays(-7),
                    numberTilesNow.addDays(-30), locale);
            }},
        // The year's dates count every commit; a newer list than the dates wins.
        {"counted from the year's dates", {"Commits, 7 days", "858", u"860 in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "858", u"860 in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                const QList<GitCommit> commits(500, numberTilesCommit(numberTilesNow.addSecs(-60)));
                // The list alone would give "500+", but the dates are not cut at the limit. 858 of
                // them fall in the week, the two from nine days ago make 860 in the month, and the
                // one from 90 days ago counts in neither.
                QList<QDateTime> dates(858, numberTilesNow.addSecs(-60));
                dates << numberTilesNow.addDays(-9) << numberTilesNow.addDays(-9) << numberTilesNow.addDays(-90);
                return NumberTiles::commits(commits, dates, 500, numberTilesNow.addDays(-7),
                    numberTilesNow.addDays(-30), locale);
            }},
        {"dates older than the list", {"Commits, 7 days", "500+", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            {"Commits, 7 days", "500+", u"500+ in 30 days"_qs, u"chart.bar"_qs},
            [](const char *locale) {
                const QList<GitCommit> commits(500, numberTilesCommit(numberTilesNow.addSecs(-60)));
                // The newest date is an hour old and the newest commit a minute old, so the dates
                // lack the latest commits and are set aside. Used all the same, they would make
                // the tile say 2 while the list already holds 500.
                return NumberTiles::commits(commits, QList<QDateTime>(2, numberTilesNow.addSecs(-3600)), 500,
                    numberTilesNow.addDays(-7), numberTilesNow.addDays(-30), locale);
            }},
        {"no session at all", {"Claude, 7 days", "0 sessions", std::nullopt, u"sparkles"_qs},
            {"Claude, 7 days", "0 sessions", std::nullopt, u"sparkles"_qs},
            [](const char *locale) { return NumberTiles::claude(0, {}, numberTilesNow, numberTilesZone, locale); }},
        {"the newest session is older than a week",
            {"Claude, 7 days", "0 sessions", u"Last session: 2 weeks ago"_qs, u"sparkles"_qs},
            {"Claude, 7 days", "0 sessions", u"Last session: vor 2 Wochen"_qs, u"sparkles"_qs},
            [](const char *locale) {
                // The week's count comes in as the first argument, and the list provides the
                // session for the detail. That is why a count of 0 can stand beside a last session
                // 14 days ago.
                return NumberTiles::claude(
                    0, {numberTilesSession(numberTilesNow.addDays(-14))}, numberTilesNow, numberTilesZone, locale);
            }},
        {"the newest session was last week",
            {"Claude, 7 days", "0 sessions", u"Last session: last week"_qs, u"sparkles"_qs},
            {"Claude, 7 days", "0 sessions", u"Last session: letzte Woche"_qs, u"sparkles"_qs},
            [](const char *locale) {
                // Eight days are worded as "last week" and the 14 days above as "2 weeks ago",
                // since one week back has a phrase of its own in both languages.
                return NumberTiles::claude(
                    0, {numberTilesSession(numberTilesNow.addDays(-8))}, numberTilesNow, numberTilesZone, locale);
            }},
        {"one recent session", {"Claude, 7 days", "1 session", u"Last session: yesterday"_qs, u"sparkles"_qs},
            {"Claude, 7 days", "1 session", u"Last session: gestern"_qs, u"sparkles"_qs},
            [](const char *locale) {
                // A count of 1 takes "session", while 0 takes "sessions". The day before reads
                // "yesterday" or "gestern".
                return NumberTiles::claude(
                    1, {numberTilesSession(numberTilesNow.addDays(-1))}, numberTilesNow, numberTilesZone, locale);
            }},
    });
}

TEST(NumberTilesTest, TilesFollowThePageStateInOrder)
{
    // The state is given no Git inspection, so the branch tile is expected to show "…", as on a
    // page that is still loading.
    DashboardState state;
    const QDateTime week = numberTilesNow.addSecs(-NumberTiles::weekSeconds);
    state.sessions
        = {numberTilesSession(numberTilesNow), numberTilesSession(week), numberTilesSession(week.addSecs(-1))};
    // One commit falls inside the week and both fall inside the month, which gives the "1" and "2
    // in 30 days" below.
    state.commits = {numberTilesCommit(numberTilesNow.addDays(-2)), numberTilesCommit(numberTilesNow.addDays(-10))};
    // The insights passed below are null, so this tag is the one source left for the version tile.
    state.versionTag = ProjectVersion {"3.1", ProjectVersion::GitTag {"v3.1", std::nullopt}};

    // tiles gets just the current time and works out the start of both windows itself. The
    // sessions above are placed with the same weekSeconds, so that one of them lies exactly on the
    // edge.
    const QList<Tile> tiles = NumberTiles::tiles(state, nullptr, numberTilesNow, numberTilesZone, "en_US");
    // The size is asserted before the lines below index the list up to 5.
    ASSERT_EQ(tiles.size(), 6);
    QStringList titles;
    for (const Tile &tile : tiles)
        titles << tile.title;
    EXPECT_EQ(
        titles, QStringList({"Progress", "Version", "Branch", "Last commit", "Commits, 7 days", "Claude, 7 days"}));
    EXPECT_EQ(tiles[0].detail, u"No QUORVEL.md"_qs);
    EXPECT_EQ(tiles[1].value, "3.1");
    EXPECT_EQ(tiles[2].value, "…");
    EXPECT_EQ(tiles[3].value, "2 days ago");
    EXPECT_EQ(tiles[4].value, "1");
    EXPECT_EQ(tiles[4].detail, u"2 in 30 days"_qs);
    // A session last active exactly a week ago counts; one a second earlier does not.
    EXPECT_EQ(tiles[5].value, "2 sessions");
    EXPECT_EQ(tiles[5].detail, u"Last session: now"_qs);
}
