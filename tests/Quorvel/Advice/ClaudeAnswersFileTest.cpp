/*
 * Checks how the schedule and ideas answers turn into JSON bytes, how such bytes are read back,
 * and how they are saved and loaded on disk. One fixture with both sections filled is compared
 * with a fixed text in each direction, so writing and reading are tested apart from each other.
 * Hand-written documents then show which faults cost a section and which are overlooked. The last
 * test uses real paths in a temporary folder, where load answers with empty contents for a path
 * that is no regular file.
 */
#include "Quorvel/Advice/ClaudeAnswersFile.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

QDateTime answersUtc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The two items differ on purpose. The planned one has an identifier and reasons, while the added
// one has neither. In the expected text the added item therefore lacks projectID but keeps an
// empty reasons list, and its untouched inNow is still written as false.
ClaudeAnswersFile::Contents fullAnswersFixture()
{
    ClaudeAdvice::ScheduleItem planned;
    // Given in lower case with braces, while the expected text has upper case without braces, so
    // the encoder's own form is tested and not an echo of the input.
    planned.projectID = QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    planned.project = "App";
    planned.task = "Ship the beta";
    planned.inNow = true;
    planned.reasons = {"Due Friday", "Unblocks the release"};
    ClaudeAdvice::ScheduleItem added;
    added.project = QString::fromUtf8("Caf\xC3\xA9");
    added.task = "Write \"docs\"";
    added.addedByYou = true;

    ClaudeAdviceStore::Schedule schedule;
    schedule.plan.today = {planned};
    schedule.plan.week = {added};
    schedule.waiting = {{"Site", "the design review"}};
    schedule.askedAt = answersUtc(2025, 3, 4, 7, 12, 33);
    schedule.automatic = true;
    schedule.removed = QStringList {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F|Old task"};
    schedule.removedAt = answersUtc(2025, 3, 4, 8, 0, 0);

    ClaudeAdviceStore::Ideas ideas;
    ideas.ideas = {{"Tide", "A tide table", "You sail"}};
    ideas.askedAt = answersUtc(2025, 3, 5, 10, 0, 0);
    return {schedule, ideas};
}

// The exact bytes of fullAnswersFixture(): keys ascending at every level, one member per line,
// upper-case identifiers, whole-second UTC dates, absent optionals left out.
const QByteArray fullAnswersGolden = R"({
    "ideas": {
        "askedAt": "2025-03-05T10:00:00Z",
        "ideas": [
            {
                "description": "A tide table",
                "name": "Tide",
                "why": "You sail"
            }
        ]
    },
    "schedule": {
        "askedAt": "2025-03-04T07:12:33Z",
        "automatic": true,
        "plan": {
            "today": [
                {
                    "inNow": true,
                    "project": "App",
                    "projectID": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                    "reasons": [
                        "Due Friday",
                        "Unblocks the release"
                    ],
                    "task": "Ship the beta"
                }
            ],
            "week": [
                {
                    "addedByYou": true,
                    "inNow": false,
                    "project": "Café",
                    "reasons": [
                    ],
                    "task": "Write \"docs\""
                }
            ]
        },
        "removed": [
            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|Old task"
        ],
        "removedAt": "2025-03-04T08:00:00Z",
        "waiting": [
            {
                "project": "Site",
                "reason": "the design review"
            }
        ]
    }
}
)";

TEST(ClaudeAnswersFile, TheAnswersGiveTheSameBytesEveryTimeAndReadBack)
{
    const ClaudeAnswersFile::Contents answers = fullAnswersFixture();
    EXPECT_EQ(QString::fromUtf8(ClaudeAnswersFile::encode(answers)), QString::fromUtf8(fullAnswersGolden));
    // Decodes the fixed text and not the output of encode, so a change made to both directions at
    // once can't pass unnoticed.
    EXPECT_EQ(ClaudeAnswersFile::decode(fullAnswersGolden), answers);

    ClaudeAnswersFile::Contents handMade;
    // In order: plan, waiting, askedAt, automatic, removed, removedAt. The list given for removed
    // is empty but present, so its key is written with an empty array, while the empty removedAt
    // leaves its key out.
    handMade.schedule = ClaudeAdviceStore::Schedule {{}, {}, ClaudeAnswersFile::distantPast(), false, QStringList(), {}};
    const QByteArray bytes = ClaudeAnswersFile::encode(handMade);
    EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(R"({
    "schedule": {
        "askedAt": "0001-01-01T00:00:00Z",
        "automatic": false,
        "plan": {
            "today": [
            ],
            "week": [
            ]
        },
        "removed": [
        ],
        "waiting": [
        ]
    }
}
)")) << "the distant past as the year 1, an empty removed list kept, no ideas section";
    EXPECT_EQ(ClaudeAnswersFile::decode(bytes), handMade);
}

// A fault anywhere inside a section, even in a single item, drops that whole section and leaves
// the other one as it is. Unknown keys are no fault.
TEST(ClaudeAnswersFile, ASectionThatDoesNotDecodeIsDroppedAlone)
{
    const QByteArray ideas = R"("ideas": {"askedAt": "2025-03-05T10:00:00Z", "ideas": []})";
    // Has just the keys an item can't do without: projectID and addedByYou are missing, and it
    // must still decode.
    const QByteArray item = R"({"inNow": false, "project": "App", "reasons": [], "task": "T"})";
    // Wraps members into a schedule section. The prefix already ends in a comma, so members must
    // start with a key and must not be empty.
    const auto schedule = [](const QByteArray &members) {
        return R"("schedule": {"askedAt": "2025-03-04T07:12:33Z", "automatic": false, )" + members + "}";
    };
    const QByteArray plan = R"("plan": {"today": [], "week": []})";
    const QByteArray waiting = R"("waiting": [])";

    // The two flags say which sections must survive decoding, and the name labels a failed
    // expectation.
    struct Case {
        const char *name;
        QByteArray file;
        bool hasSchedule;
        bool hasIdeas;
    };
    // Null counts as absent: it is harmless for removed and removedAt, but for the required
    // waiting it costs the schedule. Dates must be whole seconds with a zone, so both 08:00:00.5Z
    // and 10:00:00.000Z are refused, although the latter names a whole second.
    const Case cases[] = {
        {"valid", "{" + schedule(plan + ", " + waiting) + ", " + ideas + "}", true, true},
        {"schedule without waiting", "{" + schedule(plan) + ", " + ideas + "}", false, true},
        {"fractional date", "{" + schedule(plan + ", " + waiting + R"(, "removedAt": "2025-03-04T08:00:00.5Z")") + "}",
         false, false},
        {"fractional date in ideas", R"({"ideas": {"askedAt": "2025-03-05T10:00:00.000Z", "ideas": []}, )"
                                         + schedule(plan + ", " + waiting) + "}",
         true, false},
        {"date without a zone", R"({"ideas": {"askedAt": "2025-03-05T10:00:00", "ideas": []}})", false, false},
        {"null sections", R"({"schedule": null, "ideas": null})", false, false},
        {"null in a required key", "{" + schedule(plan + R"(, "waiting": null)") + ", " + ideas + "}", false, true},
        {"null optional keys", "{" + schedule(plan + ", " + waiting + R"(, "removed": null, "removedAt": null)") + "}",
         true, false},
        {"unknown keys", R"({"version": 9, "ideas": {"askedAt": "2025-03-05T10:00:00Z", "ideas": [], "more": {}}, )"
                             + schedule(R"("plan": {"today": [], "week": [], "month": []}, "x": 1, )" + waiting) + "}",
         true, true},
        {"an item", "{" + schedule(R"("plan": {"today": [)" + item + R"(], "week": []}, )" + waiting) + "}", true, false},
        {"bad projectID",
         "{" + schedule(R"("plan": {"today": [{"inNow": false, "project": "App", "projectID": "app-1", "reasons": [], "task": "T"}], "week": []}, )"
                        + waiting)
             + ", " + ideas + "}",
         false, true},
        {"Boolean as text", R"({"schedule": {"askedAt": "2025-03-04T07:12:33Z", "automatic": "true", )" + plan + ", "
                                + waiting + "}, " + ideas + "}",
         false, true},
        {"a section that is no object", R"({"schedule": [], )" + ideas + "}", false, true},
        {"a faulty idea", R"({"ideas": {"askedAt": "2025-03-05T10:00:00Z", "ideas": [{"name": "N", "why": "W"}]}})",
         false, false},
        {"not JSON", "{\"schedule\": ", false, false},
        {"a top-level array", "[]", false, false},
        {"empty", "", false, false},
    };
    for (const Case &c : cases) {
        // Text that isn't JSON, a top-level array and empty input report no error; they decode to
        // contents with neither section.
        const ClaudeAnswersFile::Contents contents = ClaudeAnswersFile::decode(c.file);
        EXPECT_EQ(contents.schedule.has_value(), c.hasSchedule) << c.name;
        EXPECT_EQ(contents.ideas.has_value(), c.hasIdeas) << c.name;
    }

    const auto emptyRemoved = ClaudeAnswersFile::decode("{" + schedule(plan + ", " + waiting + R"(, "removed": [])") + "}");
    // Ends the test before the optional is dereferenced below, which would be undefined if the
    // section had been dropped.
    ASSERT_TRUE(emptyRemoved.schedule);
    EXPECT_EQ(emptyRemoved.schedule->removed, QStringList()) << "an empty removed list is present, not absent";
    const auto withItem = ClaudeAnswersFile::decode("{" + schedule(R"("plan": {"today": [)" + item + R"(], "week": []}, )" + waiting) + "}");
    ASSERT_TRUE(withItem.schedule);
    // Guards first(), which must not be called on an empty list.
    ASSERT_EQ(withItem.schedule->plan.today.size(), 1);
    EXPECT_EQ(withItem.schedule->plan.today.first().task, "T");
}

TEST(ClaudeAnswersFile, OnlyARegularFileIsRead)
{
    TempDir dir;
    const QString path = dir.filePath("Quorvel/claude-answers.json");
    ClaudeAnswersFile::save(path, fullAnswersFixture());
    EXPECT_EQ(ClaudeAnswersFile::load(path), fullAnswersFixture()) << "the missing folder is made";

    // Sets the mode explicitly, so the check below doesn't depend on the umask under which the
    // first save made the file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    // Saving empty contents leaves a file with an empty object in it; the file is not deleted.
    ClaudeAnswersFile::save(path, {});
    EXPECT_EQ(dir.read("Quorvel/claude-answers.json"), "{\n}\n");
    // The struct keyword is needed because a function of the same name hides the type.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask cuts off the file type bits that st_mode also holds, leaving the permission, set-id
    // and sticky bits to compare.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the file keeps its permissions";

    const QString fifo = dir.filePath("fifo.json");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // load that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ClaudeAnswersFile::load(fifo), ClaudeAnswersFile::Contents()) << "a FIFO is never waited on";
    EXPECT_EQ(ClaudeAnswersFile::load(dir.mkdir("folder.json")), ClaudeAnswersFile::Contents());
    EXPECT_EQ(ClaudeAnswersFile::load(dir.filePath("missing.json")), ClaudeAnswersFile::Contents());
}

} // namespace
