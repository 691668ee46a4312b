/*
 * Exercises the scanner's file-system rules on real directories: which files readText turns into
 * text, which folders subfolders lists and in what order, and which names isSkippedFolderName
 * matches. The tests that touch the disk each build their own TempDir, so they share no state and
 * can run in any order. readText keeps "no text" (std::nullopt) apart from an empty string, while
 * subfolders answers a path it cannot list with an empty list.
 */
#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

TEST(ProjectScanner, ReadTextAppliesTheReadRule)
{
    const test::TempDir dir;
    // The two buffers sit on either side of the NUL check. In nulEarly the NUL is the 8000th byte
    // and the file gives nothing; in nulLate it comes one byte later and the file is still text.
    QByteArray nulLate(8000, 'a');
    nulLate.append('\0');
    QByteArray nulEarly(7999, 'a');
    nulEarly.append('\0');
    // Each undecodable byte becomes one U+FFFD: in "a\xC3(b\xFF" the lead byte C3 has no
    // continuation byte, so it is replaced alone and the "(" after it survives.
    const QString fffd(QChar(0xFFFD));
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"plain.md", "# Title\r\nline", QStringLiteral("# Title\r\nline")},
        {"bom.md", "\xEF\xBB\xBFtext", QStringLiteral("text")},
        {"invalid.md", "a\xC3(b\xFF", "a" + fffd + "(b" + fffd},
        {"empty.md", QByteArray(), QString()},
        {"nul-early.bin", nulEarly, std::nullopt},
        {"nul-late.txt", nulLate, QString::fromLatin1(nulLate)}, // the 8001st byte is not examined
        {"exact.txt", QByteArray(1'000'000, 'x'), QString(1'000'000, QLatin1Char('x'))},
        {"over.txt", QByteArray(1'000'001, 'x'), std::nullopt},
    };
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(ProjectScanner::readText(path), c.text) << c.name;
    }
}

TEST(ProjectScanner, ReadTextGivesNothingForLinksFoldersFifosAndMissingFiles)
{
    const test::TempDir dir;
    const QString target = dir.write("QUORVEL.md", "text");
    const QString link = dir.filePath("link.md");
    // These setup calls must stop the test on failure: a link or FIFO that was never created would
    // also read as std::nullopt, and the checks below would pass for the wrong reason.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = dir.filePath("fifo.md");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(ProjectScanner::readText(target), QStringLiteral("text"));
    EXPECT_EQ(ProjectScanner::readText(link), std::nullopt);
    EXPECT_EQ(ProjectScanner::readText(fifo), std::nullopt); // returns at once, no writer needed
    EXPECT_EQ(ProjectScanner::readText(dir.path()), std::nullopt);
    EXPECT_EQ(ProjectScanner::readText(dir.filePath("absent.md")), std::nullopt);
}

TEST(ProjectScanner, SubfoldersSkipsHiddenLinkedAndBuildFolders)
{
    const test::TempDir dir;
    for (const char *name : {"Zeta", "alpha", "Build", ".github", ".hidden", "node_modules", "build",
                             "target", "__pycache__", "beta"})
        dir.mkdir(QString::fromLatin1(name));
    dir.mkdir(QString::fromUtf16(u"\u00E9t\u00E9"));          // composed
    // Composed, this name is U+00E9 then "a", so it precedes U+00E9 then "t". The path comes back
    // in its decomposed spelling.
    dir.mkdir(QString::fromUtf16(u"e\u0301a"));               // decomposed: sorts as U+00E9
    dir.mkdir(QString::fromUtf16(u"\U0001F600"));             // above U+FFFF
    dir.mkdir(QString::fromUtf16(u"\uFB01"));                 // below it, above in UTF-16 order
    dir.write("file.txt", "x");
    ASSERT_EQ(::symlink("alpha", QFile::encodeName(dir.filePath("linked")).constData()), 0);

    QStringList names;
    for (const QString &path : ProjectScanner::subfolders(dir.path())) {
        EXPECT_EQ(path, dir.path() + "/" + path.section(QLatin1Char('/'), -1));
        names.append(path.section(QLatin1Char('/'), -1));
    }
    // Names sort by code point, so "Z" (0x5A) precedes "a" (0x61), and U+FB01 precedes U+1F600
    // although the latter's first UTF-16 unit, 0xD83D, is smaller.
    EXPECT_EQ(names, (QStringList{"Build", "Zeta", "alpha", "beta", QString::fromUtf16(u"e\u0301a"),
                                  QString::fromUtf16(u"\u00E9t\u00E9"), QString::fromUtf16(u"\uFB01"),
                                  QString::fromUtf16(u"\U0001F600")}));

    EXPECT_EQ(ProjectScanner::subfolders(dir.filePath("absent")), QStringList());
    EXPECT_EQ(ProjectScanner::subfolders(dir.filePath("file.txt")), QStringList());
}

TEST(ProjectScanner, SubfoldersKeepsTheFirstFifty)
{
    const test::TempDir dir;
    QStringList expected;
    for (int i = 0; i < 55; ++i) {
        // Padding to two digits makes name order match number order; unpadded, "f10" would sort
        // before "f2". The limit must apply after sorting, since directory entries arrive in no
        // guaranteed order.
        const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        dir.mkdir(name);
        if (i < 50)
            expected.append(dir.filePath(name));
    }
    EXPECT_EQ(ProjectScanner::subfolders(dir.path()), expected);
}

TEST(ProjectScanner, SkippedFolderNamesAreExact)
{
    // Pinning the size makes an added or removed name fail here even if the list below does not
    // mention it.
    EXPECT_EQ(ProjectScanner::skippedFolderNames().size(), 21);
    for (const char *name : {".git", ".DS_Store", "DerivedData", "Pods", ".venv", "vendor", "Carthage",
                             "coverage", ".next", ".nuxt", ".gradle", ".idea", ".vscode", "dist", "out"})
        EXPECT_TRUE(ProjectScanner::isSkippedFolderName(QString::fromLatin1(name))) << name;
    // Matching is case-sensitive and takes a bare name without a slash. ".github" is not in the
    // set; subfolders leaves it out as a hidden folder.
    for (const char *name : {"Build", "Target", "src", ".github", "node_modules/"})
        EXPECT_FALSE(ProjectScanner::isSkippedFolderName(QString::fromLatin1(name))) << name;
}
