/*
 * Checks how a project's files are listed, classified, read, versioned and saved, and how Markdown
 * links are resolved to them. Reading sorts a file into one of several kinds of content without
 * following links or waiting on special files. Saving is tied to reading through FileVersion, the
 * modification time in nanoseconds plus the size: the version taken when a file was opened goes to
 * save(), which refuses when the disk no longer matches and otherwise returns the new version.
 * Checks that could hang, need fewer rights or lower a process limit run in a child process.
 */
#include "QuorvelCore/Files/ProjectFiles.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include "support/ChildProcess.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::test::TempDir;
using Kind = ProjectFileNode::Kind;

namespace {

// lstat describes a link itself and not its target. The mask drops the file type and keeps the
// permission bits with setuid, setgid and sticky. If the call fails, the result is 0, since the
// struct starts zeroed.
mode_t modeOf(const QString &path)
{
    struct stat item {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &item), 0);
    return item.st_mode & 07777;
}

// Sets access and modification time alike, and on a link itself rather than its target. A failed
// ASSERT leaves only this helper, so the calling test would run on with the old time.
void setModifiedNanoseconds(const QString &path, qint64 seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Puts a content into a few words for failure messages. Text is given by its length because some
// cases hold maxFileSize characters.
std::string describe(const ProjectFileContent &content)
{
    return std::visit(
        [](const auto &value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            // The last branch stands for Binary without naming it, so a new alternative in the
            // variant would be called "binary" here until it gets a branch of its own.
            if constexpr (std::is_same_v<T, ProjectFileContent::Text>)
                return "text of " + std::to_string(value.text.size()) + " units";
            else if constexpr (std::is_same_v<T, ProjectFileContent::ReadOnlyText>)
                return "read-only text " + value.text.left(40).toStdString();
            else if constexpr (std::is_same_v<T, ProjectFileContent::TooLarge>)
                return "too large: " + std::to_string(value.bytes);
            else if constexpr (std::is_same_v<T, ProjectFileContent::SymbolicLink>)
                return "link to " + value.destination.toStdString();
            else if constexpr (std::is_same_v<T, ProjectFileContent::Unreadable>)
                return "unreadable: " + value.message.toStdString();
            else
                return "binary";
        },
        content.value);
}

ProjectFileContent textContent(const QString &text)
{
    return {ProjectFileContent::Text {text}};
}

ProjectFileContent unreadable(const QString &message)
{
    return {ProjectFileContent::Unreadable {message}};
}

// Takes the array by value, so the caller's bytes stay as they are and one base array serves
// several cases. The index has to lie inside the array.
QByteArray withZeroAt(QByteArray bytes, qsizetype index)
{
    bytes[index] = '\0';
    return bytes;
}

} // namespace

TEST(ProjectFiles, ListsAFolderFoldersFirstInNaturalOrderWithoutHiddenNames)
{
    const TempDir dir;
    const TempDir outside;
    dir.write(u"a"_s, "");
    dir.mkdir(u"b"_s);
    dir.write(u"file10"_s, "");
    dir.write(u"File2"_s, "");
    dir.write(u".gitignore"_s, "");
    dir.write(u".env"_s, "");
    dir.mkdir(u".github"_s);
    // The names come from the code under test, so one added there is covered here too. A leading
    // dot alone hides nothing: .env and .github are expected in the list below.
    for (const QString &hidden : ProjectFiles::hiddenNames())
        dir.mkdir(hidden + u"/inside"_s);
    TempDir::makeLink(outside.path(), dir.filePath(u"linked"_s));
    TempDir::makeLink(u"missing"_s, dir.filePath(u"dangling"_s));

    // Folders come first, then everything else, each group in natural order. Letter case does not
    // count, which puts File2 after dangling, and digits compare as numbers, which puts File2
    // before file10.
    const auto listed = ProjectFiles::children(dir.path());
    ASSERT_TRUE(listed) << listed.error().toStdString();
    const auto node = [&](const QString &name, Kind kind) { return ProjectFileNode {dir.filePath(name), name, kind}; };
    // A link to a folder sorts among the files, and so does a link that leads nowhere.
    EXPECT_EQ(*listed,
        (QList<ProjectFileNode> {
            node(u".github"_s, Kind::folder),
            node(u"b"_s, Kind::folder),
            node(u".env"_s, Kind::file),
            node(u".gitignore"_s, Kind::file),
            node(u"a"_s, Kind::file),
            node(u"dangling"_s, Kind::symbolicLink),
            node(u"File2"_s, Kind::file),
            node(u"file10"_s, Kind::file),
            node(u"linked"_s, Kind::symbolicLink),
        }));
}

TEST(ProjectFiles, ListsAtMostTwoThousandEntriesOfALargeFolder)
{
    const TempDir dir;
    // Were this folder not hidden, it would show up in the list and fail the name check below.
    dir.mkdir(u"node_modules/left-pad"_s);
    // The unnamed QFile creates the empty file and closes it at the end of the statement, so the
    // loop does not pile up open descriptors.
    for (int i = 0; i < 2'500; ++i)
        QFile(dir.filePath(u"file%1.txt"_s.arg(i))).open(QIODevice::WriteOnly);

    const auto listed = ProjectFiles::children(dir.path());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), ProjectFiles::maxChildren);
    EXPECT_TRUE(std::none_of(
        listed->cbegin(), listed->cend(), [](const ProjectFileNode &node) { return node.name == "node_modules"_L1; }));
    // Comparing names alone is enough because only files are left in the list. Which 2,000 of the
    // 2,500 are kept is not pinned down here.
    EXPECT_TRUE(std::is_sorted(
        listed->cbegin(), listed->cend(), [](const auto &a, const auto &b) { return naturalLess(a.name, b.name); }));
}

TEST(ProjectFiles, ListingErrorsAreTheSystemsSentence)
{
    const TempDir dir;
    const QString file = dir.write(u"plain.txt"_s, "x");
    const auto missing = ProjectFiles::children(dir.filePath(u"gone"_s));
    ASSERT_FALSE(missing);
    // The C library's text for ENOENT, and further down for ENOTDIR, passed on without a path or a
    // prefix.
    EXPECT_EQ(missing.error(), u"No such file or directory"_s);
    const auto notFolder = ProjectFiles::children(file);
    ASSERT_FALSE(notFolder);
    EXPECT_EQ(notFolder.error(), u"Not a directory"_s);
}

TEST(ProjectFiles, KindOfAFileName)
{
    // The extension counts in any letter case. A leading dot starts no extension, so ".md" is
    // text, and the final dot of "notes.md." leaves an empty one. Text is also the fall-back for
    // names of no other kind, such as archive.zip; whether a file is binary is found from its
    // bytes by content().
    const struct {
        const char *name;
        ProjectFileKind kind;
    } cases[] = {
        {"Notes.MD", ProjectFileKind::markdown},
        {"guide.mdx", ProjectFileKind::markdown},
        {"a.markdown", ProjectFileKind::markdown},
        {"icon.SVG", ProjectFileKind::svg},
        {"Photo.JPEG", ProjectFileKind::image},
        {"app.icns", ProjectFileKind::image},
        {"clip.mov", ProjectFileKind::quickLook},
        {"Report.PDF", ProjectFileKind::quickLook},
        {"archive.zip", ProjectFileKind::text},
        {"Makefile", ProjectFileKind::text},
        {".md", ProjectFileKind::text},
        {"notes.md.", ProjectFileKind::text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(projectFileKind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

TEST(ProjectFiles, ReadsTextUpToTheLimitAndSniffsLargerFiles)
{
    const TempDir dir;
    // A file of exactly this size must still be read in full; one byte more must not.
    const QByteArray limit(ProjectFiles::maxFileSize, 'a');
    const QByteArray over = limit + 'a';
    const QByteArray small(9'000, 'a');
    dir.mkdir(u"folder"_s);
    TempDir::makeLink(u"does/not/exist"_s, dir.filePath(u"dangling"_s));
    TempDir::makeLink(u"folder"_s, dir.filePath(u"to-folder"_s));

    // The zero bytes sit on both sides of an edge: index 7,999 is the 8,000th byte and makes a
    // file binary, while index 8,000 is the first one not looked at. With the zero there, the
    // small file is text that holds U+0000 and the large one is merely too large.
    const struct {
        const char *name;
        QByteArray bytes;
        ProjectFileContent expected;
    } cases[] = {
        {"limit.txt", limit, textContent(QString::fromLatin1(limit))},
        {"over.txt", over, {ProjectFileContent::TooLarge {ProjectFiles::maxFileSize + 1}}},
        {"over-binary.bin", withZeroAt(over, 7'999), {ProjectFileContent::Binary {}}},
        // Only the first 8,000 bytes are looked at for a zero byte.
        {"over-late-zero.bin", withZeroAt(over, 8'000), {ProjectFileContent::TooLarge {ProjectFiles::maxFileSize + 1}}},
        {"late-zero.txt", withZeroAt(small, 8'000), textContent(QString::fromLatin1(withZeroAt(small, 8'000)))},
        {"zero.bin", withZeroAt(small, 7'999), {ProjectFileContent::Binary {}}},
        {"latin1.txt", "caf\xe9 au lait", {ProjectFileContent::ReadOnlyText {u"caf\uFFFD au lait"_s}}},
        // The text is the bytes one to one: a byte-order mark stays.
        {"bom.txt", "\xEF\xBB\xBFhi\r\n", textContent(u"\uFEFFhi\r\n"_s)},
        {"empty.txt", "", textContent(QString())},
        // Wide text is text, shown read-only, with a byte-order mark or without one.
        {"utf16le-bom.txt", QByteArray("\xFF\xFEh\0\xE9\0\n\0", 8), {ProjectFileContent::ReadOnlyText {u"h\u00E9\n"_s}}},
        {"utf16be-bom.txt", QByteArray("\xFE\xFF\0h\0i", 6), {ProjectFileContent::ReadOnlyText {u"hi"_s}}},
        {"utf16le.txt", QByteArray("h\0i\0\r\0\n\0\x3A\x4E", 10), {ProjectFileContent::ReadOnlyText {u"hi\r\n\u4E3A"_s}}},
        {"utf16be.txt", QByteArray("\0h\0i", 4), {ProjectFileContent::ReadOnlyText {u"hi"_s}}},
        // Bytes that merely start like it stay binary: control characters, a lone surrogate.
        {"pairs.bin", QByteArray("\x01\0\x02\0", 4), {ProjectFileContent::Binary {}}},
        {"surrogate.bin", QByteArray("\xFF\xFE\x00\xD8a\0", 6), {ProjectFileContent::Binary {}}},
    };
    for (const auto &c : cases)
        dir.write(QString::fromUtf8(c.name), c.bytes);
    // In latin1.txt the lone byte E9 is not valid UTF-8 and becomes U+FFFD. Saving that text would
    // write the replacement in place of the original byte, which is why it is read-only. In
    // utf16le.txt the bytes 3A 4E, low byte first, give U+4E3A.
    for (const auto &c : cases) {
        const ProjectFileContent content = ProjectFiles::content(dir.filePath(QString::fromUtf8(c.name)));
        EXPECT_EQ(content, c.expected) << c.name << ": " << describe(content);
    }

    // A link is reported as a link whatever it leads to, with the destination just as it was
    // written: to-folder gives "folder", not a full path and not the message for a folder.
    const struct {
        QString path;
        ProjectFileContent expected;
    } others[] = {
        {dir.filePath(u"dangling"_s), {ProjectFileContent::SymbolicLink {u"does/not/exist"_s}}},
        {dir.filePath(u"to-folder"_s), {ProjectFileContent::SymbolicLink {u"folder"_s}}},
        {dir.filePath(u"folder"_s), unreadable(u"This isn’t a regular file."_s)},
        {u"/dev/zero"_s, unreadable(u"This isn’t a regular file."_s)},
        {dir.filePath(u"absent.txt"_s), unreadable(u"No such file or directory"_s)},
        // A file whose size says 0 but which holds megabytes of text, as a file that grows
        // while it is read: handled as a larger file, with at least what was read as its size.
        {u"/proc/kallsyms"_s, {ProjectFileContent::TooLarge {ProjectFiles::maxFileSize + 1}}},
    };
    for (const auto &c : others) {
        const ProjectFileContent content = ProjectFiles::content(c.path);
        EXPECT_EQ(content, c.expected) << c.path.toStdString() << ": " << describe(content);
    }
}

TEST(ProjectFiles, AFifoIsNeverWaitedOn)
{
    const TempDir dir;
    const QString fifo = dir.filePath(u"pipe.txt"_s);
    // The FIFO has no writer, so a blocking open for reading would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const int status = test::runInChildWithin(
        [&] {
            const bool refused = ProjectFiles::content(fifo) == unreadable(u"This isn’t a regular file."_s);
            const ProjectFiles::Read read = ProjectFiles::read(fifo);
            // read() gives a version even here, where there is no content to show, and its content
            // has to agree with what content() finds on its own.
            return refused && read.content == ProjectFiles::content(fifo) && read.version
                    && !ProjectFiles::opensSafely(fifo)
                ? 0
                : 1;
        },
        10);
    EXPECT_EQ(status, 0);
}

TEST(ProjectFiles, AFileThatCannotBeOpenedIsUnreadable)
{
    const TempDir dir;
    const QString path = dir.write(u"secret.txt"_s, "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Permission bits do not stop root, so the check has to run as another user. Mode 0 refuses
    // even the file's owner, so handing the folder over does not open the file to that user.
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    EXPECT_EQ(test::runUnprivileged(
                  [&] { return ProjectFiles::content(path) == unreadable(u"Permission denied"_s) ? 0 : 1; }),
        0);
}

TEST(ProjectFiles, OpensSafelyOnlyPlainDocuments)
{
    const TempDir dir;
    dir.mkdir(u"folder"_s);
    dir.write(u"notes.txt"_s, "notes\n");
    // All four hold the same text as notes.txt, so what refuses them is the name, or for
    // launch.txt the execute bit set below.
    for (const char *name : {"Setup.PKG", "run.command", "tool.py", "launch.txt"})
        dir.write(QString::fromUtf8(name), "notes\n");
    // 0744 lets only the owner execute the file, and that is already enough to refuse it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(u"launch.txt"_s)).constData(), 0744), 0);
    TempDir::makeLink(u"notes.txt"_s, dir.filePath(u"link.txt"_s));
    // Neither the name nor the mode speaks against this one; the content alone makes it a desktop
    // entry.
    dir.write(u"entry.txt"_s, "[Desktop Entry]\nType=Application\nExec=true\n");

    const struct {
        const char *name;
        bool safe;
    } cases[] = {
        {"notes.txt", true},
        {"folder", false},
        {"link.txt", false},
        {"Setup.PKG", false},
        {"run.command", false},
        {"tool.py", false},
        {"launch.txt", false},
        {"entry.txt", false},
        {"absent.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectFiles::opensSafely(dir.filePath(QString::fromUtf8(c.name))), c.safe) << c.name;
}

TEST(ProjectFiles, VersionKeepsNanosecondsAndSize)
{
    const TempDir dir;
    const QString path = dir.write(u"a.txt"_s, "12345");
    // 1,700,000,000 seconds and 1 nanosecond make 1,700,000,000,000,000,001 nanoseconds, which is
    // expected below together with the 5 bytes of the text.
    setModifiedNanoseconds(path, 1'700'000'000, 1);
    const std::optional<FileVersion> first = ProjectFiles::version(path);
    EXPECT_EQ(first, (FileVersion {1'700'000'000'000'000'001, 5}));
    // One nanosecond more at the same size: a version rounded to microseconds, or held in a
    // double, would come out equal and hide the change.
    setModifiedNanoseconds(path, 1'700'000'000, 2);
    EXPECT_NE(ProjectFiles::version(path), first);
    EXPECT_EQ(ProjectFiles::version(dir.filePath(u"absent"_s)), std::nullopt);
    // A date far beyond what nanoseconds since 1970 hold in 64 bits is held at the end.
    setModifiedNanoseconds(path, 100'000'000'000, 0);
    // As nanoseconds, 64 bits hold about 9,223,372,036 seconds. On a file system that cuts dates
    // off earlier the value would never reach that end, so the test stops here with a message that
    // says so.
    ASSERT_GT(fileStamp(path)->modifiedSeconds, 9'300'000'000) << "the file system keeps no such date";
    EXPECT_EQ(ProjectFiles::version(path)->modifiedNanoseconds, std::numeric_limits<qint64>::max());
}

TEST(ProjectFiles, ResolvesMarkdownLinksToFilesInsideTheProject)
{
    const TempDir dir;
    const TempDir outside;
    // The root lies one level below the temporary folder, so that ../../secret.md, taken from
    // docs, reaches a file that exists. Its refusal then shows the boundary at work and not just
    // an absent file.
    const QString root = dir.mkdir(u"project"_s);
    dir.write(u"project/README.md"_s, "");
    dir.write(u"project/docs/guide.md"_s, "");
    dir.write(u"project/docs/images/a b.png"_s, "");
    dir.write(u"project/docs/a:b.txt"_s, "");
    dir.write(u"project/docs/100%.md"_s, "");
    dir.write(u"project/src/main.c"_s, "");
    dir.mkdir(u"project/docs/sub"_s);
    dir.write(u"secret.md"_s, "");
    outside.write(u"secret.md"_s, "");
    TempDir::makeLink(outside.path(), dir.filePath(u"project/docs/out"_s));
    TempDir::makeLink(u"../README.md"_s, dir.filePath(u"project/docs/readme-link.md"_s));
    const QString guide = dir.filePath(u"project/docs/guide.md"_s);

    // Targets start from the guide's folder, docs, or from the project root when they begin with a
    // slash. In <../README.md#usage> the brackets and the fragment go, and the rest climbs from
    // docs to README.md; /src/main.c?x=1 loses its query. C:/x is refused for what looks like a
    // scheme, while the leading ./ lets a:b.txt pass as a file name.
    const struct {
        QString target;
        std::optional<QString> resolved;
    } cases[] = {
        {u"images/a%20b.png"_s, root + u"/docs/images/a b.png"_s}, {u"<../README.md#usage>"_s, root + u"/README.md"_s},
        {u"/src/main.c?x=1"_s, root + u"/src/main.c"_s}, {u" \t../README.md\u00A0"_s, root + u"/README.md"_s},
        {u"./a:b.txt"_s, root + u"/docs/a:b.txt"_s},
        {u"100%.md"_s, root + u"/docs/100%.md"_s}, // not percent-encoding: taken as written
        {u"readme-link.md"_s, root + u"/README.md"_s}, {u"https://example.com/guide.md"_s, std::nullopt},
        {u"mailto:someone@example.com"_s, std::nullopt}, {u"C:/x"_s, std::nullopt}, {u"#usage"_s, std::nullopt},
        {u""_s, std::nullopt}, {u"../../secret.md"_s, std::nullopt},
        {u"../../../../../../../../../../etc/passwd"_s, std::nullopt}, {u"out/secret.md"_s, std::nullopt},
        {u"sub"_s, std::nullopt}, {u"/"_s, std::nullopt}, {u"missing.md"_s, std::nullopt},
        {u"guide.md%00.png"_s, std::nullopt}, {u"../README.md\n"_s, std::nullopt}, // line breaks are not trimmed
    };
    // Links on disk count by where they lead: readme-link.md gives README.md itself, and
    // out/secret.md is refused although that file exists. In guide.md%00.png the decoded zero byte
    // would end the name at guide.md for a system call, and that file exists too.
    for (const auto &c : cases)
        EXPECT_EQ(ProjectFiles::resolveLink(c.target, guide, root), c.resolved) << c.target.toStdString();

    // The result is under the root as it was given, here through a link to it.
    const QString alias = dir.filePath(u"alias"_s);
    TempDir::makeLink(root, alias);
    EXPECT_EQ(
        ProjectFiles::resolveLink(u"../src/main.c"_s, alias + u"/docs/guide.md"_s, alias), alias + u"/src/main.c"_s);
}

TEST(ProjectFiles, SavesOverTheOpenedVersionKeepingItsMode)
{
    const TempDir dir;
    const QString root = dir.mkdir(u"project"_s);
    // Two different modes cannot both come from the default for new files, so a save that replaces
    // the file has to carry the mode over. Each mode gets its own file, named in octal, as in
    // file-640.txt.
    for (const mode_t mode : {mode_t(0640), mode_t(0755)}) {
        const QString path = dir.write(u"project/file-%1.txt"_s.arg(mode, 0, 8), "old\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const std::optional<FileVersion> opened = ProjectFiles::version(path);

        // The last argument is the overwrite switch: with false, the version taken above must
        // still match the disk. The text covers a letter of two UTF-8 bytes and a CR LF that has
        // to stay as it is.
        const auto saved = ProjectFiles::save(u"new \u00E9\r\n"_s, path, root, opened, false);
        ASSERT_TRUE(saved) << saved.error().message().toStdString();
        EXPECT_EQ(dir.read(u"project/file-%1.txt"_s.arg(mode, 0, 8)), "new \xC3\xA9\r\n");
        EXPECT_EQ(modeOf(path), mode);
        // The returned version is that of the file as saved, so it can serve as the expected
        // version of the next save without another look at the disk.
        EXPECT_EQ(ProjectFiles::version(path), *saved);
    }
}

TEST(ProjectFiles, RefusesSavesOutsideThroughLinksOverGoneOrChangedFiles)
{
    const TempDir dir;
    const QString root = dir.mkdir(u"project"_s);
    const QString path = dir.write(u"project/a.txt"_s, "12345");
    dir.write(u"other/b.txt"_s, "outside");
    dir.mkdir(u"project-2"_s);
    TempDir::makeLink(dir.filePath(u"other"_s), dir.filePath(u"project/escape"_s));
    TempDir::makeLink(u"a.txt"_s, dir.filePath(u"project/link.txt"_s));
    setModifiedNanoseconds(path, 1'700'000'000, 500);
    // This version belongs to a.txt. The cases with other paths pass it as well, which does no
    // harm because they are refused for where they lead and not for their version.
    const FileVersion opened = *ProjectFiles::version(path);

    using Failure = SaveFailure::Kind;
    // Being outside wins over being absent: elsewhere/new/c.txt does not exist and still counts as
    // outside, not gone. The path of project-2 begins with the root's own path, so a plain prefix
    // comparison would let it in. The last three cases name the right file and fail by version
    // alone: none given, size 4 instead of 5, and one nanosecond off.
    const struct {
        const char *name;
        QString path;
        std::optional<FileVersion> expecting;
        Failure failure;
    } cases[] = {
        {"outside", dir.filePath(u"other/b.txt"_s), opened, Failure::outsideProject},
        {"outside and missing", dir.filePath(u"elsewhere/new/c.txt"_s), opened, Failure::outsideProject},
        {"beside the root with its name as a prefix", dir.filePath(u"project-2/c.txt"_s), opened,
            Failure::outsideProject},
        {"climbing out", root + u"/../other/b.txt"_s, opened, Failure::outsideProject},
        {"through a link to a folder outside", root + u"/escape/b.txt"_s, opened, Failure::outsideProject},
        {"missing", root + u"/new.txt"_s, opened, Failure::gone},
        {"missing in a missing folder", root + u"/new/deeper/c.txt"_s, opened, Failure::gone},
        {"a link", root + u"/link.txt"_s, opened, Failure::symbolicLink},
        {"no version", path, std::nullopt, Failure::changedOnDisk},
        {"another size", path, FileVersion {opened.modifiedNanoseconds, 4}, Failure::changedOnDisk},
        {"a nanosecond later", path, FileVersion {*opened.modifiedNanoseconds + 1, opened.size},
            Failure::changedOnDisk},
    };
    for (const auto &c : cases) {
        const auto saved = ProjectFiles::save(u"new"_s, c.path, root, c.expecting, false);
        ASSERT_FALSE(saved) << c.name;
        // The text beside the kind stays empty for these refusals; a failed write is what puts the
        // system's sentence there.
        EXPECT_EQ(saved.error(), (SaveFailure {c.failure, {}})) << c.name;
    }
    // The error alone is not enough: a refused save must leave existing files untouched and create
    // none on the way.
    EXPECT_EQ(dir.read(u"project/a.txt"_s), "12345");
    EXPECT_EQ(dir.read(u"other/b.txt"_s), "outside");
    EXPECT_FALSE(QFile::exists(root + u"/new.txt"_s));

    // Overwriting compares no version.
    EXPECT_TRUE(ProjectFiles::save(u"mine"_s, path, root, std::nullopt, true));
    EXPECT_EQ(dir.read(u"project/a.txt"_s), "mine");
}

TEST(ProjectFiles, SavesThroughALinkedProjectFolderToTheRealFile)
{
    const TempDir dir;
    const QString real = dir.mkdir(u"real"_s);
    dir.write(u"real/a.txt"_s, "old");
    const QString alias = dir.filePath(u"alias"_s);
    TempDir::makeLink(real, alias);
    const QString path = alias + u"/a.txt"_s;

    // Path and root both go through the link, so they have to be compared on equal terms. The file
    // that changes is the real one, and the alias must still be a link afterwards.
    const auto saved = ProjectFiles::save(u"new"_s, path, alias, ProjectFiles::version(path), false);
    ASSERT_TRUE(saved) << saved.error().message().toStdString();
    EXPECT_EQ(dir.read(u"real/a.txt"_s), "new");
    EXPECT_EQ(QFileInfo(alias).isSymLink(), true);
}

TEST(ProjectFiles, AFailedWriteKeepsTheOldFileAndGivesTheSystemsSentence)
{
    const TempDir dir;
    const QString root = dir.mkdir(u"project"_s);
    const QString path = dir.write(u"project/a.txt"_s, "old");
    // A file size limit makes the write fail, for root too.
    const int status = test::runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are 4 bytes, against 100 to be written. With SIGXFSZ ignored, the
        // write fails with EFBIG instead of ending the process. The child keeps the limit away
        // from the other tests, since an ordinary process cannot raise a lowered hard limit again.
        const rlimit limit {4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        // Overwriting keeps the version check out of the way, so the failure has to come from the
        // write itself. Status 1 means a wrong result, while 2 above means that the limit could
        // not be set.
        const auto saved = ProjectFiles::save(QString(100, u'x'), path, root, std::nullopt, true);
        return !saved && saved.error().kind == SaveFailure::Kind::writeFailed && !saved.error().message().isEmpty() ? 0
                                                                                                                    : 1;
    });
    EXPECT_EQ(status, 0);
    // Up to 4 bytes can still be written before the error, so a save straight into a.txt would
    // have left something other than "old".
    EXPECT_EQ(dir.read(u"project/a.txt"_s), "old");
}

TEST(ProjectFiles, SaveFailureMessages)
{
    using Failure = SaveFailure::Kind;
    // The first four kinds have a fixed sentence of their own and need no further text.
    EXPECT_EQ((SaveFailure {Failure::outsideProject, {}}).message(), u"This file isn’t inside the project folder."_s);
    EXPECT_EQ((SaveFailure {Failure::symbolicLink, {}}).message(),
        u"This is a link to another file, so it can’t be saved here."_s);
    EXPECT_EQ((SaveFailure {Failure::gone, {}}).message(), u"This file was deleted or moved."_s);
    EXPECT_EQ((SaveFailure {Failure::changedOnDisk, {}}).message(),
        u"This file changed on disk after you opened it, maybe by Claude."_s);
    // Here the second member is the message: the system's sentence is shown unchanged.
    EXPECT_EQ(
        (SaveFailure {Failure::writeFailed, u"No space left on device"_s}).message(), u"No space left on device"_s);
}
