/*
 * Tables of inputs and expected results for the name shown for a project: cleaning a candidate,
 * finding one in a project file, taking one from a readme heading, and choosing between these
 * sources. An empty optional means that a source has no usable name. The last test relies on this,
 * since an empty source lets the next one be used.
 */
#include "QuorvelShared/Projects/ProjectName.h"

#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <gtest/gtest.h>

using quorvel::ProjectName;
using quorvel::QuorvelFile;

TEST(ProjectName, Clean)
{
    // The limit of 60 counts characters as a reader sees them: "e" with a combining accent, 60
    // times, is 120 UTF-16 units and still passes, while 61 plain letters fail. Too long a name is
    // refused, not cut. Plain spaces at the ends are trimmed, but the row with a no-break space
    // and a line break is refused.
    const struct {
        QString text;
        std::optional<QString> name;
    } cases[] = {
        {u"  My App  "_qs, u"My App"_qs},
        {u"   "_qs, std::nullopt},
        {QString(60, u'x'), QString(60, u'x')},
        {QString(61, u'x'), std::nullopt},
        {QString(u"e\u0301"_qs).repeated(60), QString(u"e\u0301"_qs).repeated(60)}, // 60 characters
        {u"👩\u200D💻"_qs, std::nullopt}, // the joiner is a format character
        {u"$(PRODUCT_NAME)"_qs, std::nullopt},
        {u"a\tb"_qs, std::nullopt},
        {u"a\u202Eb"_qs, std::nullopt}, // a bidi override is a format character
        {u"\u00A0Name\n"_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectName::clean(c.text), c.name) << c.text.toStdString();
}

TEST(ProjectName, NameInFile)
{
    // A value that cannot be used does not end the search: the $(PRODUCT_NAME) placeholder and the
    // 61-letter productName are both passed over for the next match. CFBundleDisplayName beats
    // CFBundleName even when it comes later in the text. Escapes are undone, so &amp; becomes &
    // and \" becomes a quote. The file name is matched with its case, so Package.json gives
    // nothing.
    const struct {
        QString fileName;
        QString text;
        std::optional<QString> name;
    } cases[] = {
        {u"project.pbxproj"_qs,
         u"INFOPLIST_KEY_CFBundleDisplayName = \"$(PRODUCT_NAME)\";\n"
         "INFOPLIST_KEY_CFBundleDisplayName = \"Quorvel Beta\";"_qs,
         u"Quorvel Beta"_qs},
        {u"project.pbxproj"_qs,
         uR"(INFOPLIST_KEY_CFBundleDisplayName = "Say \"Hi\" \\ Co";)"_qs, uR"(Say "Hi" \ Co)"_qs},
        {u"project.pbxproj"_qs, u"INFOPLIST_KEY_CFBundleDisplayName = Bare;"_qs, u"Bare"_qs},
        {u"project.yml"_qs,
         u"settings:\r\n  INFOPLIST_KEY_CFBundleDisplayName: \"Yaml App\"\r\n"_qs, u"Yaml App"_qs},
        {u"project.yml"_qs, u"    CFBundleDisplayName: 'Tool'"_qs, u"Tool"_qs},
        {u"Info.plist"_qs, u"<key>CFBundleName</key>\n\t<string>Tom &amp; Jerry</string>"_qs,
         u"Tom & Jerry"_qs},
        {u"Info.plist"_qs,
         u"<key>CFBundleName</key><string>B</string><key>CFBundleDisplayName</key><string>D</string>"_qs,
         u"D"_qs},
        {u"package.json"_qs,
         u"{\"productName\": \""_qs + QString(61, u'x') + u"\",\n \"productName\" : \"Second\"}"_qs,
         u"Second"_qs},
        {u"Package.json"_qs, u"{\"productName\": \"x\"}"_qs, std::nullopt},
        {u"package.json"_qs, u"{\"name\": \"x\"}"_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectName::nameInFile(c.fileName, c.text), c.name)
            << c.fileName.toStdString() << ": " << c.text.toStdString();
}

TEST(ProjectName, TitleFromReadme)
{
    // The title ends at a colon or at a dash with spaces around it, so "My-Tool" keeps its hyphen.
    // Lines inside a backtick fence are skipped, but a tilde fence hides nothing. A first heading
    // that is only a badge gives no title at all; the search does not go on to "# Later".
    const struct {
        QString readme;
        std::optional<QString> title;
    } cases[] = {
        {u"# MyTool: fast search"_qs, u"MyTool"_qs},
        {u"# MyTool — fast search"_qs, u"MyTool"_qs},
        {u"# MyTool – fast"_qs, u"MyTool"_qs},
        {u"# MyTool - fast search"_qs, u"MyTool"_qs},
        {u"# My-Tool"_qs, u"My-Tool"_qs},
        {u"# README"_qs, std::nullopt},
        {u"## Install\n"_qs, std::nullopt},
        {u"```sh\n# comment\n```\n# **Real** [Name](x)\r\n"_qs, u"Real Name"_qs},
        {u"# [![Build](badge.svg)](ci)\n# Later"_qs, std::nullopt},
        {u"# <img src=x> Tool"_qs, std::nullopt},
        {u"Intro\n  # Indented  "_qs, u"Indented"_qs},
        {u"~~~\n# inside tilde fence\n~~~"_qs, u"inside tilde fence"_qs},
        {u""_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectName::titleFromReadme(c.readme), c.title) << c.readme.toStdString();
}

TEST(ProjectName, BestPrefersFileThenProjectFilesThenReadme)
{
    QuorvelFile named;
    named.name = u"From File"_qs;
    const QuorvelFile unnamed;
    const QString readme = u"# From Readme"_qs;
    EXPECT_EQ(ProjectName::best(&named, u"From Package"_qs, readme), u"From File"_qs);
    // A file that exists but has no name is passed over just like a null pointer.
    EXPECT_EQ(ProjectName::best(&unnamed, u"From Package"_qs, readme), u"From Package"_qs);
    EXPECT_EQ(ProjectName::best(nullptr, std::nullopt, readme), u"From Readme"_qs);
    // The readme is the last source, and its generic heading is refused, so no name is left.
    EXPECT_EQ(ProjectName::best(nullptr, std::nullopt, u"# README"_qs), std::nullopt);
    EXPECT_EQ(ProjectName::best(nullptr, std::nullopt, std::nullopt), std::nullopt);
}
