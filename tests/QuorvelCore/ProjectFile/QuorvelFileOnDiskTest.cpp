/*
 * Runs the edits of QuorvelFileOnDisk on real files in a temporary folder and checks both the
 * answer and what is left on disk. A test writes a project file, calls an operation with the
 * folder that holds it, then compares the bytes, and often the inode, with those from before. That
 * tells apart an edit that was written, one that succeeded with nothing to do and one that was
 * refused. Refusals come back as error values whose reason and message are checked too.
 */
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TimeZoneGuard.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using Section = QuorvelFile::Section;
using MoveError = QuorvelFile::MoveError;

namespace {

// The tests count on these contents: `a` is open in Now, `b` is open in Next, and there is one
// reminder, whose key is "2026-05-04 09:00 Call".
const QByteArray sample = "---\nstatus: active\n---\n## Now\n- [ ] a\n## Next\n- [ ] b\n"
                          "## Reminders\n- 2026-05-04 09:00 Call\n";

// The inode of a file: an atomic write replaces it, so an unchanged inode means that
// nothing was written.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    // lstat looks at a link itself, so a link replaced by a regular file shows as a new inode. A
    // missing path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The bytes of a regular file (through a link), or nothing for anything else, such as a
// FIFO, which a plain read would wait on.
QByteArray bytesOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full hour in May 2026, Berlin time: berlin(4, 9) is the moment of the reminder in `sample`.
QDateTime berlin(int day, int hour)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0), QTimeZone("Europe/Berlin"));
}

// Reminder lines carry no time zone, so the zone is fixed to the one berlin() uses; otherwise the
// expected times would depend on the machine.
class QuorvelFileOnDiskTest : public ::testing::Test {
protected:
    test::TimeZoneGuard zone{"Europe/Berlin"};
    test::TempDir dir;
};

TEST_F(QuorvelFileOnDiskTest, FindsTheFileIgnoringLetterCase)
{
    // An empty folder and a missing one give the same answer, no file, rather than an error.
    EXPECT_FALSE(QuorvelFileOnDisk::file(dir.path()));
    EXPECT_FALSE(QuorvelFileOnDisk::file(dir.filePath(u"missing"_qs)));
    EXPECT_FALSE(QuorvelFileOnDisk::read(dir.filePath(u"missing"_qs)));
    const QString lower = dir.write(u"p/quorvel.md"_qs, sample);
    EXPECT_EQ(QuorvelFileOnDisk::file(dir.filePath(u"p"_qs)), lower);
    EXPECT_FALSE(QuorvelFileOnDisk::file(lower)); // a file is no folder

    // The edit keeps the file's own name.
    ASSERT_TRUE(QuorvelFileOnDisk::addTask(u"c"_qs, dir.filePath(u"p"_qs)));
    EXPECT_TRUE(dir.read(u"p/quorvel.md"_qs).contains("- [ ] c"));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"p/QUORVEL.md"_qs)));

    // Names that differ only in case: the exact name first, then code-point order.
    dir.write(u"q/Quorvel.md"_qs, "x");
    dir.write(u"q/QUORVEL.MD"_qs, "x");
    // 'U' (U+0055) sorts before 'u' (U+0075), so QUORVEL.MD comes before Quorvel.md.
    EXPECT_EQ(QuorvelFileOnDisk::file(dir.filePath(u"q"_qs)), dir.filePath(u"q/QUORVEL.MD"_qs));
    dir.write(u"q/QUORVEL.md"_qs, "x");
    // By code points QUORVEL.MD would still come first, as 'M' is below 'm'; the exact name wins
    // regardless. The three names can only exist side by side on a case-sensitive file system.
    EXPECT_EQ(QuorvelFileOnDisk::file(dir.filePath(u"q"_qs)), dir.filePath(u"q/QUORVEL.md"_qs));
}

TEST_F(QuorvelFileOnDiskTest, FilesTheReadRuleRefusesAreNeverChanged)
{
    QByteArray withNul = sample;
    withNul.insert(4, '\0');
    // Padded to exactly 1,000,001 bytes, whatever the length of `sample`.
    QByteArray tooLarge = sample + QByteArray(1'000'001 - sample.size(), 'x');
    struct Case {
        const char *name;
        // Returns void because the ASSERT macros inside need it. A failed one leaves only the
        // lambda, and the test goes on.
        std::function<void(const QString &)> make; // makes QUORVEL.md at the path
    };
    const Case cases[] = {
        {"NUL byte", [&](const QString &path) { dir.write(path, withNul); }},
        {"1,000,001 bytes", [&](const QString &path) { dir.write(path, tooLarge); }},
        {"symbolic link",
         [&](const QString &path) {
             // The target is a valid project file, so being a link is the only ground for refusing
             // it.
             const QString target = dir.write(path + u".target"_qs, sample);
             ASSERT_TRUE(QFile::link(target, dir.filePath(path)));
         }},
        {"FIFO",
         [&](const QString &path) {
             // mkfifo makes no parent folders, so the first part of the path, such as "f3" of
             // "f3/QUORVEL.md", is made beforehand.
             dir.mkdir(path.section(u'/', 0, 0));
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(path)).constData(), 0600), 0);
         }},
        {"folder", [&](const QString &path) { dir.mkdir(path); }},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folderName = u"f%1"_qs.arg(index++);
        const QString folder = dir.filePath(folderName);
        c.make(folderName + u"/QUORVEL.md"_qs);
        const QString path = folder + u"/QUORVEL.md"_qs;
        const QByteArray before = bytesOf(path);
        const ino_t inode = inodeOf(path);

        // The file is found although it can't be read. The edits below must therefore answer
        // `unreadable` and not `noFile`.
        EXPECT_EQ(QuorvelFileOnDisk::file(folder), path);
        EXPECT_FALSE(QuorvelFileOnDisk::read(folder));
        // Writing a status reports a StatusWriteError, whereas the task and reminder edits below
        // report a MoveError.
        const Expected<bool, QuorvelFileOnDisk::Error> status =
            QuorvelFileOnDisk::writeStatus(ProjectStatus::paused, folder);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().reason, (decltype(status.error().reason){QuorvelFile::StatusWriteError{}}));
        EXPECT_EQ(status.error().message(), u"QUORVEL.md couldn’t be read. It may be too large, a "
                                            u"link to another file, or not plain text.");
        // Each of these edits fits the contents of `sample`: the task is in Now and the reminder
        // exists. Only the state of the file can make them fail.
        const Expected<QuorvelFile, QuorvelFileOnDisk::Error> results[] = {
            QuorvelFileOnDisk::moveTask(u"a"_qs, Section::now, Section::done, std::nullopt, folder),
            QuorvelFileOnDisk::addTask(u"c"_qs, folder),
            QuorvelFileOnDisk::addReminder(Reminder(berlin(5, 9), u"x"_qs, false), folder),
            QuorvelFileOnDisk::removeReminder(u"2026-05-04 09:00 Call"_qs, folder),
            QuorvelFileOnDisk::rescheduleReminder(u"2026-05-04 09:00 Call"_qs, berlin(6, 9), folder),
        };
        for (const auto &result : results) {
            ASSERT_FALSE(result);
            EXPECT_TRUE(result.error().is(MoveError::unreadable));
        }
        // Copying treats its two ends differently. A source that is missing or unreadable gives an
        // empty optional and no error, even when the target is unreadable, as here. Only a
        // readable source with an unreadable target, tried last, is an error.
        const auto copyInto = QuorvelFileOnDisk::copyOpenTasks(dir.path(), u""_qs, folder);
        dir.write(u"source/QUORVEL.md"_qs, sample);
        const auto copyFrom = QuorvelFileOnDisk::copyOpenTasks(folder, u""_qs, dir.filePath(u"source"_qs));
        ASSERT_TRUE(copyInto); // the temporary folder itself has no project file
        EXPECT_FALSE(*copyInto);
        ASSERT_TRUE(copyFrom);
        EXPECT_FALSE(*copyFrom);
        const auto copyIntoUnreadable =
            QuorvelFileOnDisk::copyOpenTasks(dir.filePath(u"source"_qs), u""_qs, folder);
        ASSERT_FALSE(copyIntoUnreadable);
        EXPECT_TRUE(copyIntoUnreadable.error().is(MoveError::unreadable));

        // For the FIFO and the folder bytesOf is empty both times, so there the inode carries the
        // check. For the link this compares the target's bytes, and the inode is the link's own.
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(inodeOf(path), inode);
    }
}

TEST_F(QuorvelFileOnDiskTest, MarkAndLineEndingsAfterAnEdit)
{
    // A byte-order mark is dropped, invalid UTF-8 becomes U+FFFD, CRLF stays.
    dir.write(u"p/QUORVEL.md"_qs, "\xEF\xBB\xBF## Now\r\n- [ ] caf\xE9\r\n");
    const QString folder = dir.filePath(u"p"_qs);
    const std::optional<QuorvelFile> read = QuorvelFileOnDisk::read(folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->now.value(0).text, u"caf\uFFFD");

    // The file has no Next section, so the edit creates one after a blank line, with the CRLF
    // endings of the rest. The replacement character read above is now written out as its three
    // UTF-8 bytes.
    const auto added = QuorvelFileOnDisk::addTask(u"b"_qs, folder);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->next.value(0).text, u"b");
    EXPECT_EQ(dir.read(u"p/QUORVEL.md"_qs),
              "## Now\r\n- [ ] caf\xEF\xBF\xBD\r\n\r\n## Next\r\n- [ ] b\r\n");
}

TEST_F(QuorvelFileOnDiskTest, StatusIsWrittenOnlyWhenItChanges)
{
    // False means there was no file to write to, which is not an error.
    EXPECT_EQ(QuorvelFileOnDisk::writeStatus(ProjectStatus::idea, dir.path()).value(), false);

    const QString path = dir.write(u"QUORVEL.md"_qs, sample);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t inode = inodeOf(path);
    // True means the file holds the status, not that it was written: it was active already, so the
    // inode stays.
    EXPECT_EQ(QuorvelFileOnDisk::writeStatus(ProjectStatus::active, dir.path()).value(), true);
    EXPECT_EQ(inodeOf(path), inode);

    EXPECT_EQ(QuorvelFileOnDisk::writeStatus(ProjectStatus::shipped, dir.path()).value(), true);
    // In an atomic write the old and the new file exist together until the rename, so their inodes
    // must differ.
    EXPECT_NE(inodeOf(path), inode);
    EXPECT_EQ(QuorvelFileOnDisk::read(dir.path())->status, ProjectStatus::shipped);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // the atomic write keeps the permissions
}

TEST_F(QuorvelFileOnDiskTest, AStatusTheReaderWouldNotSeeIsNotReportedAsWritten)
{
    // A lone carriage return, not a line feed, stands before the status. The new status would not
    // be found on reading the text back, so the edit ends with notReadBack and the bytes stay as
    // they were.
    const QByteArray shared = "---\nname: A\rstatus: idea\n---\n";
    const QString path = dir.write(u"QUORVEL.md"_qs, shared);
    const auto result = QuorvelFileOnDisk::writeStatus(ProjectStatus::active, dir.path());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().reason,
              decltype(result.error().reason)(QuorvelFile::StatusWriteError{QuorvelFile::StatusWriteError::notReadBack}));
    EXPECT_FALSE(result.error().recoverySuggestion().isEmpty());
    EXPECT_EQ(dir.read(u"QUORVEL.md"_qs), shared);
}

TEST_F(QuorvelFileOnDiskTest, TextsThatCannotStandOnALineAreRefused)
{
    dir.write(u"QUORVEL.md"_qs, sample);
    // The first text would bring in lines of its own, among them a status; the second is nothing
    // but marks; the third is one character over the 200 that the reminder message below names.
    for (const QString &task : {u"b\n---\nstatus: archived\n---"_qs, u"**"_qs, u"x"_qs.repeated(201)}) {
        const auto added = QuorvelFileOnDisk::addTask(task, dir.path());
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().reason, decltype(added.error().reason)(QuorvelFileOnDisk::TextRefused{}));
    }
    // Reminders are stricter than tasks: "**Pay**" is refused, while a task with such marks is
    // cleaned and added. "claude: Pay" would look like the "Claude: " prefix that the reminder's
    // flag writes.
    for (const QString &text : {u"Pay\n## Now"_qs, u"**Pay**"_qs, u"claude: Pay"_qs}) {
        const auto added = QuorvelFileOnDisk::addReminder(Reminder(berlin(6, 8), text, false), dir.path());
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().message(), u"A reminder needs one line of plain text, 1 to 200 characters long.");
    }
    EXPECT_EQ(dir.read(u"QUORVEL.md"_qs), sample);
    // A text that only needs cleaning is added clean.
    const auto cleaned = QuorvelFileOnDisk::addTask(u"  **Ship** it "_qs, dir.path());
    ASSERT_TRUE(cleaned);
    EXPECT_TRUE(dir.read(u"QUORVEL.md"_qs).contains("- [ ] b\n- [ ] Ship it\n"));
}

TEST_F(QuorvelFileOnDiskTest, AChangeMadeAfterTheReadIsNeverOverwritten)
{
    const QString path = dir.write(u"QUORVEL.md"_qs, sample);
    // Another program appends while the edit runs, between the read and the write.
    const auto result = QuorvelFileOnDisk::changeFile(dir.path(), [&](const QString &text) {
        // The callback gets the text already read and runs before the write, which lets it play
        // the other program. It returns a usable new text, so the refusal can only come from the
        // file having changed. Writing that text would lose the agent's line.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write("- [ ] from the agent\n");
        file.close();
        return std::optional<QString>(text + u"- [ ] mine\n"_qs);
    });
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(MoveError::changed));
    EXPECT_EQ(dir.read(u"QUORVEL.md"_qs), sample + "- [ ] from the agent\n");

    // The same for a file replaced by a new one.
    const auto replaced = QuorvelFileOnDisk::changeFile(dir.path(), [&](const QString &text) {
        dir.write(u"QUORVEL.md"_qs, "# Rewritten\n");
        return std::optional<QString>(text + u"x\n"_qs);
    });
    ASSERT_FALSE(replaced);
    EXPECT_TRUE(replaced.error().is(MoveError::changed));
    EXPECT_EQ(dir.read(u"QUORVEL.md"_qs), "# Rewritten\n");
}

TEST_F(QuorvelFileOnDiskTest, TaskOperations)
{
    const auto noFile = QuorvelFileOnDisk::moveTask(u"a"_qs, Section::now, Section::done,
                                                    std::nullopt, dir.path());
    ASSERT_FALSE(noFile);
    EXPECT_TRUE(noFile.error().is(MoveError::noFile));
    EXPECT_EQ(noFile.error().message(), u"This project has no QUORVEL.md.");

    const QString path = dir.write(u"QUORVEL.md"_qs, sample);
    const auto moved = QuorvelFileOnDisk::moveTask(u"a"_qs, Section::now, Section::done,
                                                   std::nullopt, dir.path());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->done.value(0).text, u"a");
    // The returned value must equal a fresh read, so a caller can show it without reading the file
    // again.
    EXPECT_EQ(*moved, *QuorvelFileOnDisk::read(dir.path()));

    const ino_t inode = inodeOf(path);
    // `a` is in Done by now, so a move out of Now no longer matches the file. It is refused as
    // `changed`, and the inode below shows that nothing was written.
    const auto gone = QuorvelFileOnDisk::moveTask(u"a"_qs, Section::now, Section::done,
                                                  std::nullopt, dir.path());
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().is(MoveError::changed));
    EXPECT_EQ(gone.error().recoverySuggestion(), u"The board now shows the file as it is. Try again.");

    const auto again = QuorvelFileOnDisk::addTask(u"b"_qs, dir.path()); // already open
    ASSERT_TRUE(again);
    // Adding a task that is already open succeeds without a second copy and without a write.
    EXPECT_EQ(again->next.size(), 1);
    EXPECT_EQ(inodeOf(path), inode);
}

TEST_F(QuorvelFileOnDiskTest, CopyingOpenTasks)
{
    dir.write(u"web/QUORVEL.md"_qs, "## Now\n- [ ] a\n- [x] done\n## Blocked\n- wait\n");
    const QString target = dir.write(u"main/QUORVEL.md"_qs, "# Main\n");
    const QString web = dir.filePath(u"web"_qs);
    const QString main = dir.filePath(u"main"_qs);

    // A missing source or target gives an empty optional, which differs from 0: both files were
    // there but nothing was left to copy.
    EXPECT_EQ(QuorvelFileOnDisk::copyOpenTasks(dir.filePath(u"none"_qs), u"web"_qs, main).value(),
              std::nullopt);
    EXPECT_EQ(QuorvelFileOnDisk::copyOpenTasks(web, u"web"_qs, dir.filePath(u"none"_qs)).value(),
              std::nullopt);
    // The two are `a` and `wait`; the ticked task stays behind. Each copy goes to the section of
    // the same name, made if needed, with the label in front and its own bullet style kept.
    EXPECT_EQ(QuorvelFileOnDisk::copyOpenTasks(web, u"web"_qs, main).value(), 2);
    EXPECT_EQ(dir.read(u"main/QUORVEL.md"_qs),
              "# Main\n\n## Now\n- [ ] web: a\n\n## Blocked\n- web: wait\n");
    const ino_t inode = inodeOf(target);
    // The labelled copies are recognised, so copying again adds none and leaves the file
    // unwritten.
    EXPECT_EQ(QuorvelFileOnDisk::copyOpenTasks(web, u"web"_qs, main).value(), 0);
    EXPECT_EQ(inodeOf(target), inode);
}

TEST_F(QuorvelFileOnDiskTest, ReminderOperations)
{
    const QString path = dir.write(u"QUORVEL.md"_qs, sample);
    const Reminder call(berlin(4, 9), u"Call"_qs, false);
    ino_t inode = inodeOf(path);
    // Adding a reminder that is already there and removing one that isn't both find the wanted
    // state in place: they succeed and write nothing.
    for (const auto &unchanged : {QuorvelFileOnDisk::addReminder(call, dir.path()),
                                  QuorvelFileOnDisk::removeReminder(u"2026-05-04 09:00 Nope"_qs, dir.path())}) {
        ASSERT_TRUE(unchanged);
        EXPECT_EQ(unchanged->reminders.size(), 1);
    }
    EXPECT_EQ(inodeOf(path), inode);

    // Rescheduling has no such easy way out: without the old reminder there is nothing to move, so
    // a missing key is an error.
    const auto missing = QuorvelFileOnDisk::rescheduleReminder(u"2026-05-04 09:00 Nope"_qs,
                                                               berlin(5, 9), dir.path());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is(MoveError::changed));
    EXPECT_EQ(inodeOf(path), inode);

    const auto moved = QuorvelFileOnDisk::rescheduleReminder(call.key, berlin(5, 10), dir.path());
    ASSERT_TRUE(moved);
    // The key is made of date, time and text, so rescheduling changes it. The removal below has to
    // use the new key, not call.key.
    EXPECT_EQ(moved->reminders.value(0).key, u"2026-05-05 10:00 Call");
    // The flag `true` becomes the "Claude: " prefix in the line checked at the end.
    const auto added = QuorvelFileOnDisk::addReminder(Reminder(berlin(6, 8), u"Pay"_qs, true), dir.path());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->reminders.size(), 2);
    const auto removed = QuorvelFileOnDisk::removeReminder(u"2026-05-05 10:00 Call"_qs, dir.path());
    ASSERT_TRUE(removed);
    ASSERT_EQ(removed->reminders.size(), 1);
    EXPECT_TRUE(dir.read(u"QUORVEL.md"_qs).endsWith("## Reminders\n- 2026-05-06 08:00 Claude: Pay\n"));
}

TEST_F(QuorvelFileOnDiskTest, AFailedWriteIsReportedAndLeavesTheFile)
{
    dir.write(u"QUORVEL.md"_qs, sample);
    // A file size limit below the file's size makes the write fail, for root too.
    const int status = test::runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, writing past 16 bytes fails with an error instead of ending the
        // process. The limit can't be raised again without privileges, so it is set in a child and
        // the other tests keep theirs.
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
        const auto result = QuorvelFileOnDisk::addTask(u"c"_qs, dir.path());
        if (result)
            return 1;
        return std::holds_alternative<QuorvelFileOnDisk::WriteError>(result.error().reason)
                && !result.error().message().isEmpty()
            ? 0
            : 2;
    });
    // Other values tell what went wrong: 1 is an edit that succeeded, 2 a wrong reason or an empty
    // message, 3 a limit that could not be set.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read(u"QUORVEL.md"_qs), sample);
}

} // namespace
