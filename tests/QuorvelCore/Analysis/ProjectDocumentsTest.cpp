#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using OpenItem = ProjectInsights::OpenItem;

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(ProjectDocuments, DescriptionIsTheFirstProseParagraph)
{
    // A heading and a line that holds only a linked image, both of which have to be passed over
    // before the prose is found.
    const QString badges = "# Notes\n[![Build](https://ci/badge.svg)](https://ci)\n\n";
    struct Case {
        QString readme;
        std::optional<QString> description;
    };
    // The limit is 300 characters: 300 letters stay whole, while 301 become the first 297 and an
    // ellipsis. The last case has 301 UTF-16 units, but "e" and its combining accent count as one
    // character, so it is not cut.
    const QString prose300 = QString(300, QLatin1Char('a'));
    // Lines of a paragraph are joined with one space and lose their Markdown marks. Bullets with
    // "-" or "*" are no prose, but numbered and "+" lines are. A "=====" underline ends the
    // paragraph, and U+2028 and U+2029 break lines as a line feed does.
    const Case cases[] = {
        {badges + "A **small** app for\nkeeping [notes](https://x).\n\nMore.", "A small app for keeping notes."},
        {"Title line\n=====\nSecond paragraph", "Title line"},
        {"```\nNot prose\n```\n1. Numbered line\n+ plus line\n", "1. Numbered line + plus line"},
        {"# Heading\n- bullet\n* bullet\n> quote\n| table |\n<p>\n---\n", std::nullopt},
        {"First\r\nsecond\r\n\r\nthird", "First second"},
        {u(u"First\u2028second\u2029\u2029third"), "First second"},
        {"", std::nullopt},
        {prose300, prose300},
        {prose300 + "b", QString(297, QLatin1Char('a')) + QChar(0x2026)},
        {QString(299, QLatin1Char('a')) + u(u"e\u0301"), QString(299, QLatin1Char('a')) + u(u"e\u0301")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectScanner::description(c.readme), c.description) << c.readme.toStdString();
}

TEST(ProjectDocuments, OpenItemsCarryTheirHeading)
{
    const QString todo = "# Plan\n"
                         "\n"
                         "- [x] Done already\n"
                         "- [ ]\n"
                         "## **Next**\n"
                         "\n"
                         "- [ ] Ship the beta\n"
                         "    * [ ] Indented `item`\n"
                         "```\n"
                         "- [ ] In a fence\n"
                         "# Fenced heading\n"
                         "```\n"
                         "+ [ ] Plus\n"
                         "#\n"
                         "- [ ] After an empty heading\r\n"
                         "- [ ]  \n";
    EXPECT_EQ(ProjectScanner::openItems(todo, "TODO.md", "TODO.md"),
              (QList<OpenItem>{{"Ship the beta", u(u"TODO.md \u203A Next"), "TODO.md", 7},
                               {"Indented item", u(u"TODO.md \u203A Next"), "TODO.md", 8},
                               {"Plus", u(u"TODO.md \u203A Next"), "TODO.md", 13},
                               {"After an empty heading", "TODO.md", "TODO.md", 15}}));

    // Long texts and sources are cut; CRLF and U+2028 count as one break each.
    const QString longText = QString(250, QLatin1Char('t'));
    const QString longHeading = QString(100, QLatin1Char('h'));
    const auto items = ProjectScanner::openItems(u(u"# ") + longHeading + u(u"\r\n\u2028- [ ] ") + longText,
                                                 "README.md", "README");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].line, 3);
    EXPECT_EQ(items[0].text, longText.left(200));
    // The label and its separator take 9 characters, so 71 of the 100 letters remain within the
    // 80.
    EXPECT_EQ(items[0].source, (u(u"README \u203A ") + longHeading).left(80));
}

TEST(ProjectDocuments, ScanPicksDocumentsByCandidateOrder)
{
    const test::TempDir dir;
    // Readme.markdown is preferred to this plain README, whose item must not show up in the
    // result.
    dir.write("README", "- [ ] plain readme\n");
    dir.write("Readme.markdown", "# Notes App\n\nKeeps notes.\n\n- [ ] From the readme\n");
    dir.write("quorvel.MD", "---\nname: Quorvel Notes\nstatus: active\n---\n");
    QByteArray todo;
    // The list stops at 30 items: one from the readme and then tasks 1 to 29, which puts task 29
    // at index 29.
    for (int i = 1; i <= 40; ++i)
        todo += "- [ ] task " + QByteArray::number(i) + "\n";
    dir.write("TODO.md", todo);
    dir.write("plan.md", "- [ ] from the plan\n");

    const ProjectInsights result = ProjectScanner().scan(dir.path());
    EXPECT_EQ(result.readme, "# Notes App\n\nKeeps notes.\n\n- [ ] From the readme\n");
    EXPECT_EQ(result.description, "Keeps notes.");
    ASSERT_TRUE(result.file);
    EXPECT_EQ(result.file->name, "Quorvel Notes");
    EXPECT_EQ(result.name, "Quorvel Notes");
    ASSERT_EQ(result.openItems.size(), 30);
    // The source has the fixed label README, while the file keeps the name it has on disk.
    EXPECT_EQ(result.openItems[0], (OpenItem{"From the readme", u(u"README \u203A Notes App"),
                                             "Readme.markdown", 5}));
    EXPECT_EQ(result.openItems[29].text, "task 29");
}

TEST(ProjectDocuments, AnUnreadableReadmeIsNotReplacedByALaterCandidate)
{
    const test::TempDir dir;
    // At 2,000,000 bytes this file gives no text, yet it stays the chosen readme. README.txt is
    // not tried in its place, so its item and its prose are both absent.
    dir.write("README.md", QByteArray(2'000'000, 'a'));
    dir.write("README.txt", "- [ ] fallback\n\nProse.\n");
    const ProjectInsights result = ProjectScanner().scan(dir.path());
    EXPECT_EQ(result.readme, std::nullopt);
    EXPECT_EQ(result.description, std::nullopt);
    EXPECT_TRUE(result.openItems.isEmpty());
}
