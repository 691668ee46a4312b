/*
 * Covers a project's data and rules: status values, task progress, folders and path relations,
 * linked repositories, and the JSON form kept in the library. Helpers build projects in memory or
 * wrap one JSON object in a minimal library, so decoding always goes through the library decoder.
 * The main folder is derived from the project's own fields, while further folders sit in an
 * optional list, and many cases check how the two work together.
 */
#include "QuorvelShared/Projects/LibraryData.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectStatus.h"
#include "QuorvelShared/Projects/TaskProgress.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Each call makes a new random id, so folders are told apart by id even when their paths or names
// match. Without a name, the folder takes one derived from its path.
ProjectFolder extra(const QString &path, const QString &name = {})
{
    ProjectFolder folder;
    folder.id = QUuid::createUuid();
    folder.name = name.isEmpty() ? ProjectFolder::directoryName(path) : name;
    folder.path = path;
    return folder;
}

// The time is a whole number of seconds because the JSON text holds no fraction; otherwise the
// round trip would not compare equal.
Project project(const QString &path, QList<ProjectFolder> extras = {})
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("P");
    p.folderPath = path;
    p.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    p.updatedAt = p.createdAt;
    // The list stays absent, not empty, when there are no extra folders. The two states differ in
    // storage, though both mean a single-folder project.
    if (!extras.isEmpty())
        p.extraFolders = extras;
    return p;
}

Expected<LibraryData, QString> decodeProject(const QByteArray &projectJson)
{
    // The wrapper supplies the other top-level keys, so a decoding error can only come from the
    // project passed in.
    return LibraryData::decode(R"({"schemaVersion": 1, "inbox": [], "projects": [)" + projectJson + "]}");
}

// The closing brace is left off on purpose: tests append further keys and then close the object
// themselves.
const QByteArray validProject = R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "App", "summary": "",
    "status": "active", "folderPath": "/p", "createdAt": "2026-05-04T09:30:00Z",
    "updatedAt": "2026-05-04T09:30:00Z")";

} // namespace

TEST(ProjectStatus, RawValuesAndLabels)
{
    QStringList raw;
    QStringList labels;
    for (ProjectStatus status : allProjectStatuses()) {
        raw.append(rawValue(status));
        labels.append(label(status));
        EXPECT_EQ(projectStatusFromRawValue(rawValue(status)), status);
    }
    // These strings are what the JSON stores as the status. Renaming one would make libraries
    // already saved with it fail to decode.
    EXPECT_EQ(raw, QStringList({"idea", "planning", "active", "paused", "shipped", "archived"}));
    EXPECT_EQ(labels, QStringList({"Idea", "Planning", "Active", "Paused", "Shipped", "Archived"}));
    // Matching is exact: neither a capital letter nor a leading space is forgiven.
    for (const char *wrong : {"Active", "done", "", " active"})
        EXPECT_FALSE(projectStatusFromRawValue(wrong)) << wrong;
}

TEST(TaskProgress, Fraction)
{
    // With no tasks the fraction is 0.0, where a plain division of 0 by 0 would give NaN.
    EXPECT_EQ((TaskProgress{0, 0}.fraction()), 0.0);
    EXPECT_EQ((TaskProgress{3, 4}.fraction()), 0.75);
}

TEST(Project, FoldersAndMainFolder)
{
    // The main folder reuses the project's id. Its name is the last part of the path, here "app"
    // despite the trailing slash, until mainFolderName replaces it.
    Project single = project(QStringLiteral("/Users/a/Code/app/"));
    ASSERT_EQ(single.folders().size(), 1);
    EXPECT_EQ(single.folders().first().id, single.id);
    EXPECT_EQ(single.mainFolder().name, "app");
    EXPECT_FALSE(single.isMultiFolder());
    single.extraFolders = QList<ProjectFolder>();
    EXPECT_FALSE(single.isMultiFolder());
    EXPECT_EQ(single.folders().size(), 1);
    single.mainFolderName = QStringLiteral("Mine");
    EXPECT_EQ(single.mainFolder().name, "Mine");

    ProjectFolder sameID = extra("/q");
    Project multi = project("/p", {extra("/p/sub"), sameID});
    // An extra folder is given the project's own id to force a clash. The lookup has to return the
    // main folder, so "/p" is expected and not "/q".
    multi.extraFolders->last().id = multi.id;
    EXPECT_TRUE(multi.isMultiFolder());
    EXPECT_EQ(multi.folder(multi.id)->path, "/p");
    EXPECT_EQ(multi.folder(multi.extraFolders->first().id)->path, "/p/sub");
    EXPECT_FALSE(multi.folder(QUuid::createUuid()));
}

TEST(Project, PathRules)
{
    const Project p = project("/p", {extra("/p/sub")});
    const struct {
        const char *path;
        // The deepest matching folder wins: "/p/sub/x.txt" lies in both folders and goes to
        // "/p/sub". Whole path parts are compared, so "/p/subway/x" belongs to "/p" only, and
        // "/pq" to neither. Null stands for no folder.
        const char *containing;
    } containing[] = {{"/p/sub/x.txt", "/p/sub"}, {"/p/subway/x", "/p"}, {"/p", "/p"}, {"/p/sub", "/p/sub"}, {"/q", nullptr}, {"/pq", nullptr}};
    for (const auto &c : containing) {
        const auto folder = p.folderContaining(c.path);
        // A missing folder and a null expectation both turn into an empty string, so they compare
        // equal.
        EXPECT_EQ(folder ? folder->path : QString(), QString::fromUtf8(c.containing)) << c.path;
    }

    const Project only = project("/p");
    const struct {
        const char *path;
        // Overlap means that one path lies strictly inside the other, in either direction: "/p/x"
        // is below the folder and "/" is above it. The same path is not an overlap.
        bool overlaps;
    } overlapCases[] = {{"/p", false}, {"/p/x", true}, {"/", true}, {"/pq", false}, {"/q", false}};
    for (const auto &c : overlapCases)
        EXPECT_EQ(only.overlaps(c.path), c.overlaps) << c.path;

    Project two = project("/p", {extra("/q/sub")});
    // The optional id leaves one folder out of the check. Without "/q/sub", the path
    // "/q/sub/deeper" touches nothing, but "/p/deeper" still lies inside the main folder.
    const QUuid subID = two.extraFolders->first().id;
    EXPECT_FALSE(two.overlaps("/q/sub"));
    EXPECT_TRUE(two.overlaps("/q/sub/deeper"));
    EXPECT_FALSE(two.overlaps("/q/sub/deeper", subID));
    EXPECT_TRUE(two.overlaps("/p/deeper", subID));

    // The first path has to be strictly inside the second, and a trailing slash on the outer path
    // makes no difference. The root has to work as an outer path too, although it is nothing but a
    // slash.
    EXPECT_TRUE(Project::isPath("/p/x", "/p/"));
    EXPECT_FALSE(Project::isPath("/px", "/p/"));
    EXPECT_FALSE(Project::isPath("/p/", "/p/"));
    EXPECT_TRUE(Project::isPath("/a", "/"));
    // Unlike isPath, this also accepts the folder itself.
    EXPECT_TRUE(only.isInMainFolder("/p"));
    EXPECT_TRUE(only.isInMainFolder("/p/a/b"));
    EXPECT_FALSE(only.isInMainFolder("/pa"));
}

TEST(Project, LinkedRepositories)
{
    // Four extra folders give two pairs. "/b" names the same repository as "/a" in other letter
    // case and is dropped, "/d" has no repository, and the first spelling found is the one kept.
    ProjectFolder first = extra("/a");
    first.gitHubRepository = GitHubRepository::make("Owner", "Repo");
    ProjectFolder second = extra("/b");
    second.gitHubRepository = GitHubRepository::make("owner", "repo");
    ProjectFolder third = extra("/c");
    third.gitHubRepository = GitHubRepository::make("other", "thing");
    const Project p = project("/p", {first, second, extra("/d"), third});

    const auto pairs = p.linkedRepositories();
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].folder.path, "/a");
    EXPECT_EQ(pairs[0].repository.fullName(), "Owner/Repo");
    EXPECT_EQ(pairs[1].folder.path, "/c");
    // This asks about an exact spelling: "/b" holds "owner/repo" even though its pair is left out
    // of the list above, while no folder holds the capitals of the next line.
    EXPECT_TRUE(p.isLinked(*GitHubRepository::make("owner", "repo")));
    EXPECT_FALSE(p.isLinked(*GitHubRepository::make("OWNER", "REPO")));

    Project mainLinked = project("/p");
    mainLinked.gitHubRepository = GitHubRepository::make("x", "y");
    ASSERT_EQ(mainLinked.linkedRepositories().size(), 1);
    EXPECT_EQ(mainLinked.linkedRepositories().first().folder.id, mainLinked.id);
}

TEST(Project, JsonRoundTripKeepsOnlyKnownKeys)
{
    Project p = project("/p", {extra("/q")});
    // The length is given because the data starts with a zero byte, which would otherwise end it:
    // 3 bytes plus 8 letters make 11. The literal is split so that the "b" is not read as another
    // hex digit after \xff.
    p.folderBookmark = QByteArray("\x00\x01\xff" "bookmark", 11);
    p.gitHubRepository = GitHubRepository::make("acme", "tools");
    p.mainFolderName = QStringLiteral("Main");
    p.extraFolders->first().isInside = true;
    p.extraFolders->first().bookmark = QByteArray("b");
    p.status = ProjectStatus::shipped;

    LibraryData data;
    data.projects = {p};
    data.inbox = {InboxIdea{QUuid::createUuid(), "Idea", "Details", p.createdAt}};
    const QByteArray bytes = LibraryData::encode(data);
    // Ids are written in capitals and without braces, while QUuid prints small letters, hence the
    // conversion.
    EXPECT_TRUE(bytes.contains(p.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    // This is 1'700'000'000 seconds, the creation time set by the helper, in UTC.
    EXPECT_TRUE(bytes.contains("\"2023-11-14T22:13:20Z\""));
    EXPECT_TRUE(bytes.contains(p.folderBookmark->toBase64()));
    const auto decoded = LibraryData::decode(bytes);
    ASSERT_TRUE(decoded) << qPrintable(decoded.error());
    EXPECT_EQ(*decoded, data);
    // Equal projects need equal hashes, or lookups in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(decoded->projects.first()), qHash(p));

    // Unknown keys are dropped; absent optionals are not written; an empty folder list stays.
    const auto minimal = decodeProject(validProject + R"(, "color": "red", "mainFolderName": null, "extraFolders": []})");
    ASSERT_TRUE(minimal) << qPrintable(minimal.error());
    const Project read = minimal->projects.first();
    EXPECT_EQ(read.id.toString(QUuid::WithoutBraces), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // An explicit null counts as absent for an optional key. A required key such as "name" is
    // refused when null, as the next test shows.
    EXPECT_FALSE(read.mainFolderName);
    EXPECT_FALSE(read.isMultiFolder());
    const QJsonObject written = read.toJson();
    EXPECT_FALSE(written.contains("color"));
    EXPECT_FALSE(written.contains("mainFolderName"));
    EXPECT_FALSE(written.contains("folderBookmark"));
    EXPECT_FALSE(written.contains("gitHubRepository"));
    EXPECT_EQ(written.value("id").toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(Project, DecodingFailsOnBadValues)
{
    // Each row adds one bad value and closes the object. The error has to name the key, with the
    // position for nested ones, as in "extraFolders[0].id". There is no conversion: the number 1
    // is not taken as true for isInside, nor 3 as text for summary.
    const struct {
        const char *change;
        const char *keyInMessage;
    } cases[] = {
        {R"(, "status": "Active"})", "status"},
        {R"(, "status": "done"})", "status"},
        {R"(, "createdAt": ""})", "createdAt"},
        {R"(, "gitHubRepository": {"owner": "has space", "name": "r"}})", "gitHubRepository"},
        {R"(, "extraFolders": [{"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "x", "path": "/x",
             "gitHubRepository": {"owner": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "name": "r"}}]})",
         "extraFolders[0].gitHubRepository"},
        {R"(, "extraFolders": [{"id": "not-a-uuid", "name": "x", "path": "/x"}]})", "extraFolders[0].id"},
        {R"(, "extraFolders": [{"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "x", "path": "/x", "isInside": 1}]})",
         "isInside"},
        {R"(, "folderBookmark": "not base64!"})", "folderBookmark"},
        {R"(, "name": null})", "name"},
        {R"(, "summary": 3})", "summary"},
    };
    for (const auto &c : cases) {
        // Later keys win in QJsonDocument, so appending a key replaces the valid value.
        const auto result = decodeProject(validProject + c.change);
        // The error is read on the next line and exists only after a failure, so a success has to
        // stop the test here.
        ASSERT_FALSE(result) << c.change;
        EXPECT_TRUE(result.error().contains(c.keyInMessage)) << qPrintable(result.error());
    }
    // The unchanged project decodes, which shows that the failures above come from the appended
    // keys and not from the base text.
    EXPECT_TRUE(decodeProject(validProject + "}"));
    EXPECT_FALSE(LibraryData::decode(R"({"schemaVersion": 1, "inbox": []})"));
    // The schema version must be a whole number; 1.5 is not rounded down to 1.
    EXPECT_FALSE(LibraryData::decode(R"({"schemaVersion": 1.5, "inbox": [], "projects": []})"));
    EXPECT_FALSE(LibraryData::decode(""));
    EXPECT_FALSE(LibraryData::decode("{}"));
}
