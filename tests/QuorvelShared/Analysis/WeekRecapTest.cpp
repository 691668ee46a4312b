/*
 * Checks the weekly recap, which compares an earlier and a later state of a project file to find
 * finished tasks and a new release. Task texts are matched through a normalised key, and a release
 * comes from the file's version first and from a dated Git tag second. The results end up in a
 * ProjectWeek, whose weight, emptiness and JSON form are covered last.
 */
#include "QuorvelShared/Analysis/WeekRecap.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "support/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());

QuorvelFile file(const QString &text)
{
    return QuorvelFile::parse(text, now);
}

ProjectVersion tag(const QString &number, std::optional<QDateTime> date)
{
    return ProjectVersion{number, ProjectVersion::GitTag{"v" + number, date}};
}

// Nothing comes back for text that isn't a JSON object and for an object with a missing or
// mistyped field. fromJson returns a week either way, so the reader's error state has to be asked
// afterwards.
std::optional<ProjectWeek> decoded(const QByteArray &json)
{
    const auto object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    ProjectWeek week = ProjectWeek::fromJson(reader);
    if (!reader.ok())
        return std::nullopt;
    return week;
}

} // namespace

TEST(WeekRecap, FinishedTasksAreNewlyCheckedBoxesWalkedFromTheEnd)
{
    // The first file holds one open box that gets checked later, one that is done already and one
    // that vanishes. A vanished task is not a finished one.
    const QuorvelFile before = file("## Now\n- [ ] Open then done\n## Done\n- [x] Done  before\n"
                                    "- [x] Gone now\n");
    // "done BEFORE" matches the earlier "Done  before" despite its case and spacing, so it isn't
    // new. "Same text" occurs in two sections and must be reported once.
    const QuorvelFile after = file("## Now\n- [x] done BEFORE \n- [x] Open then done\n"
                                   "## Next\n- [x] Same text\n"
                                   "## Done\n- [x] A\n- [x] B\n- [x] C\n- Plain in Done\n"
                                   "## Blocked\n- [x] same   TEXT\n- [ ] Still open\n");
    // Tasks of the Done section come last although its heading stands before Blocked, and they
    // read C, B, A because each section is walked backwards. The repeated task keeps the spelling
    // met first on that walk, the one under Blocked. The plain line in Done has no box and doesn't
    // count.
    EXPECT_EQ(WeekRecap::finishedTasks(&before, &after),
              (QStringList{"same   TEXT", "Open then done", "C", "B", "A"}));
    // Without both states nothing can be called newly done, so even a file full of checked boxes
    // gives an empty list.
    EXPECT_EQ(WeekRecap::finishedTasks(nullptr, &after), QStringList());
    EXPECT_EQ(WeekRecap::finishedTasks(&before, nullptr), QStringList());

    // The key trims, folds case and turns any run of white space into one space, with the no-break
    // space and the line separator counted as white space.
    EXPECT_EQ(WeekRecap::key(QString::fromUtf16(u"\u00A0Ship\tTHE\u2028 beta\r\n")), "ship the beta");
}

TEST(WeekRecap, ReleaseFromTheFileThenFromATag)
{
    const QDateTime since = WeekRecap::start(now);
    EXPECT_EQ(since, now.addSecs(-604'800));
    const QuorvelFile v12 = file("---\nversion: 1.2\n---\n");
    const QuorvelFile v13 = file("---\nversion: 1.3\n---\n");
    const QuorvelFile none = file("# No version\n");
    // Dated exactly at the start of the week, which still belongs to it; the row a second earlier
    // falls outside.
    const std::optional<ProjectVersion> freshTag = tag("2.0", since);

    struct Case {
        const char *name;
        const QuorvelFile *before;
        const QuorvelFile *after;
        std::optional<ProjectVersion> tag;
        std::optional<QString> release;
    };
    // The file says 1.3 and the tag 2.0, so the result shows which source won. A version counts as
    // new when the earlier file was there and had another one or none. With no earlier file at
    // all, 1.3 proves nothing and is not reported.
    const Case cases[] = {
        {"file version changed", &v12, &v13, freshTag, "1.3"},
        {"added in the week", &none, &v13, std::nullopt, "1.3"},
        {"unchanged: the tag decides", &v13, &v13, freshTag, "2.0"},
        {"removed: the tag decides", &v13, &none, std::nullopt, std::nullopt},
        {"no before file", nullptr, &v13, std::nullopt, std::nullopt},
        {"tag a second early", nullptr, nullptr, tag("2.0", since.addSecs(-1)), std::nullopt},
        {"tag without a date", nullptr, nullptr, tag("2.0", std::nullopt), std::nullopt},
        {"not a tag", nullptr, nullptr, ProjectVersion{"2.0", ProjectVersion::StatusFile{}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WeekRecap::release(c.before, c.after, c.tag, since), c.release) << c.name;
}

TEST(WeekRecap, WeekWeightAndJson)
{
    const ProjectWeek week{4, {"A", "B"}, "1.0", 12};
    EXPECT_EQ(week.weight(), 39);
    const ProjectWeek sessionsOnly{0, {}, std::nullopt, 12};
    // Sessions add no weight, yet they keep the week from being empty.
    EXPECT_EQ(sessionsOnly.weight(), 0);
    EXPECT_FALSE(sessionsOnly.isEmpty());
    EXPECT_TRUE(ProjectWeek().isEmpty());
    // A release that is present counts even if its text is a null string: presence is tested, not
    // length.
    EXPECT_FALSE((ProjectWeek{0, {}, QString(), 0}.isEmpty()));

    // An absent release leaves its key out instead of writing null, but reading accepts both
    // forms. QJsonObject keeps its keys sorted, which fixes the order in the expected text.
    EXPECT_EQ(compactJsonText(sessionsOnly.toJson()),
              R"({"claudeSessions":12,"commits":0,"finishedTasks":[]})");
    EXPECT_EQ(decoded(compactJsonText(week.toJson())), week);
    EXPECT_EQ(decoded(R"({"commits":1,"finishedTasks":["x"],"release":null,"claudeSessions":0})"),
              (ProjectWeek{1, {"x"}, std::nullopt, 0}));
    // One broken rule per text: claudeSessions left out, a fractional count, a count given as
    // text, a task that isn't text, and a release that is neither text nor null.
    for (const char *invalid : {R"({"commits":1,"finishedTasks":[]})",
                                R"({"commits":1.5,"finishedTasks":[],"claudeSessions":0})",
                                R"({"commits":"1","finishedTasks":[],"claudeSessions":0})",
                                R"({"commits":1,"finishedTasks":[1],"claudeSessions":0})",
                                R"({"commits":1,"finishedTasks":[],"release":2,"claudeSessions":0})"})
        EXPECT_EQ(decoded(invalid), std::nullopt) << invalid;
}
