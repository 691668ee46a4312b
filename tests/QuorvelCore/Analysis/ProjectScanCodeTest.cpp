#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

using Language = ProjectInsights::Language;
using CodeNote = ProjectInsights::CodeNote;

ProjectInsights scan(const QString &folder)
{
    return ProjectScanner().scan(folder);
}


} // namespace

TEST(ProjectScanCode, LinesAreCountedAtLineFeeds)
{
    struct Case {
        QByteArray text;
        qint64 lines;
    };
    // The count is the number of line feeds, plus one when the text does not end with one: "a\nb"
    // has one feed and gives 2, "a\n" gives 1. An empty file counts as one line.
    const Case cases[] = {
        {"", 1}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"\n", 1}, {"a\r\nb\r\n", 2},
        {"a\rb", 1}, // a lone carriage return is no line break here
        {"\xEF\xBB\xBF" "a\n\n", 2},
    };
    for (const Case &c : cases) {
        // A new folder for each case, so that the file of an earlier case cannot add to the count.
        const test::TempDir dir;
        dir.write("main.c", c.text);
        EXPECT_EQ(scan(dir.path()).languages, (QList<Language>{{"C", 1, c.lines}})) << c.text.toStdString();
    }
}

TEST(ProjectScanCode, CrlfFileKeepsLineNumbers)
{
    const test::TempDir dir;
    QByteArray text;
    for (int line = 1; line <= 100; ++line)
        text += line == 40 ? "  // TODO(ann): fix the cache\r\n" : "x = 1\r\n";
    dir.write("src/app.ts", text);
    const ProjectInsights result = scan(dir.path());
    EXPECT_EQ(result.languages, (QList<Language>{{"TypeScript", 1, 100}}));
    EXPECT_EQ(result.codeNotes, (QList<CodeNote>{{"TODO", "fix the cache", "src/app.ts", 40}}));
    EXPECT_EQ(result.codeNoteCount, 1);
}

TEST(ProjectScanCode, WalkCountsOnlyWhatItEnters)
{
    const test::TempDir dir;
    // Hidden files are counted although hidden folders are skipped; .github is the one hidden
    // folder here that is entered.
    dir.write(".eslintrc.js", "a");
    dir.write("Main.SWIFT", "a");
    dir.write("Makefile", "run:\n");
    dir.write("lib/x.hpp", "a");
    dir.write(".github/scripts/check.sh", "a");
    for (const char *skipped : {"node_modules", ".git", ".venv", "build", ".idea", ".hidden"})
        dir.write(QString::fromLatin1(skipped) + "/skipped.js", "a");
    dir.write("Build/counted.js", "a"); // skipped names are compared with their case
    const QString outside = dir.write("elsewhere/outside.rs", "a");
    test::TempDir::makeLink(outside, dir.filePath("linked.rs"));
    test::TempDir::makeLink(dir.filePath("elsewhere"), dir.filePath("linkedFolder"));
    // This link leads back to the root, so a walk that followed links would meet the same files
    // again.
    test::TempDir::makeLink(dir.path(), dir.filePath("lib/loop"));
    dir.mkdir("pipe");
    // Has the name of a script but is a FIFO: opening it for reading would block, as nothing ever
    // writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe/main.js")).constData(), 0600), 0);
    // 2,000,000 bytes without a byte written: counted, never read.
    const QString sparse = dir.write("big/huge.js", QByteArray());
    ASSERT_EQ(::truncate(QFile::encodeName(sparse).constData(), 2'000'000), 0);
    // A name that is not UTF-8 is still counted and read; it shows with U+FFFD.
    const QByteArray oddPath = QFile::encodeName(dir.path()) + "/caf\xE9.py";
    // The file is made with open because QFile::encodeName cannot produce the single byte E9 in a
    // UTF-8 path.
    const int fd = ::open(oddPath.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "# HACK: odd\n", 12), 12);
    ::close(fd);

    const ProjectInsights result = scan(dir.path());
    ::unlink(oddPath.constData()); // QDir cannot remove a name that does not decode
    // The two JavaScript files are .eslintrc.js and Build/counted.js. Makefile and x.hpp add no
    // language, and neither does huge.js, whose size does not make the result partial either.
    EXPECT_EQ(result.languages, (QList<Language>{{"JavaScript", 2, 2}, {"Python", 1, 1},
                                                 {"Rust", 1, 1}, {"Shell", 1, 1}, {"Swift", 1, 1}}));
    EXPECT_EQ(result.codeNotes,
              (QList<CodeNote>{{"HACK", "odd", QString::fromUtf16(u"caf\uFFFD.py"), 1}}));
    EXPECT_FALSE(result.isPartial);
}

TEST(ProjectScanCode, StopsPastTheFileLimit)
{
    const test::TempDir dir;
    // Numbers are padded to five digits and all files are in f, which is walked before z.py. The
    // limit is therefore already used up when z.py is met.
    for (int i = 0; i < ProjectScanner::maxFiles; ++i)
        dir.write(QStringLiteral("f/%1.js").arg(i, 5, 10, QLatin1Char('0')), "a");
    ProjectInsights result = scan(dir.path());
    // Reaching the limit exactly is not partial; it takes one more file.
    EXPECT_FALSE(result.isPartial);
    EXPECT_EQ(result.languages, (QList<Language>{{"JavaScript", 15000, 15000}}));

    // The 15,001st counted file sets the flag and adds nothing.
    dir.write("z.py", "a");
    result = scan(dir.path());
    EXPECT_TRUE(result.isPartial);
    EXPECT_EQ(result.languages, (QList<Language>{{"JavaScript", 15000, 15000}}));
}

TEST(ProjectScanCode, KeepsThirtyNotesAndCountsAll)
{
    const test::TempDir dir;
    // Padding to two digits makes name order the same as number order, so the note of n30.go is
    // the one that is counted but not kept.
    for (int i = 0; i < 31; ++i)
        dir.write(QStringLiteral("n%1.go").arg(i, 2, 10, QLatin1Char('0')), "// FIXME: n\n");
    const ProjectInsights result = scan(dir.path());
    EXPECT_EQ(result.codeNoteCount, 31);
    ASSERT_EQ(result.codeNotes.size(), 30);
    EXPECT_EQ(result.codeNotes.front().file, "n00.go");
    EXPECT_EQ(result.codeNotes.back().file, "n29.go");
}

TEST(ProjectScanCode, SwiftUIImportComesLast)
{
    const test::TempDir dir;
    dir.write("Package.swift", "// swift-tools-version:5.9\n");
    dir.write("Sources/App.swift", "import SwiftUI\n");
    // SwiftUI is found in the import of a source file and follows what the package file gives.
    EXPECT_EQ(scan(dir.path()).technologies, (QStringList{"Swift Package", "SwiftUI"}));

    const test::TempDir large;
    // The import stands at the very start, but the file has 1,000,016 bytes and is too large to be
    // read. It gives neither the technology nor a language.
    large.write("Big.swift", "import SwiftUI\n" + QByteArray(1'000'001, 'x'));
    const ProjectInsights result = scan(large.path());
    EXPECT_EQ(result.technologies, QStringList());
    EXPECT_TRUE(result.languages.isEmpty());
}

TEST(ProjectScanCode, DeepTreesAndMissingFoldersNeverFail)
{
    const test::TempDir dir;
    QString relative;
    // A walk that kept one descriptor open per level would need about a thousand at the bottom,
    // close to the common limit of 1,024.
    for (int depth = 0; depth < 1000; ++depth)
        relative += QStringLiteral("d/");
    dir.write(relative + "deep.rb", "a\nb\n");
    EXPECT_EQ(scan(dir.path()).languages, (QList<Language>{{"Ruby", 1, 2}}));

    // A missing folder gives the same value as default insights: no name, no entries and no
    // partial flag.
    EXPECT_EQ(scan(dir.filePath("absent")), ProjectInsights());
    const QString file = dir.write("plain.c", "x");
    EXPECT_EQ(scan(file).languages, QList<Language>());
}

TEST(ProjectScanCode, AFolderThatCannotBeListedIsPassedOver)
{
    const test::TempDir dir;
    dir.write("open/a.c", "1\n2\n");
    const QString closed = dir.mkdir("closed");
    dir.write("closed/b.c", "1\n");
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    // Done after closed/b.c is written and the tree handed over, as both steps still need access
    // to the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    // Only the two lines of open/a.c are counted; with closed/b.c it would be 3. The mode is set
    // back afterwards so that the temporary folder can be emptied.
    const int lines =
        test::runUnprivileged([&] { return int(ProjectScanner().scan(dir.path()).totalLines()); });
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    EXPECT_EQ(lines, 2);
}

TEST(ProjectScanCode, AStoppedScanEndsItsWalk)
{
    const test::TempDir dir;
    dir.write("a.c", "x");
    // The scanner gets a pointer to the flag, so the flag has to outlive the scan. It is set
    // before the scan starts, and even the single file a.c is not counted.
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(ProjectScanner(&stop).scan(dir.path()).languages.isEmpty());
}

TEST(ProjectScanCode, CodeNoteReadsCommentKeywords)
{
    struct Case {
        const char16_t *line;
        std::optional<ProjectScanner::Note> note;
    };
    const Case cases[] = {
        {u"// TODO(ann): fix the cache", ProjectScanner::Note{"TODO", "fix the cache"}},
        {u"<!-- FIXME: broken link -->", ProjectScanner::Note{"FIXME", "broken link"}},
        {u"/* HACK - temporary */", ProjectScanner::Note{"HACK", "temporary"}},
        {u"// TODO", ProjectScanner::Note{"TODO", ""}},
        {u"x = 1 # TODO later", ProjectScanner::Note{"TODO", "later"}},
        {u" * FIXME:\u00A0spaced\u3000", ProjectScanner::Note{"FIXME", "spaced"}},
        {u"-- HACK: sql", ProjectScanner::Note{"HACK", "sql"}},
        {u"// TODO: a\u2028rest", ProjectScanner::Note{"TODO", "a"}}, // "." stops at U+2028
        {u"// TODO: a\rrest", ProjectScanner::Note{"TODO", "a"}},
        {u"// todo: lower case", std::nullopt},
        {u"// TODOS are fine", std::nullopt},
        {u"TODO without a comment", std::nullopt},
        {u"// nothing here", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectScanner::codeNote(QString::fromUtf16(c.line)), c.note)
            << QString::fromUtf16(c.line).toStdString();

    const QString longText = QString(250, QLatin1Char('x'));
    // The text is cut to 200 characters with no ellipsis added.
    EXPECT_EQ(ProjectScanner::codeNote("// TODO " + longText)->text, longText.left(200));
}
