/*
 * Checks how project folders are found from the transcripts that Claude Code leaves behind. The
 * tests write transcripts with chosen working folders and ages into a temporary tree, then ask
 * ClaudeHistory for the folders, their chat counts and their last use. Two building blocks,
 * reading the working folder out of one transcript and telling temporary folders from others, are
 * tested alone first. Ages are set on the files after writing, because the order of the result
 * depends on their modification times.
 */
#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "support/EnvironmentGuard.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {
namespace {

using test::TempDir;

// A fixed time keeps the ages exact: expected dates are computed from it and compared for equality
// with the files' times.
const QDateTime finderTestNow = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);

// Builds the JSON line by hand and escapes quotes, backslashes, tabs and line feeds; other control
// characters would make the line invalid JSON. Going byte by byte is fine for UTF-8, since these
// ASCII values do not occur inside a multi-byte character.
QByteArray finderCwdLine(const QString &cwd)
{
    QByteArray escaped;
    for (const char c : cwd.toUtf8()) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return R"({"type":"user","cwd":")" + escaped
        + R"(","message":{"role":"user","content":"hi"}})"
          "\n";
}

const QByteArray finderSummaryLine = R"({"type":"summary","summary":"Work","leafUuid":"x"})"
                                     "\n";

// Filler past the finder's 256 KiB: lines without a working folder.
QByteArray finderPaddingPast256KiB()
{
    const QByteArray line = R"({"type":"progress","data":")" + QByteArray(1000, 'x') + "\"}\n";
    QByteArray bytes;
    // The loop runs until the size is above the limit, not just at it, and adds whole lines. A
    // line appended to the result therefore starts beyond what the finder reads.
    while (bytes.size() <= ClaudeHistory::workingFolderReadLimit)
        bytes += line;
    return bytes;
}

// Returns void because ASSERT_EQ needs that. A failure here ends this helper alone; the calling
// test goes on.
void finderSetModified(const QString &path, const QDateTime &when)
{
    // Whole seconds with no fraction, so the time read back equals the expected QDateTime.
    const timespec time {time_t(when.toSecsSinceEpoch()), 0};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << qPrintable(path);
}

// Pads the number to eight digits to give a name of UUID form: 1 becomes
// "00000001-1111-4222-8333-444455556666.jsonl".
QString finderUuidName(int n)
{
    return QStringLiteral("%1-1111-4222-8333-444455556666.jsonl").arg(n, 8, 10, QLatin1Char('0'));
}

// A projects folder, the folders Claude Code ran in, and a home folder, all inside one
// temporary folder; nothing there counts as temporary unless a test says so.
struct FinderTree {
    // Must stay the first member: members are initialized in order of declaration, and root and
    // home are created inside it. In the same way history needs root before it.
    TempDir dir;
    QString root = dir.mkdir(QStringLiteral("projects"));
    QString home = dir.mkdir(QStringLiteral("home"));
    ClaudeHistory history {root};

    // Creates the folder as well as naming it. That matters because a folder that no longer exists
    // is left out of the result.
    QString project(const QString &relative) const { return dir.mkdir(QStringLiteral("work/") + relative); }
    // Writes a transcript into the history sub-folder of `folderPath`, last changed
    // `ageSeconds` before the test's now.
    QString transcript(const QString &folderPath, const QString &name, const QByteArray &bytes, qint64 ageSeconds) const
    {
        // The sub-folder follows from `folderPath`, while the working folder is whatever `bytes`
        // records. Tests can thus make the two disagree.
        const QString path
            = dir.write(QStringLiteral("projects/") + ClaudeHistory::folderName(folderPath) + u'/' + name, bytes);
        finderSetModified(path, finderTestNow.addSecs(-ageSeconds));
        return path;
    }
    // The list of temporary folders is passed in and is empty by default. With the system's own
    // list, a tree below /tmp would lose all of its projects.
    QList<ClaudeProjectFolder> find(const QStringList &temporary = {}) const
    {
        return history.projectFolders(home, temporary);
    }
};

TEST(ClaudeProjectFinder, WorkingFolderIsTheFirstUsableCwdOfTheFirst256KiB)
{
    TempDir dir;
    // One slash and 1023 letters make exactly 1024 characters, the longest path accepted; the case
    // with one more letter is refused.
    const QString longName = QStringLiteral("/") + QString(1023, u'a');
    // 1024 characters of two code units each: the limit counts characters.
    QString combining = QStringLiteral("/");
    for (int i = 0; i < 1023; ++i)
        combining += QStringLiteral("e\u0301");
    const QByteArray padding = finderPaddingPast256KiB();
    const QByteArray cutLine = finderCwdLine(QStringLiteral("/cut/off"));
    // Filler, line feed and line add up to exactly the limit: (limit - size - 1) + 1 + size. The
    // last byte read is the line's own line feed, so the line is complete and counts.
    const QByteArray endsAtLimit
        = QByteArray(ClaudeHistory::workingFolderReadLimit - cutLine.size() - 1, 'x') + '\n' + cutLine;

    struct Case {
        const char *what;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    // The first "cwd" that is a string decides, even when it is unusable: a relative path ends the
    // search although a good one follows. Lines where it is a number, or that are no valid JSON
    // object, are passed over. Accepted paths are cleaned, so "/w/./old/../app" gives "/w/app". In
    // the case cut by the limit, filler and line feed take limit - 9 bytes, which leaves 9 bytes
    // of the last line.
    const Case cases[] = {
        {"first line", finderCwdLine(QStringLiteral("/w/app")), QStringLiteral("/w/app")},
        {"after lines without one", finderSummaryLine + "\n\n" + finderCwdLine(QStringLiteral("/w/app")),
            QStringLiteral("/w/app")},
        {"no line feed at the end", finderCwdLine(QStringLiteral("/w/app")).chopped(1), QStringLiteral("/w/app")},
        {"none at all", finderSummaryLine, std::nullopt},
        {"empty file", {}, std::nullopt},
        {"relative first decides", finderCwdLine(QStringLiteral("w/app")) + finderCwdLine(QStringLiteral("/w/app")),
            std::nullopt},
        {"a number is passed over",
            R"({"cwd":12})"
            "\n" + finderCwdLine(QStringLiteral("/w/app")),
            QStringLiteral("/w/app")},
        {"broken JSON is passed over",
            R"({"cwd":"/w/x)"
            "\n" + finderCwdLine(QStringLiteral("/w/app")),
            QStringLiteral("/w/app")},
        {"not an object",
            R"(["cwd"])"
            "\n" + finderCwdLine(QStringLiteral("/w/app")),
            QStringLiteral("/w/app")},
        {"trailing slash", finderCwdLine(QStringLiteral("/w/app/")), QStringLiteral("/w/app")},
        {"dot-dot", finderCwdLine(QStringLiteral("/w/./old/../app")), QStringLiteral("/w/app")},
        {"1024 characters", finderCwdLine(longName), longName},
        {"1025 characters", finderCwdLine(longName + u'a'), std::nullopt},
        {"1024 characters over 2047 code units", finderCwdLine(combining), combining},
        {"tab", finderCwdLine(QStringLiteral("/w/a\tb")), std::nullopt},
        {"line feed", finderCwdLine(QStringLiteral("/w/a\nb")), std::nullopt},
        {"format character", finderCwdLine(QStringLiteral("/w/a\u200Bb")), std::nullopt},
        {"a line across reads", QByteArray(4000, 'x') + '\n' + finderCwdLine(QStringLiteral("/w/app")),
            QStringLiteral("/w/app")},
        {"beyond 256 KiB", padding + finderCwdLine(QStringLiteral("/w/app")), std::nullopt},
        {"line cut by the limit", QByteArray(ClaudeHistory::workingFolderReadLimit - 10, 'x') + '\n' + cutLine,
            std::nullopt},
        {"line ending at the limit", endsAtLimit, QStringLiteral("/cut/off")},
    };
    for (const Case &c : cases) {
        // The cases reuse one file name, so a result remembered by path would show up as a wrong
        // answer in a later case.
        const QString path = dir.write(QStringLiteral("t.jsonl"), c.bytes);
        EXPECT_EQ(ClaudeHistory::workingFolder(path), c.expected) << c.what;
    }

    EXPECT_EQ(ClaudeHistory::workingFolder(dir.filePath(QStringLiteral("missing.jsonl"))), std::nullopt);
    // A FIFO named like a transcript is refused at once, never waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo.jsonl"));
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ClaudeHistory::workingFolder(fifo), std::nullopt);
}

TEST(ClaudeProjectFinder, TemporaryFoldersAndTrash)
{
    TempDir dir;
    // Points the data folder at the temporary one, so the Trash rule is tested without the user's
    // real Trash.
    test::EnvironmentGuard environment("XDG_DATA_HOME", dir.path());
    const QStringList folders {QStringLiteral("/tmp"), QStringLiteral("/private/var/folders")};
    struct Case {
        QString path;
        bool temporary;
    };
    // Folders match by whole path parts: "/tmpwork" merely begins like "/tmp", and "/private/var"
    // is a parent of a listed folder, not inside it. A ".Trash" part counts although the list does
    // not name it.
    const Case cases[] = {
        {QStringLiteral("/tmp"), true},
        {QStringLiteral("/tmp/build"), true},
        {QStringLiteral("/tmpwork"), false},
        {QStringLiteral("/private/var/folders/x/y"), true},
        {QStringLiteral("/private/var"), false},
        {QStringLiteral("/Volumes/disk/.Trash/app"), true},
        {QStringLiteral("/home/ann/app"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClaudeHistory::isTemporary(c.path, folders), c.temporary) << qPrintable(c.path);
    // The freedesktop Trash of $XDG_DATA_HOME (which itself lies in a temporary folder here).
    EXPECT_TRUE(ClaudeHistory::isTemporary(dir.path() + QStringLiteral("/Trash/files/app"), {}));
    // The list is empty, so the Trash rule alone decides. "filesystem" begins with "files" but is
    // another folder.
    EXPECT_FALSE(ClaudeHistory::isTemporary(dir.path() + QStringLiteral("/Trash/filesystem"), {}));

    const QStringList &system = ClaudeHistory::temporaryFolders();
    // Six fixed folders come first in this order; the folder Qt reports for temporary files must
    // be in the list too.
    EXPECT_EQ(system.mid(0, 6),
        (QStringList {"/tmp", "/private/tmp", "/var/folders", "/private/var/folders", "/var/tmp", "/dev/shm"}));
    EXPECT_TRUE(system.contains(QDir::cleanPath(QDir::tempPath())));
    // Entries must be clean absolute paths to be comparable with cleaned working folders. A "/"
    // among them would make every absolute path temporary.
    for (const QString &folder : system)
        EXPECT_TRUE(folder.startsWith(u'/') && folder != QLatin1String("/") && QDir::cleanPath(folder) == folder)
            << qPrintable(folder);
    // The same address both times: the list is kept and handed out by reference, not built anew
    // for each call.
    EXPECT_EQ(&system, &ClaudeHistory::temporaryFolders());
}

TEST(ClaudeProjectFinder, FindsFoldersNewestFirstWithTheirChatsAndLastUse)
{
    FinderTree tree;
    const QString app = tree.project(QStringLiteral("app"));
    const QString site = tree.project(QStringLiteral("site"));
    const QString tool = tree.project(QStringLiteral("tool"));
    // Folders below home are listed; it is home itself that is left out.
    const QString inHome = tree.dir.mkdir(QStringLiteral("home/code/lib"));

    // The newest transcript records no folder within its first 256 KiB; the second does:
    // the folder comes from the second, the last use from the newest, and every chat counts.
    tree.transcript(app, finderUuidName(1), finderPaddingPast256KiB() + finderCwdLine(app), 100);
    tree.transcript(app, finderUuidName(2), finderCwdLine(app), 5000);
    tree.transcript(app, finderUuidName(3), finderCwdLine(QStringLiteral("/elsewhere")), 9000);
    // The youngest file of all, but not named like a transcript. If it counted, app would have 4
    // chats and a last use 10 seconds ago instead of 3 and 100.
    tree.transcript(app, QStringLiteral("notes.txt"), finderCwdLine(app), 10);
    // Equal last use keeps the listing's order ("-…-site" before "-…-tool").
    tree.transcript(site, finderUuidName(1), finderCwdLine(site), 3000);
    tree.transcript(tool, finderUuidName(1).toUpper().replace(QStringLiteral(".JSONL"), QStringLiteral(".jsonl")),
        finderCwdLine(tool), 3000);
    tree.transcript(inHome, finderUuidName(1), finderCwdLine(inHome), 200);

    const QList<ClaudeProjectFolder> expected {
        {app, 3, finderTestNow.addSecs(-100)},
        {inHome, 1, finderTestNow.addSecs(-200)},
        {site, 1, finderTestNow.addSecs(-3000)},
        {tool, 1, finderTestNow.addSecs(-3000)},
    };
    EXPECT_EQ(tree.find(), expected);
    EXPECT_EQ(expected[0].name(), QStringLiteral("app"));
    // The URL ends in a slash to mark a folder, while path and id do not.
    EXPECT_EQ(expected[0].url(), QUrl::fromLocalFile(app + u'/'));
    EXPECT_EQ(expected[0].id(), app);
}

TEST(ClaudeProjectFinder, LeavesOutWhatIsNoUsefulProjectFolder)
{
    struct Case {
        const char *what;
        // Builds one history sub-folder in the tree; gives the folder that must not be listed.
        std::function<QString(FinderTree &)> build;
        // Whether work/scratch counts as temporary.
        bool scratchIsTemporary = false;
    };
    const Case cases[] = {
        {"only files named otherwise",
            [](FinderTree &t) {
                const QString app = t.project(QStringLiteral("app"));
                t.transcript(app, QStringLiteral("not-a-uuid.jsonl"), finderCwdLine(app), 1);
                // Fails on the extension alone: the name is a UUID, but ".JSONL" is not ".jsonl".
                t.transcript(app, finderUuidName(1).replace(QStringLiteral(".jsonl"), QStringLiteral(".JSONL")),
                    finderCwdLine(app), 1);
                t.transcript(app, finderUuidName(2).replace(QStringLiteral(".jsonl"), QStringLiteral(".json")),
                    finderCwdLine(app), 1);
                return app;
            }},
        {"only the oldest of six records a folder",
            [](FinderTree &t) {
                const QString app = t.project(QStringLiteral("app"));
                // The five newest transcripts, 1 to 5 seconds old, record no folder. The sixth
                // does, but it is too far down to be asked, so the project stays unknown.
                for (int i = 1; i <= 5; ++i)
                    t.transcript(app, finderUuidName(i), finderSummaryLine, i);
                t.transcript(app, finderUuidName(6), finderCwdLine(app), 100);
                return app;
            }},
        {"the folder escapes to another name",
            [](FinderTree &t) {
                const QString app = t.project(QStringLiteral("app"));
                const QString other = t.project(QStringLiteral("other"));
                // Stored under the name made from app but recording other. A recorded folder is
                // accepted only if its own escaped name equals the sub-folder it was found in.
                t.transcript(app, finderUuidName(1), finderCwdLine(other), 1);
                return other;
            }},
        {"the home folder",
            [](FinderTree &t) {
                // The trailing slash checks that the path is cleaned before it is compared with
                // home.
                t.transcript(t.home, finderUuidName(1), finderCwdLine(t.home + u'/'), 1);
                return t.home;
            }},
        {"the root",
            [](FinderTree &t) {
                t.transcript(QStringLiteral("/"), finderUuidName(1), finderCwdLine(QStringLiteral("/")), 1);
                return QStringLiteral("/");
            }},
        {"a temporary folder",
            [](FinderTree &t) {
                // Lies one level below the folder that counts as temporary, so being inside is
                // enough.
                const QString build = t.project(QStringLiteral("scratch/build"));
                t.transcript(build, finderUuidName(1), finderCwdLine(build), 1);
                return build;
            },
            true},
        {"a trashed folder",
            [](FinderTree &t) {
                const QString trashed = t.project(QStringLiteral(".Trash/app"));
                t.transcript(trashed, finderUuidName(1), finderCwdLine(trashed), 1);
                return trashed;
            }},
        {"a folder deleted since",
            [](FinderTree &t) {
                // Names the path without creating it; the transcript remains though the folder
                // does not exist.
                const QString gone = t.dir.filePath(QStringLiteral("work/gone"));
                t.transcript(gone, finderUuidName(1), finderCwdLine(gone), 1);
                return gone;
            }},
        {"a folder that is now a file",
            [](FinderTree &t) {
                // The path exists, so testing for existence would not be enough: it must be a
                // folder.
                const QString file = t.dir.write(QStringLiteral("work/file"), "x");
                t.transcript(file, finderUuidName(1), finderCwdLine(file), 1);
                return file;
            }},
    };
    for (const Case &c : cases) {
        // A new tree for each case, so transcripts of one case cannot turn up in the next.
        FinderTree tree;
        const QString left = c.build(tree);
        const QStringList temporary
            = c.scratchIsTemporary ? QStringList {tree.dir.filePath(QStringLiteral("work/scratch"))} : QStringList {};
        // A sound folder beside it is still found, so the case is not empty by accident.
        const QString sound = tree.project(QStringLiteral("sound"));
        tree.transcript(sound, finderUuidName(9), finderCwdLine(sound), 1);
        const QList<ClaudeProjectFolder> found = tree.find(temporary);
        // One result that is the sound folder proves both that the case's folder was left out and
        // that nothing else slipped in.
        ASSERT_EQ(found.size(), 1) << c.what;
        EXPECT_EQ(found[0].path, sound) << c.what << " left " << qPrintable(left);
    }
}

TEST(ClaudeProjectFinder, AnUnreadableProjectsFolderGivesNothing)
{
    TempDir dir;
    // A missing projects folder, and below a plain file in its place, give an empty list rather
    // than an error.
    EXPECT_TRUE(ClaudeHistory(dir.filePath(QStringLiteral("missing"))).projectFolders(dir.path(), {}).isEmpty());
    const QString file = dir.write(QStringLiteral("file"), "x");
    EXPECT_TRUE(ClaudeHistory(file).projectFolders(dir.path(), {}).isEmpty());
}

TEST(ClaudeProjectFinder, ExaminesOnlyTheFirst2000EntriesOfTheListing)
{
    // With 1999 fillers the project is entry 2000 and still examined; with 2000 it is entry 2001
    // and missed.
    for (const int fillers : {1999, 2000}) {
        FinderTree tree;
        // "-0000"… sort before the folder's "-tmp-…" or "-home-…" name.
        for (int i = 0; i < fillers; ++i)
            QDir(tree.root).mkdir(QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0')));
        const QString app = tree.project(QStringLiteral("app"));
        // Guards the setup: digits sort before letters, so the project comes after the fillers
        // only if a letter follows its dash.
        ASSERT_TRUE(ClaudeHistory::folderName(app).startsWith(QStringLiteral("-"))
            && ClaudeHistory::folderName(app).at(1).isLetter());
        tree.transcript(app, finderUuidName(1), finderCwdLine(app), 1);
        EXPECT_EQ(tree.find().size(), fillers < ClaudeHistory::projectFolderLimit ? 1 : 0) << fillers;
    }
}

} // namespace
} // namespace quorvel
