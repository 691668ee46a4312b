/*
 * Checks exporting a library as a backup, reading one back, and restoring it over a library in
 * use. A backup goes from exportData through readBackup into restore, which first keeps a copy of
 * the current library, then takes over the backup and writes it to disk at once. If saving is
 * blocked or the copy cannot be kept, restore must fail and leave the library as it was. A
 * ProjectLibrary made with nullopt has no storage and lives only in memory.
 */
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;
using RestoreError = ProjectLibrary::RestoreError;

namespace {

// Builds the backup the way a user would get one, by exporting a library in memory and reading the
// bytes back. If reading fails, the expectation records it and an empty library is returned so the
// caller can go on.
LibraryData backupWithOneProject(const QString &folder)
{
    ProjectLibrary source(std::nullopt);
    source.addProject(folder);
    source.addInboxIdea("From the backup", "");
    auto data = ProjectLibrary::readBackup(source.exportData());
    EXPECT_TRUE(data);
    return data.valueOr(LibraryData{});
}

} // namespace

TEST(ProjectLibraryBackup, ReadsOnlyBackupsItUnderstands)
{
    ProjectLibrary library(std::nullopt);
    library.addInboxIdea("Idea", "");
    const QByteArray exported = library.exportData();
    const auto back = ProjectLibrary::readBackup(exported);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->inbox.first().title, "Idea");

    // Only a higher format number is refused as newer. A lower one is accepted, even -3, while
    // text that is not JSON and JSON without a library both count as unreadable.
    QByteArray newer = exported;
    newer.replace("\"schemaVersion\": 1", "\"schemaVersion\": 2");
    QByteArray older = exported;
    older.replace("\"schemaVersion\": 1", "\"schemaVersion\": -3");
    EXPECT_EQ(ProjectLibrary::readBackup(newer).error().kind(), RestoreError::Kind::newerVersion);
    EXPECT_EQ(ProjectLibrary::readBackup("not json").error().kind(), RestoreError::Kind::unreadable);
    EXPECT_EQ(ProjectLibrary::readBackup("{}").error().kind(), RestoreError::Kind::unreadable);
    EXPECT_TRUE(ProjectLibrary::readBackup(older));

    // The kind copyNotKept is not in this table; the last test checks that its message is not
    // empty.
    const struct {
        RestoreError::Kind kind;
        const char *message;
        const char *suggestion;
    } texts[] = {
        {RestoreError::Kind::unreadable, "This file isn’t a Quorvel backup.", "Choose a file made with File › Export Backup…"},
        {RestoreError::Kind::newerVersion, "This backup was made by a newer version of Quorvel.", "Update Quorvel, then try again."},
        {RestoreError::Kind::savingBlocked, "Quorvel can’t save right now, so it won’t replace your library.",
         "Quit and reopen Quorvel, then try again."},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(RestoreError(t.kind).message(), QString::fromUtf8(t.message));
        EXPECT_EQ(RestoreError(t.kind).recoverySuggestion(), QString::fromUtf8(t.suggestion));
    }
}

TEST(ProjectLibraryBackup, RestoreKeepsACopyAndWritesAtOnce)
{
    TempDir dir;
    const QString file = dir.filePath("data/library.json");
    ProjectLibrary library{LibraryStorage(file)};
    library.addProject(dir.mkdir("old"));
    // Puts the old library on disk, so its exact bytes can be compared with the copy that restore
    // keeps.
    library.saveNow();
    const QByteArray before = dir.read("data/library.json");
    library.setClock([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 30, 0), Qt::UTC); });

    const LibraryData backup = backupWithOneProject(dir.mkdir("restored"));
    // On success restore returns the path of the copy. Its name carries the time of the clock set
    // above, and its content must be what the file held before.
    const auto copy = library.restore(backup);
    ASSERT_TRUE(copy) << qPrintable(copy.error().message());
    EXPECT_EQ(*copy, dir.filePath("data/library.before-restore-2026-05-04T09-30-00Z.json"));
    EXPECT_EQ(dir.read("data/library.before-restore-2026-05-04T09-30-00Z.json"), before);
    EXPECT_EQ(library.projects(), backup.projects);
    EXPECT_EQ(library.inbox(), backup.inbox);
    // The backup has one project, so one entry means that the replaced project's entry is gone as
    // well.
    EXPECT_EQ(library.folderAvailability().size(), 1);
    // restore has already written the file, so no delayed save may be left over.
    EXPECT_FALSE(library.hasPendingSave());
    EXPECT_EQ(dir.read("data/library.json"), LibraryStorage::encode(backup));
}

TEST(ProjectLibraryBackup, RestoresWithinOneSecondKeepEveryCopy)
{
    TempDir dir;
    ProjectLibrary library{LibraryStorage(dir.filePath("data/library.json"))};
    library.addInboxIdea("The original", "");
    // No saveNow comes before the first restore, so the copy has to include what the library holds
    // in memory at that moment.
    const QByteArray original = library.exportData();
    library.setClock([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 30, 0), Qt::UTC); });
    const LibraryData backup = backupWithOneProject(dir.mkdir("restored"));
    const QString stem = dir.filePath("data/library.before-restore-2026-05-04T09-30-00Z");
    // The clock stands still, so all three copies want the same name. The second and third get -2
    // and -3 instead of overwriting an earlier one.
    EXPECT_EQ(library.restore(backup).valueOr(std::nullopt), stem + ".json");
    EXPECT_EQ(library.restore(backup).valueOr(std::nullopt), stem + "-2.json");
    EXPECT_EQ(library.restore(backup).valueOr(std::nullopt), stem + "-3.json");
    EXPECT_EQ(dir.read("data/library.before-restore-2026-05-04T09-30-00Z.json"), original);
    // The second copy was taken after the first restore, so it holds the backup and not the
    // original.
    EXPECT_EQ(dir.read("data/library.before-restore-2026-05-04T09-30-00Z-2.json"), LibraryStorage::encode(backup));
}

TEST(ProjectLibraryBackup, RestoreWithoutStorageOrWhileBlocked)
{
    TempDir dir;
    ProjectLibrary memoryOnly(std::nullopt);
    const LibraryData backup = backupWithOneProject(dir.mkdir("p"));
    const auto none = memoryOnly.restore(backup);
    // Two layers: the restore itself succeeded, but the path inside is empty because without
    // storage there is no file to copy.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(memoryOnly.projects(), backup.projects);

    // A folder in the place of the file makes it unreadable, which blocks saving. restore must
    // then refuse before it takes over any projects.
    dir.mkdir("blocked/library.json");
    ProjectLibrary blocked{LibraryStorage(dir.filePath("blocked/library.json"))};
    const auto refused = blocked.restore(backup);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), RestoreError::Kind::savingBlocked);
    EXPECT_TRUE(blocked.projects().isEmpty());
    EXPECT_TRUE(ProjectLibrary::readBackup(blocked.exportData()));
    // The folder standing in for the file is still the only entry, so the refused restore left no
    // copy behind.
    EXPECT_EQ(QDir(dir.filePath("blocked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"library.json"});

    // When the copy cannot be kept, nothing is replaced.
    dir.write("file", "x");
    // file is a regular file, so nothing can be stored below it. The library still accepts changes
    // in memory, and the restore gets as far as the copy before it fails.
    ProjectLibrary unkeepable{LibraryStorage(dir.filePath("file/library.json"))};
    unkeepable.addInboxIdea("Keep me", "");
    const auto failed = unkeepable.restore(backup);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), RestoreError::Kind::copyNotKept);
    EXPECT_FALSE(failed.error().message().isEmpty());
    // The idea is still first in the inbox, so the failed copy stopped the restore before the data
    // in memory was replaced.
    EXPECT_EQ(unkeepable.inbox().first().title, "Keep me");
}
