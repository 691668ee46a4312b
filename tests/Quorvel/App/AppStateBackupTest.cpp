/*
 * Covers both directions of a library backup. An export runs from beginExport, through writing the
 * document, to exportFinished, which posts a notice on success, raises an alert on an error and
 * stays silent on a cancel. An import takes two steps: backupPicked reads and judges the file and
 * leaves a pending restore, and confirmRestore then replaces the library. The tests share nothing
 * but the alert expected for a file that is no backup.
 */
#include "AppStateFixture.h"

#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// Four different inputs in the import table end in this one alert: foreign JSON, garbage, a FIFO
// and an oversized file.
const AlertContent notABackup {u"This file isn’t a Quorvel backup."_qs, u"Choose a file made with File › Export Backup…"_qs};

TEST(AppStateBackup, ExportSavesTheLibrarysBytesAndReportsWhereOrWhy)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    fixture.library->addProject(fixture.data.mkdir("app"));
    state.beginExport();
    ASSERT_TRUE(state.isExporting());
    ASSERT_TRUE(state.exportDocument());
    EXPECT_EQ(state.exportDocument()->data, fixture.library->exportData());

    const QString path = fixture.data.filePath("Backup.json");
    // The write has to come before exportFinished, because that call drops the document holding
    // the bytes.
    ASSERT_TRUE(state.exportDocument()->write(path));
    state.exportFinished(path);
    EXPECT_EQ(state.exportDocument(), std::nullopt);
    EXPECT_EQ(fixture.library->notice(), u"Backup saved to "_qs + path + u"."_qs);
    EXPECT_EQ(fixture.data.read("Backup.json"), fixture.library->exportData());

    // A folder that cannot be written (a path through a regular file, so root meets it too).
    state.beginExport();
    fixture.data.write("file", "x");
    const auto failed = state.exportDocument()->write(fixture.data.filePath("file/Backup.json"));
    ASSERT_FALSE(failed);
    state.exportFinished(std::nullopt, failed.error());
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"The backup couldn’t be saved."_qs);
    // Only the end of the message is compared, which leaves its beginning free to vary with the
    // write error.
    EXPECT_TRUE(state.alert()->message.endsWith(u" Try a different location, such as your Documents folder."));

    // A cancel says nothing.
    state.setAlert(std::nullopt);
    state.beginExport();
    // With neither a path nor an error the call counts as a cancel; the failed export above passed
    // the error as the second argument.
    state.exportFinished(std::nullopt);
    EXPECT_EQ(state.alert(), std::nullopt);
    EXPECT_EQ(state.exportDocument(), std::nullopt);
}

TEST(AppStateBackup, TheDefaultNameCarriesTheDateInUtc)
{
    const test::TimeZoneGuard tokyo("Asia/Tokyo");
    // 00:30 on the 5th in Tokyo is still the 4th in UTC.
    const QDateTime halfPastMidnight = QDateTime(QDate(2026, 5, 5), QTime(0, 30), Qt::LocalTime);
    EXPECT_EQ(LibraryBackup::defaultFilename(halfPastMidnight), u"Quorvel Backup 2026-05-04"_qs);
}

TEST(AppStateBackup, ImportReadsOnlyARegularFileOfAtMostTheLibrarysSize)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    LibraryData one;
    one.projects.append(Project {});
    one.projects.first().id = QUuid::createUuid();
    one.projects.first().name = "Atlas";
    one.projects.first().folderPath = "/nowhere/atlas";
    one.projects.first().createdAt = one.projects.first().updatedAt = QDateTime(QDate(2026, 1, 1), QTime(), Qt::UTC);
    const QString valid = fixture.data.write("valid.json", LibraryData::encode(one));
    LibraryData newer = one;
    // This copy differs from the valid backup in its version number alone, so nothing else can
    // cause its alert.
    newer.schemaVersion = 2;
    const QString newerFile = fixture.data.write("newer.json", LibraryData::encode(newer));
    const QString notLibrary = fixture.data.write("other.json", R"({"hello": "world"})");
    const QString garbage = fixture.data.write("garbage.json", "\x00\xff not json");
    const QString fifo = fixture.data.filePath("fifo.json");
    // Opening a FIFO for reading normally blocks until a writer turns up, and none ever does here.
    // A plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = fixture.data.filePath("huge.json");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(LibraryStorage::maxFileSize + 1)); // sparse: takes no disk
    }
    const QString link = fixture.data.filePath("link.json");
    ASSERT_TRUE(QFile::link(valid, link));

    const struct {
        const char *name;
        QString path;
        std::optional<AlertContent> alert;
    } cases[] = {
        {"JSON that is not a library", notLibrary, notABackup},
        {"garbage", garbage, notABackup},
        {"a FIFO never hangs the window", fifo, notABackup},
        {"over the library's cap", huge, notABackup},
        {"a newer format", newerFile,
         AlertContent {u"This backup was made by a newer version of Quorvel."_qs, u"Update Quorvel, then try again."_qs}},
        {"a link the user chose stands for its file", link, std::nullopt},
        {"a valid backup", valid, std::nullopt},
    };
    for (const auto &c : cases) {
        // Both results are cleared before each case, or a leftover from the previous one could
        // satisfy the checks below.
        state.setAlert(std::nullopt);
        state.setPendingRestore(std::nullopt);
        state.backupPicked(c.path);
        EXPECT_EQ(state.alert(), c.alert) << c.name;
        // A pick ends in either an alert or a pending restore, never both and never neither.
        EXPECT_EQ(state.pendingRestore().has_value(), !c.alert) << c.name;
    }
    // This reads what the last case left behind, so the valid backup must stay at the end of the
    // table.
    EXPECT_EQ(state.pendingRestore()->backup, one);

    state.setPendingRestore(std::nullopt);
    state.backupPicked(fixture.data.filePath("missing.json"));
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, u"That backup couldn’t be opened."_qs);
    EXPECT_FALSE(state.alert()->message.isEmpty());

    state.setAlert(std::nullopt);
    state.backupPicked(std::nullopt);
    EXPECT_EQ(state.alert(), std::nullopt) << "a cancel says nothing";
}

TEST(AppStateBackup, RestoreReplacesTheLibraryAndSaysWhereTheOldOneIs)
{
    // The second round has a library without a file, so there is no old copy whose place the
    // notice could name.
    for (const bool withFile : {true, false}) {
        AppStateFixture fixture(withFile);
        AppState &state = fixture.make();
        fixture.library->addProject(fixture.data.mkdir("old"));
        // An empty backup makes the replacement easy to see: the project added above must be gone,
        // and the notice must count 0 projects.
        LibraryData backup;
        state.setPendingRestore(PendingRestore {backup, fixture.data.filePath("empty.json")});
        // A selection is set first, so that finding none after the restore proves it was cleared.
        state.setSelection(SidebarItem::board());
        state.confirmRestore();
        EXPECT_EQ(state.pendingRestore(), std::nullopt);
        EXPECT_EQ(state.alert(), std::nullopt);
        EXPECT_TRUE(fixture.library->projects().isEmpty());
        EXPECT_EQ(state.selection(), std::nullopt) << "an empty library selects nothing";
        ASSERT_TRUE(fixture.library->notice());
        EXPECT_TRUE(fixture.library->notice()->startsWith(u"Restored 0 projects from empty.json."));
        EXPECT_EQ(fixture.library->notice()->contains(u" Your previous library was kept at "), withFile);
    }
}

} // namespace
