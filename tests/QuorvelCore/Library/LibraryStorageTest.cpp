/*
 * Checks how the library file is written, read, moved aside and left alone. save and load are
 * compared byte by byte against a fixed JSON text, and damaged variants of that text go through
 * load to see which are kept under another name. Here load may rename an unusable file, while read
 * only looks. Further tests cover symbolic links, older and newer formats, paths that cannot be
 * read or created, and the data folder set through the environment. A fixed clock makes the dates
 * and the names of kept files predictable.
 */
#include "QuorvelCore/Library/LibraryStorage.h"

#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::EnvironmentGuard;
using quorvel::test::TempDir;

namespace {

// Stands in for the current time, so a file moved aside gets 2026-05-04T09-30-00Z in its name on
// each run.
const QDateTime fixedNow = QDateTime(QDate(2026, 5, 4), QTime(9, 30, 0), Qt::UTC);

// The Quorvel folder is not created here: a test makes it itself or leaves that to save.
LibraryStorage storageIn(const TempDir &dir)
{
    LibraryStorage storage(dir.filePath("Quorvel/library.json"));
    storage.setClock([] { return fixedNow; });
    return storage;
}

// Holds values that are easy to lose on the way to disk and back: accents and curly quotes, a
// slash, raw bytes, a nested folder and an empty text.
LibraryData sampleLibrary()
{
    Project project;
    project.id = QUuid::fromString(QStringLiteral("{6f1c3b9e-0a2d-4c8e-9b7a-1d2e3f405162}"));
    project.name = QStringLiteral("Café “App”");
    project.summary = QStringLiteral("A/B");
    project.status = ProjectStatus::paused;
    project.folderPath = QStringLiteral("/home/u/app");
    project.folderBookmark = QByteArray("bookmark bytes");
    project.gitHubRepository = GitHubRepository::make("acme", "app");
    // The 250 ms must not survive encoding. The file says 09:30:00Z, and after loading createdAt
    // equals fixedNow exactly.
    project.createdAt = fixedNow.addMSecs(250);
    project.updatedAt = fixedNow.addDays(1);
    ProjectFolder folder;
    folder.id = QUuid::fromString(QStringLiteral("{0a0b0c0d-1111-2222-3333-444455556666}"));
    folder.name = QStringLiteral("server");
    folder.path = QStringLiteral("/home/u/app/server");
    folder.isInside = true;
    project.extraFolders = QList<ProjectFolder>{folder};
    InboxIdea idea{QUuid::fromString(QStringLiteral("{99999999-8888-7777-6666-555555555555}")), "Idea", "", fixedNow};
    return LibraryData{1, {project}, {idea}};
}

} // namespace

TEST(LibraryStorage, SavesAndLoadsTheSameBytes)
{
    TempDir dir;
    const LibraryStorage storage = storageIn(dir);
    auto first = storage.load();
    ASSERT_TRUE(first);
    // No file yet is a normal result of kind empty, not an error, and merely loading must not
    // create the folder.
    EXPECT_EQ(first->kind, LibraryStorage::LoadResult::Kind::empty);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Quorvel")));

    const LibraryData data = sampleLibrary();
    ASSERT_TRUE(storage.save(data));
    const QByteArray bytes = dir.read("Quorvel/library.json");
    // Saving the same data again must give the same bytes, so nothing but the data may influence
    // the output.
    ASSERT_TRUE(storage.save(data));
    EXPECT_EQ(dir.read("Quorvel/library.json"), bytes);

    // The exact bytes: sorted keys, upper-case identifiers, whole-second UTC dates, Base64.
    const QByteArray golden = R"({
    "inbox": [
        {
            "createdAt": "2026-05-04T09:30:00Z",
            "details": "",
            "id": "99999999-8888-7777-6666-555555555555",
            "title": "Idea"
        }
    ],
    "projects": [
        {
            "createdAt": "2026-05-04T09:30:00Z",
            "extraFolders": [
                {
                    "id": "0A0B0C0D-1111-2222-3333-444455556666",
                    "isInside": true,
                    "name": "server",
                    "path": "/home/u/app/server"
                }
            ],
            "folderBookmark": "Ym9va21hcmsgYnl0ZXM=",
            "folderPath": "/home/u/app",
            "gitHubRepository": {
                "name": "app",
                "owner": "acme"
            },
            "id": "6F1C3B9E-0A2D-4C8E-9B7A-1D2E3F405162",
            "name": "Café “App”",
            "status": "paused",
            "summary": "A/B",
            "updatedAt": "2026-05-05T09:30:00Z"
        }
    ],
    "schemaVersion": 1
}
)";
    // The lower-case identifiers of the sample come out in upper case, the accents stay as plain
    // UTF-8, the slash in A/B is not escaped, and the empty details text is still written.
    EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(golden));

    auto loaded = storage.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->kind, LibraryStorage::LoadResult::Kind::loaded);
    // Compared in encoded form because the loaded data has lost the 250 ms of the sample and would
    // not equal it field by field.
    EXPECT_EQ(LibraryStorage::encode(loaded->data), bytes);
    EXPECT_EQ(loaded->data.projects.first().createdAt, fixedNow);
    EXPECT_EQ(storage.read(), loaded->data);
}

TEST(LibraryStorage, MovesAsideWhatItCannotUse)
{
    // Each damaged variant below changes one value of a valid file, so a refusal can only come
    // from that value. The replacements rely on the exact spacing of the encoder: if it changed,
    // replace would match nothing and the case would test an intact file.
    const QByteArray valid = LibraryStorage::encode(sampleLibrary());
    QByteArray newer = valid;
    newer.replace("\"schemaVersion\": 1", "\"schemaVersion\": 2");
    QByteArray badDate = valid;
    badDate.replace("\"2026-05-05T09:30:00Z\"", "\"\"");
    QByteArray badOwner = valid;
    badOwner.replace("\"owner\": \"acme\"", "\"owner\": \"has space\"");
    // An empty file is treated as damaged, not as an empty library. The next two are valid JSON
    // without the expected content, and the fourth is not valid UTF-8. Only the newer format gets
    // a reason of its own, with its number in it.
    const struct {
        QByteArray bytes;
        const char *reasonStart;
    } cases[] = {
        {"", "It could not be read: "},
        {"{}", "It could not be read: "},
        {"[1, 2]", "It could not be read: "},
        {"\xff\xfe garbage", "It could not be read: "},
        {badDate, "It could not be read: "},
        {badOwner, "It could not be read: "},
        {newer, "It was saved by a newer version of Quorvel (format 2)."},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const LibraryStorage storage = storageIn(dir);
        dir.write("Quorvel/library.json", c.bytes);
        auto result = storage.load();
        // Moving the file aside counts as success, with the kind and reason telling what happened.
        // The error side is for when the file could not be moved either, as further down.
        ASSERT_TRUE(result) << qPrintable(result.error().message());
        ASSERT_EQ(result->kind, LibraryStorage::LoadResult::Kind::movedAside) << c.bytes.constData();
        EXPECT_TRUE(result->reason.startsWith(c.reasonStart)) << qPrintable(result->reason);
        // The time comes from the fixed clock, with hyphens in place of the colons.
        const QString aside = dir.filePath("Quorvel/library.unreadable-2026-05-04T09-30-00Z.json");
        EXPECT_EQ(result->backupPath, aside);
        EXPECT_EQ(dir.read("Quorvel/library.unreadable-2026-05-04T09-30-00Z.json"), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(storage.fileURL()));
        // A second unusable file in the same second is not moved over the first.
        dir.write("Quorvel/library.json", "second");
        // The clock has not advanced, so the name for the kept file is already taken. load must
        // fail and leave both files as they are.
        auto again = storage.load();
        EXPECT_FALSE(again);
        EXPECT_EQ(dir.read("Quorvel/library.json"), "second");
        EXPECT_EQ(dir.read("Quorvel/library.unreadable-2026-05-04T09-30-00Z.json"), c.bytes);
        // The next save writes a fresh file beside the kept one.
        QFile::remove(storage.fileURL());
        ASSERT_TRUE(storage.save(sampleLibrary()));
        EXPECT_EQ(dir.read("Quorvel/library.unreadable-2026-05-04T09-30-00Z.json"), c.bytes);
    }
}

TEST(LibraryStorage, FollowsALibraryKeptElsewhere)
{
    TempDir dir;
    const LibraryStorage storage = storageIn(dir);
    dir.write("synced/library.json", LibraryStorage::encode(sampleLibrary()));
    dir.mkdir("Quorvel");
    // The relative target is resolved from the folder of the link, so from Quorvel it leads to
    // synced/library.json.
    ASSERT_TRUE(QFile::link("../synced/library.json", storage.fileURL()));

    auto loaded = storage.load();
    ASSERT_TRUE(loaded) << qPrintable(loaded.error().message());
    ASSERT_EQ(loaded->kind, LibraryStorage::LoadResult::Kind::loaded);
    EXPECT_EQ(LibraryStorage::encode(loaded->data), LibraryStorage::encode(sampleLibrary()));
    LibraryData changed = sampleLibrary();
    changed.inbox.clear();
    // The save has to go through the link. Renaming a new file over the link's own path would
    // replace it with a plain file and leave the synced copy out of date.
    ASSERT_TRUE(storage.save(changed));
    EXPECT_TRUE(QFileInfo(storage.fileURL()).isSymLink());
    EXPECT_EQ(dir.read("synced/library.json"), LibraryStorage::encode(changed));
    // If read failed, the empty fallback would not match, because changed still holds its project.
    EXPECT_EQ(LibraryStorage::encode(storage.read().value_or(LibraryData{})), LibraryStorage::encode(changed));

    // An unusable file moves aside where it is; the link stays and the next save writes
    // a fresh file where it leads.
    dir.write("synced/library.json", "{}");
    auto moved = storage.load();
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->kind, LibraryStorage::LoadResult::Kind::movedAside);
    // The kept file lies next to the real one in synced, not next to the link in Quorvel.
    EXPECT_EQ(moved->backupPath, dir.filePath("synced/library.unreadable-2026-05-04T09-30-00Z.json"));
    EXPECT_TRUE(QFileInfo(storage.fileURL()).isSymLink());
    ASSERT_TRUE(storage.save(changed));
    EXPECT_EQ(dir.read("synced/library.json"), LibraryStorage::encode(changed));

    // A link that leads to itself is neither read nor replaced.
    const LibraryStorage looped(dir.filePath("loop.json"));
    ASSERT_TRUE(QFile::link("loop.json", looped.fileURL()));
    EXPECT_FALSE(looped.load());
    EXPECT_FALSE(looped.save(changed));
    EXPECT_TRUE(QFileInfo(looped.fileURL()).isSymLink());
}

TEST(LibraryStorage, VersionsAndExtraKeys)
{
    TempDir dir;
    const LibraryStorage storage = storageIn(dir);
    QByteArray old = LibraryStorage::encode(sampleLibrary());
    // An older format number loads, and the number is kept in the data as it was read.
    old.replace("\"schemaVersion\": 1", "\"schemaVersion\": 0");
    // A key the program does not know does not make the file unusable, but it is dropped when the
    // data is encoded again.
    old.replace("\"summary\": \"A/B\"", "\"summary\": \"A/B\", \"future\": {\"x\": 1}");
    // This matches only the repository, since the project and the extra folder have other names.
    // The .git ending is removed on loading, so app.git becomes app.
    old.replace("\"name\": \"app\"", "\"name\": \"app.git\"");
    dir.write("Quorvel/library.json", old);
    auto loaded = storage.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->kind, LibraryStorage::LoadResult::Kind::loaded);
    EXPECT_EQ(loaded->data.schemaVersion, 0);
    EXPECT_EQ(loaded->data.projects.first().gitHubRepository->name(), "app");
    EXPECT_FALSE(LibraryStorage::encode(loaded->data).contains("future"));

    QByteArray five = LibraryStorage::encode(sampleLibrary());
    five.replace("\"schemaVersion\": 1", "\"schemaVersion\": 5");
    dir.write("Quorvel/library.json", five);
    // load would move a file of format 5 aside. read returns its content with the number 5 and
    // leaves the file untouched.
    const auto read = storage.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->schemaVersion, 5);
    EXPECT_EQ(dir.read("Quorvel/library.json"), five);
}

TEST(LibraryStorage, FailuresLeaveFilesAlone)
{
    TempDir dir;
    // A library file that cannot be read is neither loaded nor moved.
    dir.mkdir("Quorvel/library.json");
    const LibraryStorage storage = storageIn(dir);
    EXPECT_FALSE(storage.load());
    EXPECT_TRUE(QFileInfo(storage.fileURL()).isDir());
    EXPECT_FALSE(storage.read());

    // A file that cannot even be looked at (here a loop of links on the way) may exist:
    // it must not pass for an absent one, which a later save would replace.
    QFile::link(dir.filePath("loop"), dir.filePath("loop"));
    const LibraryStorage unseen(dir.filePath("loop/library.json"));
    const auto unseenLoad = unseen.load();
    EXPECT_FALSE(unseenLoad);

    // A folder that cannot be made fails the save.
    dir.write("blocker", "x");
    // blocker is a regular file, so no folder can be created below it.
    const LibraryStorage blocked(dir.filePath("blocker/Quorvel/library.json"));
    EXPECT_FALSE(blocked.save(sampleLibrary()));
    EXPECT_EQ(dir.read("blocker"), "x");
}

TEST(LibraryStorage, DefaultLocation)
{
    TempDir dir;
    // The variable names the data folder; the file name library.json is added to it.
    const EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.filePath("data"));
    const auto file = LibraryStorage::defaultFileURL();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dir.filePath("data/library.json"));
}

TEST(LibraryStorage, ClaudeRunFolderIsPrivateAndInTheDataFolder)
{
    TempDir dir;
    const EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.filePath("data"));
    // This first call also creates data/claude-run, which the renames below depend on.
    const auto folder = LibraryStorage::claudeRunFolder();
    // A link in its place is never followed.
    TempDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("data/other")));
    // The real folder makes way, and the link then takes its name, so the second call meets a link
    // exactly where it expects its own folder.
    ASSERT_TRUE(QFile::rename(dir.filePath("data/claude-run"), dir.filePath("data/moved")));
    ASSERT_TRUE(QFile::rename(dir.filePath("data/other"), dir.filePath("data/claude-run")));
    const auto linked = LibraryStorage::claudeRunFolder();

    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.filePath("data/claude-run"));
    EXPECT_EQ(QFileInfo(*folder).permissions() & (QFile::ReadGroup | QFile::ExeOther), QFile::Permissions());
    // The call must report an error that mentions the link, not return the folder it points to.
    ASSERT_FALSE(linked);
    EXPECT_TRUE(linked.error().message().contains(u"symbolic link")) << qPrintable(linked.error().message());
}
