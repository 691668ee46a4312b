/*
 * Checks the project summary sent to the phone, from its exact JSON bytes to the way it is put
 * together. The first half encodes one snapshot with its optional fields absent and one with them
 * present, compares the bytes, and decodes damaged copies to see what is refused. The second half
 * calls ProjectSnapshot::make with a project and optional status file, git state, GitHub activity
 * and sessions, and checks limits, order and precedence. The last tests cover cutting texts by
 * their UTF-8 size, which is a separate step done on a finished snapshot.
 */
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/PythonJson.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;

namespace {

// Dereferenced straight away, so the literal has to stay a UUID that parseUuid accepts.
const QUuid projectSnapshotID = *parseUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
// 799,579,800.25 seconds after 2001-01-01 UTC.
const QDateTime projectSnapshotWhen(QDate(2026, 5, 4), QTime(9, 30, 0, 250), Qt::UTC);

// Reports a failed encoding through a non-fatal check and returns empty bytes, because a fatal
// gtest assertion can't be used in a function that returns a value.
QByteArray projectSnapshotBytes(const ProjectSnapshot &snapshot)
{
    const Expected<QByteArray, QString> bytes = SyncSchema::encode(snapshot);
    EXPECT_TRUE(bytes.hasValue()) << (bytes ? std::string() : bytes.error().toStdString());
    return bytes ? *bytes : QByteArray();
}

// Checks two things: the decoded value equals the original, and encoding it again gives the same
// bytes. The second check would also catch a field that is written but that the comparison
// overlooks.
void expectProjectSnapshotRoundTrip(const ProjectSnapshot &snapshot)
{
    const QByteArray bytes = projectSnapshotBytes(snapshot);
    const Expected<ProjectSnapshot, QString> decoded = SyncSchema::decode<ProjectSnapshot>(bytes);
    // Leaves just this helper when it fails; the calling test goes on with its next line.
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString() << " in " << bytes.toStdString();
    EXPECT_TRUE(*decoded == snapshot) << bytes.toStdString();
    EXPECT_EQ(projectSnapshotBytes(*decoded), bytes);
}

// Every optional field absent.
ProjectSnapshot bareProjectSnapshot()
{
    ProjectSnapshot snapshot;
    snapshot.id = projectSnapshotID;
    snapshot.name = QStringLiteral("Quiet");
    snapshot.status = ProjectStatus::paused;
    // Negative, so the tests also show that the score keeps its sign on the way through JSON.
    snapshot.attentionScore = -10;
    snapshot.updatedAt = projectSnapshotWhen;
    return snapshot;
}

// Every optional field present, texts that need escaping included.
ProjectSnapshot fullProjectSnapshot()
{
    ProjectSnapshot snapshot = bareProjectSnapshot();
    // Mixes markup, quotes, a backslash, a tab, an accented letter and an emoji with a skin tone,
    // which takes two code points outside the basic plane and so four UTF-16 units.
    const QString hostile = QStringLiteral("<b>x</b> \"q\" \\ \t\u00e9 \U0001F44D\U0001F3FD");
    snapshot.name = hostile;
    snapshot.status = ProjectStatus::active;
    snapshot.priority = QStringLiteral("high");
    snapshot.version = QStringLiteral("1.2.3");
    snapshot.nextVersion = QStringLiteral("2.0");
    snapshot.completedTasks = 3;
    snapshot.totalTasks = 5;
    snapshot.now = {{QStringLiteral("Ship"), false}, {hostile, true}};
    snapshot.next = {{QStringLiteral("Plan"), false}};
    snapshot.blocked = {{QStringLiteral("Wait"), false}};
    // The second entry is not ticked, so isDone has to travel for this list as well and can't be
    // assumed from its name.
    snapshot.recentlyDone = {{QStringLiteral("d2"), true}, {QStringLiteral("d1"), false}};
    snapshot.attention = {QStringLiteral("Blocked: Wait"), QStringLiteral("High priority")};
    snapshot.attentionScore = 60;
    // The numbers are positional: changed files, commits ahead, commits behind. This reads as 2
    // changed files, 1 commit to push and none to pull.
    snapshot.git = ProjectSnapshot::Git {QStringLiteral("main"), 2, 1, 0, hostile, projectSnapshotWhen.addSecs(-60)};
    ProjectSnapshot::GitHub gitHub;
    gitHub.repository = QStringLiteral("octo/repo");
    gitHub.url = QStringLiteral("https://github.com/octo/repo");
    gitHub.pullRequests = QList<ProjectSnapshot::GitHub::PullRequest> {
        {7, hostile, true, QStringLiteral("https://github.com/octo/repo/pull/7")}};
    // More open than listed.
    gitHub.openPullRequestCount = 15;
    // Zero is a known count and has to be written, unlike an absent one, which means that the
    // number is not known.
    gitHub.openIssueCount = 0;
    gitHub.latestRun = ProjectSnapshot::GitHub::Run {QStringLiteral("action_required"), QStringLiteral("CI"),
        QStringLiteral("main"), projectSnapshotWhen, QStringLiteral("https://github.com/octo/repo/actions/runs/1")};
    snapshot.gitHub = gitHub;
    snapshot.week = ProjectWeek {4, {QStringLiteral("d2")}, QStringLiteral("1.2.3"), 2};
    snapshot.folderMissing = true;
    // The id is passed in upper case and is expected in lower case in the JSON.
    // RecentSession::make can return nothing, so the dereference relies on a valid id.
    snapshot.recentSessions = QList<ProjectSnapshot::RecentSession> {*ProjectSnapshot::RecentSession::make(
        QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), hostile, projectSnapshotWhen, CodingAgent::codex)};
    snapshot.hasStatusFile = true;
    // The zone is given explicitly because the reminder's key contains the time as text, which
    // would otherwise depend on where the test runs.
    snapshot.reminders
        = QList<Reminder> {Reminder(projectSnapshotWhen, QStringLiteral("Call"), true, QTimeZone::utc())};
    return snapshot;
}

ProjectSnapshot::GitHub projectSnapshotBareGitHub(const QString &repository, const QString &url)
{
    ProjectSnapshot::GitHub gitHub;
    gitHub.repository = repository;
    gitHub.url = url;
    return gitHub;
}

// Takes a JSON object, so a test can change single keys before decoding, including into forms that
// the encoder would not produce.
Expected<ProjectSnapshot, QString> projectSnapshotDecoded(const QJsonObject &object)
{
    return SyncSchema::decode<ProjectSnapshot>(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject projectSnapshotObject(const ProjectSnapshot &snapshot)
{
    return QJsonDocument::fromJson(projectSnapshotBytes(snapshot)).object();
}

} // namespace

// Other devices read this format, so the test compares literal bytes: a renamed key, another key
// order or added spaces would fail here even if encoding and decoding still agreed with each
// other.
TEST(ProjectSnapshot, WritesTheReferenceBytes)
{
    // The nine optional fields absent: no key, never a null.
    const QByteArray bare = projectSnapshotBytes(bareProjectSnapshot());
    // Fourteen keys in sorted order, without spaces. The id is in upper case, and updatedAt is a
    // number of seconds since 2001, whose .25 comes from the 250 ms in the fixture and is exact in
    // binary.
    EXPECT_EQ(bare,
        QByteArray(
            "{\"attention\":[],\"attentionScore\":-10,\"blocked\":[],\"completedTasks\":0,\"folderMissing\":false,"
            "\"formatVersion\":1,\"id\":\"6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F\",\"name\":\"Quiet\",\"next\":[],"
            "\"now\":[],\"recentlyDone\":[],\"status\":\"paused\",\"totalTasks\":0,\"updatedAt\":799579800.25}"));

    const QByteArray full = projectSnapshotBytes(fullProjectSnapshot());
    // The helper gives both texts back unchanged, so they are already in the form it produces,
    // hostile characters included.
    EXPECT_EQ(test::pythonCanonicalJson(full), full);
    EXPECT_EQ(test::pythonCanonicalJson(bare), bare);
    // Searches the raw bytes, so no text in the full fixture may contain the letters "null".
    EXPECT_FALSE(full.contains("null"));
    const QJsonObject object = QJsonDocument::fromJson(full).object();
    // The 14 keys of the bare snapshot plus the 9 optional ones. A new field changes this number,
    // and the fixtures should then be extended with it.
    EXPECT_EQ(object.size(), 23);
    // The reminder was made from 09:30:00.250, yet its date is the whole number 799579800: the
    // fraction is dropped. The key joins the time, the mark for toClaude and the text.
    EXPECT_EQ(object["reminders"].toArray().at(0).toObject(),
        (QJsonObject {
            {"key", "2026-05-04 09:30 Claude: Call"}, {"date", 799579800}, {"text", "Call"}, {"toClaude", true}}));
    EXPECT_EQ(object["week"].toObject(),
        (QJsonObject {
            {"commits", 4}, {"finishedTasks", QJsonArray {"d2"}}, {"release", "1.2.3"}, {"claudeSessions", 2}}));
    // The fixture passed this id in upper case, so it has been put in lower case, in contrast to
    // the project's own id.
    EXPECT_EQ(object["recentSessions"].toArray().at(0).toObject()["id"], "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
}

TEST(ProjectSnapshot, ReadsBackEqual)
{
    expectProjectSnapshotRoundTrip(bareProjectSnapshot());
    expectProjectSnapshotRoundTrip(fullProjectSnapshot());

    // Each nested optional field absent in turn.
    ProjectSnapshot sparse = fullProjectSnapshot();
    // Present but empty is different from absent: the "git" object must still be written, just
    // without its optional keys. The same goes for the empty lists and the false hasStatusFile
    // below, which must not come back as missing.
    sparse.git = ProjectSnapshot::Git {};
    sparse.gitHub
        = projectSnapshotBareGitHub(QStringLiteral("octo/repo"), QStringLiteral("https://github.com/octo/repo"));
    sparse.week = ProjectWeek {};
    sparse.recentSessions = QList<ProjectSnapshot::RecentSession> {};
    sparse.reminders = QList<Reminder> {};
    sparse.hasStatusFile = false;
    expectProjectSnapshotRoundTrip(sparse);
    EXPECT_FALSE(projectSnapshotObject(sparse)["git"].toObject().contains("branch"));
    EXPECT_EQ(projectSnapshotObject(sparse)["gitHub"].toObject().keys(), QStringList({"repository", "url"}));

    // A field changed anywhere, however deep, makes another snapshot.
    ProjectSnapshot changed = fullProjectSnapshot();
    // Changes one flag two levels down. If a nested type were left out of the comparison, the two
    // snapshots would wrongly count as equal.
    changed.gitHub->pullRequests->first().isDraft = false;
    EXPECT_FALSE(changed == fullProjectSnapshot());
    changed = fullProjectSnapshot();
    changed.reminders->first().toClaude = false;
    EXPECT_FALSE(changed == fullProjectSnapshot());

    // progress() puts the two task counts together; with no tasks it gives 0 of 0.
    EXPECT_EQ(fullProjectSnapshot().progress(), (TaskProgress {3, 5}));
    EXPECT_EQ(bareProjectSnapshot().progress(), (TaskProgress {0, 0}));
    // The record name has the id in lower case although the JSON has it in upper case, so one
    // can't be copied from the other as text.
    EXPECT_EQ(bareProjectSnapshot().recordName(), "project-6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
}

TEST(ProjectSnapshot, DecodingIsStrictWhereTheFormatIsAndLenientWhereItAllows)
{
    const QJsonObject full = projectSnapshotObject(fullProjectSnapshot());
    // Returns a copy of the full object with one value replaced, or removed when the value is
    // Undefined. Paths reach one level down at most, and "[0]" may follow just the first part.
    const auto with = [&full](const QString &path, const QJsonValue &value) {
        // "a.b" sets a key of a nested object; "a[0].b" one of an array's first element.
        QJsonObject object = full;
        const QStringList parts = path.split(u'.');
        if (parts.size() == 1) {
            if (value.isUndefined())
                object.remove(path);
            else
                object.insert(path, value);
            return object;
        }
        QString outer = parts[0];
        const bool inArray = outer.endsWith(QStringLiteral("[0]"));
        // Drops the three characters of "[0]". For "now[0].isDone" the outer part "now[0]" becomes
        // "now", and the inner key is "isDone"; chopping 0 leaves a plain name as it is.
        outer.chop(inArray ? 3 : 0);
        QJsonObject inner = inArray ? object[outer].toArray().at(0).toObject() : object[outer].toObject();
        if (value.isUndefined())
            inner.remove(parts[1]);
        else
            inner.insert(parts[1], value);
        // The Qt JSON types hand out copies, so the changed inner object has to be put back into
        // its array and that array into the object, or the change would be lost.
        if (inArray) {
            QJsonArray array = object[outer].toArray();
            array.replace(0, inner);
            object.insert(outer, array);
        } else {
            object.insert(outer, inner);
        }
        return object;
    };

    // Each row damages one value of a complete snapshot, and a fault deep inside fails the whole
    // decoding. Types are strict: 0 is no boolean, "4" is no number and 1.5 is no whole score.
    // Status names are matched by case, an id needs its hyphens, and a nested object that is
    // present must have its required keys.
    const struct Failing {
        QString path;
        QJsonValue value;
    } failing[] = {
        {"folderMissing", QJsonValue::Undefined},
        {"folderMissing", QJsonValue::Null},
        {"folderMissing", 0},
        {"id", "6f1c2d3e4a5b4c6d8e7f9a0b1c2d3e4f"},
        {"status", "Active"},
        {"attentionScore", 1.5},
        {"attention", QJsonArray {1}},
        {"updatedAt", "2026-05-04T09:30:00Z"},
        {"now", QJsonValue::Null},
        {"now[0].isDone", QJsonValue::Undefined},
        {"git.ahead", QJsonValue::Null},
        {"gitHub.url", ""},
        {"gitHub.url", "not a url"},
        {"gitHub.pullRequests", QJsonArray {QJsonObject {{"number", 1}, {"title", "t"}, {"isDraft", false}}}},
        {"gitHub.latestRun", QJsonObject {{"outcome", "failed"}, {"name", "CI"}}},
        {"week.commits", "4"},
        {"recentSessions[0].lastActivityAt", QJsonValue::Null},
        {"recentSessions[0].agent", 1},
        {"reminders[0].toClaude", QJsonValue::Undefined},
        {"reminders[0].date", "2026-05-04 09:30"},
        {"hasStatusFile", "true"},
    };
    for (const Failing &c : failing) {
        const auto decoded = projectSnapshotDecoded(with(c.path, c.value));
        EXPECT_FALSE(decoded.hasValue()) << c.path.toStdString();
    }

    // Null and a missing key mean the same for an optional field. An agent name that is not known
    // falls back to claude, while a number in its place is refused in the table above, since there
    // the type is wrong and not just the value.
    const struct Passing {
        QString path;
        QJsonValue value;
        std::function<bool(const ProjectSnapshot &)> holds;
    } passing[] = {
        {"priority", QJsonValue::Null, [](const ProjectSnapshot &s) { return !s.priority; }},
        {"recentSessions", QJsonValue::Undefined, [](const ProjectSnapshot &s) { return !s.recentSessions; }},
        {"hasStatusFile", QJsonValue::Undefined, [](const ProjectSnapshot &s) { return !s.hasStatusFile; }},
        {"reminders", QJsonValue::Null, [](const ProjectSnapshot &s) { return !s.reminders; }},
        {"git.lastCommitDate", QJsonValue::Null, [](const ProjectSnapshot &s) { return !s.git->lastCommitDate; }},
        {"gitHub.pullRequests", QJsonValue::Null, [](const ProjectSnapshot &s) { return !s.gitHub->pullRequests; }},
        {"recentSessions[0].agent", "gemini",
            [](const ProjectSnapshot &s) { return s.recentSessions->at(0).agent == CodingAgent::claude; }},
        // A newer sender's keys, at the top and inside, and a format version not looked at.
        {"sentBy", "a newer sender", [](const ProjectSnapshot &s) { return s == fullProjectSnapshot(); }},
        {"git.stashes", 3, [](const ProjectSnapshot &s) { return s == fullProjectSnapshot(); }},
        {"formatVersion", 2, [](const ProjectSnapshot &s) { return s.formatVersion == 2; }},
    };
    // The predicate sees the decoded snapshot, so a row proves not just that decoding works but
    // also what the odd value was turned into.
    for (const Passing &c : passing) {
        const auto decoded = projectSnapshotDecoded(with(c.path, c.value));
        ASSERT_TRUE(decoded.hasValue()) << c.path.toStdString() << ": " << decoded.error().toStdString();
        EXPECT_TRUE(c.holds(*decoded)) << c.path.toStdString();
    }
}

// ---- Building ----

namespace {

// Sixteen days after the project's updatedAt, so a test that mixed up the two times would notice.
const QDateTime projectSnapshotNow(QDate(2026, 5, 20), QTime(12, 0), Qt::UTC);

Project projectSnapshotProject(std::optional<GitHubRepository> repository = std::nullopt)
{
    Project project;
    project.id = projectSnapshotID;
    project.name = QStringLiteral("<b>Quorvel</b>");
    project.status = ProjectStatus::active;
    project.folderPath = QStringLiteral("/home/me/quorvel");
    project.gitHubRepository = std::move(repository);
    project.updatedAt = projectSnapshotWhen;
    return project;
}

// The owner has a capital letter, which lets the tests see that names and addresses keep their
// case.
GitHubRepository projectSnapshotRepository(const char *name = "repo")
{
    return *GitHubRepository::make(QStringLiteral("Octo"), QString::fromLatin1(name));
}

// Covers the arguments that most tests vary. Tag version, build file version and week are passed
// as absent and the folder as present, so tests about those call ProjectSnapshot::make themselves.
ProjectSnapshot projectSnapshotMade(const Project &project, const QuorvelFile *file = nullptr,
    const GitSnapshot *git = nullptr, const std::optional<GitHubActivity> &activity = std::nullopt,
    const std::optional<QList<ProjectSnapshot::RecentSession>> &sessions = std::nullopt)
{
    // The last argument is a function that gives the wall clock time. It returns the same moment
    // as `now` here, so the choice of reminders can't depend on when the test runs.
    return ProjectSnapshot::make(project, file, git, std::nullopt, std::nullopt, activity, std::nullopt, false,
        sessions, projectSnapshotNow, [] { return projectSnapshotNow; });
}

QStringList projectSnapshotTexts(const QList<ProjectSnapshot::Task> &tasks)
{
    QStringList texts;
    for (const ProjectSnapshot::Task &task : tasks)
        texts.append(task.text);
    return texts;
}

GitHubActivity::Item projectSnapshotItem(qint64 number)
{
    GitHubActivity::Item item;
    item.number = number;
    item.title = QStringLiteral("PR %1").arg(number);
    // Even numbers are drafts, so a test can tell from the number which flag to expect.
    item.isDraft = number % 2 == 0;
    item.url = QUrl(QStringLiteral("https://github.com/Octo/repo/pull/%1").arg(number));
    return item;
}

// Numbers run from 1 to count, so the entry at index i is pull request i + 1.
QList<GitHubActivity::Item> projectSnapshotItems(qint64 count)
{
    QList<GitHubActivity::Item> items;
    for (qint64 i = 1; i <= count; ++i)
        items.append(projectSnapshotItem(i));
    return items;
}

} // namespace

TEST(ProjectSnapshotMake, WithoutAStatusFile)
{
    // The tag is named "v1.9" but its version is "1.9"; the snapshot must show the version and not
    // the tag's name.
    const ProjectVersion tag {QStringLiteral("1.9"), ProjectVersion::GitTag {QStringLiteral("v1.9"), {}}};
    const ProjectSnapshot snapshot = ProjectSnapshot::make(projectSnapshotProject(), nullptr, nullptr, tag,
        std::nullopt, std::nullopt, ProjectWeek {1, {}, {}, 0}, true, std::nullopt, projectSnapshotNow);
    EXPECT_EQ(snapshot.id, projectSnapshotID);
    EXPECT_EQ(snapshot.name, "<b>Quorvel</b>");
    EXPECT_EQ(snapshot.status, ProjectStatus::active);
    EXPECT_EQ(snapshot.updatedAt, projectSnapshotWhen);
    EXPECT_EQ(snapshot.formatVersion, 1);
    EXPECT_EQ(snapshot.progress(), (TaskProgress {0, 0}));
    EXPECT_EQ(snapshot.priority, std::nullopt);
    EXPECT_EQ(snapshot.nextVersion, std::nullopt);
    EXPECT_EQ(snapshot.version, "1.9");
    EXPECT_TRUE(snapshot.now.isEmpty() && snapshot.next.isEmpty() && snapshot.blocked.isEmpty());
    EXPECT_TRUE(snapshot.recentlyDone.isEmpty());
    // Written as false, not left out: make knows that there is no status file, while an absent
    // value would leave that open.
    EXPECT_EQ(snapshot.hasStatusFile, false);
    // Without a status file the reminders are absent and not an empty list, unlike the task lists
    // above, which are not optional and come out empty.
    EXPECT_EQ(snapshot.reminders, std::nullopt);
    EXPECT_EQ(snapshot.git, std::nullopt);
    EXPECT_EQ(snapshot.gitHub, std::nullopt);
    EXPECT_EQ(snapshot.recentSessions, std::nullopt);
    EXPECT_EQ(snapshot.week, (ProjectWeek {1, {}, {}, 0}));
    EXPECT_TRUE(snapshot.folderMissing);
    // The folder was passed as missing, and still no attention line appears: that state travels in
    // folderMissing alone.
    EXPECT_TRUE(snapshot.attention.isEmpty());
}

TEST(ProjectSnapshotMake, VersionComesFromTheFileThenTheTagThenTheBuildFiles)
{
    // The file says "v2.0" and the first case expects "2.0", so the leading v is dropped.
    const QuorvelFile withVersion = QuorvelFile::parse(QStringLiteral("---\nversion: v2.0\n---\n"), projectSnapshotNow);
    const QuorvelFile without = QuorvelFile::parse(QStringLiteral("---\nname: P\n---\n"), projectSnapshotNow);
    const ProjectVersion tag {QStringLiteral("1.9"), ProjectVersion::GitTag {QStringLiteral("v1.9"), {}}};
    const ProjectVersion buildFile {QStringLiteral("1.8"), ProjectVersion::ProjectFile {QStringLiteral("Cargo.toml")}};
    // Going down the rows, one source after another is taken away. The file wins over the tag, the
    // tag over the build files, and with none of them the version is absent. A status file without
    // a version is passed over just like no file at all.
    const struct Case {
        const QuorvelFile *file;
        std::optional<ProjectVersion> tag;
        std::optional<ProjectVersion> buildFile;
        std::optional<QString> version;
    } cases[] = {
        {&withVersion, tag, buildFile, QStringLiteral("2.0")},
        {&without, tag, buildFile, QStringLiteral("1.9")},
        {&without, std::nullopt, buildFile, QStringLiteral("1.8")},
        {nullptr, std::nullopt, buildFile, QStringLiteral("1.8")},
        {&without, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const ProjectSnapshot snapshot = ProjectSnapshot::make(projectSnapshotProject(), c.file, nullptr, c.tag,
            c.buildFile, std::nullopt, std::nullopt, false, std::nullopt, projectSnapshotNow);
        EXPECT_EQ(snapshot.version, c.version) << c.version.value_or("none").toStdString();
    }
}

TEST(ProjectSnapshotMake, TakesTheFirstTasksOfEachSectionAndTheLastDoneOnes)
{
    // The file calls the project shipped while the project itself is active, so the status in the
    // snapshot shows which of the two is used.
    QString text = QStringLiteral("---\nstatus: shipped\npriority: high\nnextVersion: 3.1\n---\n## Now\n");
    // Writes 25 tasks, five more than are kept, with just n2 ticked so that the tick can be
    // followed to its place in the list.
    for (int i = 1; i <= 25; ++i)
        text += i == 2 ? QStringLiteral("- [x] n2\n") : QStringLiteral("- [ ] n%1\n").arg(i);
    text += QStringLiteral("## Next\n- plain bullet\n## Blocked\n- [ ] Waiting on <b>API</b>\n## Done\n");
    for (int i = 1; i <= 7; ++i)
        text += QStringLiteral("- [x] d%1\n").arg(i);
    const QuorvelFile file = QuorvelFile::parse(text, projectSnapshotNow);
    const ProjectSnapshot snapshot = projectSnapshotMade(projectSnapshotProject(), &file);

    // The first 20 of the 25 tasks are expected in file order; n21 to n25 are left out of the list
    // but still counted below.
    QStringList firstNow;
    for (int i = 1; i <= 20; ++i)
        firstNow.append(QStringLiteral("n%1").arg(i));
    EXPECT_EQ(projectSnapshotTexts(snapshot.now), firstNow);
    EXPECT_TRUE(snapshot.now[1].isDone);
    EXPECT_FALSE(snapshot.now[0].isDone);
    EXPECT_EQ(snapshot.next, (QList<ProjectSnapshot::Task> {{QStringLiteral("plain bullet"), false}}));
    EXPECT_EQ(projectSnapshotTexts(snapshot.blocked), QStringList {QStringLiteral("Waiting on <b>API</b>")});
    // Of d1 to d7 the last five are kept, newest first, since the end of the section is taken as
    // the most recent. The plain bullet under Next has no checkbox and is not part of the count
    // that follows.
    EXPECT_EQ(projectSnapshotTexts(snapshot.recentlyDone), QStringList({"d7", "d6", "d5", "d4", "d3"}));
    // Counts cover every checkbox task, not only those listed: 25 + 1 + 7, ticked 1 + 7.
    EXPECT_EQ(snapshot.progress(), (TaskProgress {8, 33}));
    EXPECT_EQ(snapshot.priority, "high");
    EXPECT_EQ(snapshot.nextVersion, "3.1");
    EXPECT_EQ(snapshot.hasStatusFile, true);
    // The library's status, not the file's.
    EXPECT_EQ(snapshot.status, ProjectStatus::active);
    EXPECT_EQ(snapshot.attention, QStringList({"Blocked: Waiting on <b>API</b>", "High priority"}));
    EXPECT_EQ(snapshot.attentionScore, 60);

    // A plain bullet under Done is listed too, but as not ticked: isDone follows the checkbox and
    // not the section. With fewer than five entries the order is still reversed.
    const QuorvelFile shortDone = QuorvelFile::parse(QStringLiteral("## Done\n- [x] d1\n- d2\n"), projectSnapshotNow);
    const ProjectSnapshot few = projectSnapshotMade(projectSnapshotProject(), &shortDone);
    EXPECT_EQ(
        few.recentlyDone, (QList<ProjectSnapshot::Task> {{QStringLiteral("d2"), false}, {QStringLiteral("d1"), true}}));
}

TEST(ProjectSnapshotMake, SummarizesGit)
{
    GitSnapshot git;
    git.branch = QStringLiteral("main");
    git.ahead = 2;
    git.behind = 1;
    // Just the number of entries matters here, so the files can be left empty.
    git.changedFiles = {GitChangedFile {}, GitChangedFile {}, GitChangedFile {}};
    const ProjectSnapshot withoutCommit = projectSnapshotMade(projectSnapshotProject(), nullptr, &git);
    EXPECT_EQ(withoutCommit.git, (ProjectSnapshot::Git {QStringLiteral("main"), 3, 2, 1, std::nullopt, std::nullopt}));
    // These lines also pin the wording for one and for several: "2 commits" but "1 commit".
    EXPECT_EQ(
        withoutCommit.attention, QStringList({"3 uncommitted files", "2 commits not pushed", "1 commit to pull"}));

    // Reuses the same object, so the branch, files and counts from the first half have to be
    // cleared before the age of the last commit can be the one reason for attention.
    git.branch.reset();
    git.changedFiles.clear();
    git.ahead = git.behind = 0;
    git.lastCommit = GitCommitSummary {
        QStringLiteral("abc1234"), QStringLiteral("Fix <b>it</b>"), projectSnapshotNow.addDays(-20)};
    const ProjectSnapshot old = projectSnapshotMade(projectSnapshotProject(), nullptr, &git);
    EXPECT_EQ(old.git,
        (ProjectSnapshot::Git {
            std::nullopt, 0, 0, 0, QStringLiteral("Fix <b>it</b>"), projectSnapshotNow.addDays(-20)}));
    // The commit is 20 days older than the `now` passed to make. The zero counts add no lines of
    // their own, which is why the list has a single entry.
    EXPECT_EQ(old.attention, QStringList {QStringLiteral("No commits in 20 days")});
}

TEST(ProjectSnapshotMake, SummarizesTheFirstLinkedRepository)
{
    using Activity = GitHubActivity;
    // Builds an activity out of three parts. Each part holds either what was loaded or a
    // NeedsPermission, so one can be refused while the others still have data.
    const auto activity
        = [](Activity::Part<QList<Activity::Item>> pullRequests, Activity::Part<QList<Activity::Item>> issues,
              Activity::Part<std::optional<Activity::WorkflowRun>> run) {
              return Activity {std::move(pullRequests), std::move(issues), std::move(run), projectSnapshotNow};
          };
    const Activity::NeedsPermission denied {QStringLiteral("Pull requests")};

    // No linked repository: nothing, whatever activity is passed.
    EXPECT_EQ(projectSnapshotMade(projectSnapshotProject(), nullptr, nullptr,
                  activity(projectSnapshotItems(2), projectSnapshotItems(1), std::nullopt))
                  .gitHub,
        std::nullopt);

    const Project linked = projectSnapshotProject(projectSnapshotRepository());
    // A linked repository is reported even with no activity loaded, but just with its name and
    // address.
    const ProjectSnapshot::GitHub bare = *projectSnapshotMade(linked).gitHub;
    EXPECT_EQ(
        bare, projectSnapshotBareGitHub(QStringLiteral("Octo/repo"), QStringLiteral("https://github.com/Octo/repo")));

    const ProjectSnapshot::GitHub refused
        = *projectSnapshotMade(linked, nullptr, nullptr, activity(denied, projectSnapshotItems(3), std::nullopt))
               .gitHub;
    // A refused part leaves both its list and its count absent. Zero would tell the phone that
    // there are no open pull requests, which is not known.
    EXPECT_EQ(refused.pullRequests, std::nullopt);
    EXPECT_EQ(refused.openPullRequestCount, std::nullopt);
    EXPECT_EQ(refused.openIssueCount, 3);
    EXPECT_EQ(refused.latestRun, std::nullopt);

    const ProjectSnapshot::GitHub twelve
        = *projectSnapshotMade(linked, nullptr, nullptr, activity(projectSnapshotItems(12), denied, std::nullopt))
               .gitHub;
    ASSERT_TRUE(twelve.pullRequests);
    // The list stops at 10 while the count still says 12, so the phone can tell that there are
    // more than it was sent.
    EXPECT_EQ(twelve.pullRequests->size(), 10);
    // Index 1 holds number 2, which is a draft because the helper makes the even numbers drafts.
    EXPECT_EQ(twelve.pullRequests->at(1),
        (ProjectSnapshot::GitHub::PullRequest {
            2, QStringLiteral("PR 2"), true, QStringLiteral("https://github.com/Octo/repo/pull/2")}));
    EXPECT_EQ(twelve.openPullRequestCount, 12);
    EXPECT_EQ(twelve.openIssueCount, std::nullopt);

    // The main folder's repository comes first, whatever the extra folders link.
    Project several = linked;
    ProjectFolder extra;
    extra.path = QStringLiteral("/home/me/other");
    extra.gitHubRepository = projectSnapshotRepository("other");
    several.extraFolders = QList<ProjectFolder> {extra};
    EXPECT_EQ(projectSnapshotMade(several).gitHub->repository, "Octo/repo");
    // With the main folder's link gone, the extra folder's repository is used, so the summary does
    // not need the main folder to be linked.
    several.gitHubRepository.reset();
    EXPECT_EQ(projectSnapshotMade(several).gitHub->repository, "Octo/other");

    using Outcome = Activity::WorkflowRun::Outcome;
    // The texts are part of the format that the phone reads. An outcome without a kind of its own
    // is passed on with the text it came with.
    const struct Case {
        Outcome outcome;
        const char *text;
    } outcomes[] = {
        {Outcome::of(Outcome::Kind::running), "running"},
        {Outcome::of(Outcome::Kind::succeeded), "succeeded"},
        {Outcome::of(Outcome::Kind::failed), "failed"},
        {Outcome::of(Outcome::Kind::cancelled), "cancelled"},
        {Outcome::other(QStringLiteral("action_required")), "action_required"},
    };
    for (const Case &c : outcomes) {
        Activity::WorkflowRun run;
        run.name = QStringLiteral("CI");
        // Set to something recognisable that must not turn up: the run is described by its name,
        // "CI".
        run.title = QStringLiteral("Not sent");
        run.branch = QStringLiteral("main");
        run.outcome = c.outcome;
        run.startedAt = projectSnapshotWhen;
        run.url = QUrl(QStringLiteral("https://github.com/Octo/repo/actions/runs/9"));
        // Calls the summary directly, with both lists refused, so a run has to be reported even
        // when the other two parts can't be.
        const ProjectSnapshot::GitHub summary
            = ProjectSnapshot::gitHubSummary(projectSnapshotRepository(), activity(denied, denied, run));
        EXPECT_EQ(summary.latestRun,
            (ProjectSnapshot::GitHub::Run {QString::fromLatin1(c.text), QStringLiteral("CI"), QStringLiteral("main"),
                projectSnapshotWhen, QStringLiteral("https://github.com/Octo/repo/actions/runs/9")}));
    }
    // A run part loaded without a run.
    EXPECT_EQ(
        ProjectSnapshot::gitHubSummary(projectSnapshotRepository(), activity(denied, denied, std::nullopt)).latestRun,
        std::nullopt);
}

TEST(ProjectSnapshotMake, KeepsTheTenNewestSessionsInAStableOrder)
{
    QList<ProjectSnapshot::RecentSession> sessions;
    // Makes two more sessions than the ten that are kept. i / 2 is an integer division, so s0 and
    // s1 share second 0, and s10 and s11 share second 5.
    for (int i = 0; i < 12; ++i) {
        // Two sessions share each time; the older ones come first.
        sessions.append(*ProjectSnapshot::RecentSession::make(QUuid::createUuid().toString(QUuid::WithoutBraces),
            QStringLiteral("s%1").arg(i), projectSnapshotWhen.addSecs(i / 2), std::nullopt));
    }
    const ProjectSnapshot snapshot
        = projectSnapshotMade(projectSnapshotProject(), nullptr, nullptr, std::nullopt, sessions);
    QStringList titles;
    for (const ProjectSnapshot::RecentSession &session : *snapshot.recentSessions)
        titles.append(session.title);
    // Pairs come newest first, but inside a pair the input order stays: s10 before s11. A plain
    // reversal would give s11 first, and an unstable sort could swap them between runs. s0 and s1,
    // the oldest, drop out.
    EXPECT_EQ(titles, QStringList({"s10", "s11", "s8", "s9", "s6", "s7", "s4", "s5", "s2", "s3"}));

    const ProjectSnapshot none = projectSnapshotMade(
        projectSnapshotProject(), nullptr, nullptr, std::nullopt, QList<ProjectSnapshot::RecentSession> {});
    // An empty list stays an empty list: the sessions were looked up and there were none, which
    // differs from not having been looked up.
    EXPECT_EQ(none.recentSessions, QList<ProjectSnapshot::RecentSession> {});
}

TEST(ProjectSnapshotMake, ChoosesRemindersByTheWallClock)
{
    // Sets the local zone to UTC for this test, so that the stamps written into the file read back
    // as the moments they were made from on any machine.
    const test::TimeZoneGuard zone("UTC");
    const QDateTime clock(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);
    // The text repeats the date, so no two reminders in a file have the same text.
    const auto line = [](const QDateTime &date) {
        return QStringLiteral("- %1 at %2\n").arg(Reminder::stamp(date), date.toString(Qt::ISODate));
    };
    // An hour ago, tomorrow and next week, in no order: all kept, by date.
    const QString few = QStringLiteral("## Reminders\n") + line(clock.addDays(7)) + line(clock.addSecs(-3600))
        + line(clock.addDays(1));
    const QuorvelFile fewFile = QuorvelFile::parse(few, clock);
    // Both times are the same here. The reminder from an hour ago is kept, since there are few
    // enough that nothing has to be left out.
    const ProjectSnapshot fewSnapshot = ProjectSnapshot::make(projectSnapshotProject(), &fewFile, nullptr, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, clock, [&] { return clock; });
    ASSERT_TRUE(fewSnapshot.reminders);
    QList<QDateTime> dates;
    for (const Reminder &reminder : *fewSnapshot.reminders)
        dates.append(reminder.date);
    EXPECT_EQ(dates, (QList<QDateTime> {clock.addSecs(-3600), clock.addDays(1), clock.addDays(7)}));

    // Three past and twenty upcoming by the clock: the upcoming twenty travel, though `now`
    // (ten hours earlier) would have put the past three among the first twenty.
    QString many = QStringLiteral("## Reminders\n");
    // Hours -3 to 20 without 0 make 23 reminders, three more than are kept. Hour 0 is skipped so
    // that none falls exactly on the clock, where past and upcoming meet.
    for (int hour = -3; hour <= 20; ++hour) {
        if (hour != 0)
            many += line(clock.addSecs(hour * 3600));
    }
    const QuorvelFile manyFile = QuorvelFile::parse(many, clock);
    // Seen from `now`, ten hours before the clock, all 23 would still lie ahead and the first
    // twenty would be hours -3 to 17. Seen from the clock, they are hours 1 to 20, as checked
    // below.
    const ProjectSnapshot manySnapshot
        = ProjectSnapshot::make(projectSnapshotProject(), &manyFile, nullptr, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, std::nullopt, clock.addSecs(-10 * 3600), [&] { return clock; });
    ASSERT_TRUE(manySnapshot.reminders);
    ASSERT_EQ(manySnapshot.reminders->size(), 20);
    EXPECT_EQ(manySnapshot.reminders->first().date, clock.addSecs(3600));
    EXPECT_EQ(manySnapshot.reminders->last().date, clock.addSecs(20 * 3600));
}

TEST(ProjectSnapshotMake, CutsEveryTextToABoundedSizeWhenAsked)
{
    // 8 bytes of UTF-8 per character: 31 characters fit in 250 bytes.
    QString thumbs;
    // Each round adds two code points of 4 bytes, which is one visible character of 8 bytes. Forty
    // make 320 bytes; 31 take 248, and a 32nd would reach 256.
    for (int i = 0; i < 40; ++i)
        thumbs += QStringLiteral("\U0001F44D\U0001F3FD");
    const QString ascii(300, u'a');
    // left() counts UTF-16 units, four for each of these characters. The ellipsis comes on top of
    // the limit, so a cut text can be 3 bytes longer than the 250 asked for.
    const QString cutThumbs = thumbs.left(31 * 4) + QChar(0x2026);
    const QString cutAscii = ascii.left(250) + QChar(0x2026);

    ProjectSnapshot snapshot = fullProjectSnapshot();
    snapshot.name = thumbs;
    snapshot.now.first().text = ascii;
    snapshot.attention.first() = ascii;
    snapshot.git->lastCommitSubject = ascii;
    snapshot.gitHub->pullRequests->first().title = thumbs;
    snapshot.gitHub->latestRun->name = ascii;
    snapshot.week->finishedTasks = {ascii};
    snapshot.recentSessions->first().title = ascii;
    snapshot.reminders->first().text = ascii;
    // Longer than the limit as well, to show that it is left alone: a shortened address would no
    // longer lead anywhere.
    const QString longUrl = QStringLiteral("https://github.com/octo/repo/pull/") + ascii;
    snapshot.gitHub->pullRequests->first().url = longUrl;

    // Gives back a new snapshot and leaves the original as it was, which the comparisons further
    // down depend on.
    const ProjectSnapshot cut = snapshot.withTextsCutTo(SyncSchema::cutTextBytes);
    EXPECT_EQ(cut.name, cutThumbs);
    EXPECT_EQ(cut.now.first().text, cutAscii);
    EXPECT_EQ(cut.attention.first(), cutAscii);
    EXPECT_EQ(cut.git->lastCommitSubject, cutAscii);
    EXPECT_EQ(cut.gitHub->pullRequests->first().title, cutThumbs);
    EXPECT_EQ(cut.gitHub->latestRun->name, cutAscii);
    EXPECT_EQ(cut.week->finishedTasks, QStringList {cutAscii});
    EXPECT_EQ(cut.recentSessions->first().title, cutAscii);
    EXPECT_EQ(cut.reminders->first().text, cutAscii);
    // Ids, keys and addresses stay whole; short texts are untouched.
    EXPECT_EQ(cut.id, snapshot.id);
    // The key is kept as it was and not built again from the cut text, so the reminder can still
    // be matched by it.
    EXPECT_EQ(cut.reminders->first().key, snapshot.reminders->first().key);
    EXPECT_EQ(cut.gitHub->pullRequests->first().url, longUrl);
    EXPECT_EQ(cut.recentSessions->first().id, snapshot.recentSessions->first().id);
    EXPECT_EQ(cut.next, snapshot.next);
    EXPECT_EQ(cut.version, snapshot.version);
}

TEST(ProjectSnapshotMake, CutsAtCharacterBoundariesByUtf8Size)
{
    // 1 byte for the letter and 2 for each of the 200 marks. At a limit of 250 not even the first
    // character fits, so just the ellipsis remains.
    const QString combining = QStringLiteral("e") + QString(200, QChar(0x0301)); // one character, 401 bytes
    // A text that fits exactly is returned unchanged and without an ellipsis, as "abc" at 3 and
    // the empty text at 0 show. Otherwise whole characters are taken while they fit: three "é"
    // need 6 bytes, so at 5 two of them stay, using 4. "a" with CRLF needs 3, so at 2 just the "a"
    // stays.
    const struct Case {
        QString text;
        qsizetype maxBytes;
        QString expected;
    } cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("abc\u2026")},
        // "é" takes two bytes, "€" three: never half a character.
        {QStringLiteral("\u00e9\u00e9\u00e9"), 5, QStringLiteral("\u00e9\u00e9\u2026")},
        {QStringLiteral("\u20ac\u20ac"), 5, QStringLiteral("\u20ac\u2026")},
        {QStringLiteral("\u20ac\u20ac"), 6, QStringLiteral("\u20ac\u20ac")},
        // A base letter and its marks are one character.
        {QStringLiteral("ae\u0301"), 3, QStringLiteral("a\u2026")},
        {combining + QStringLiteral("x"), 250, QStringLiteral("\u2026")},
        // CRLF is one character.
        {QStringLiteral("a\r\nb"), 2, QStringLiteral("a\u2026")},
        {QString(), 0, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncSchema::cutToUtf8Bytes(c.text, c.maxBytes), c.expected) << c.text.toStdString();
}
