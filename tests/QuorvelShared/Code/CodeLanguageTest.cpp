/*
 * Checks how a file name or the name on a fenced code block is mapped to a language, with plain as
 * the answer for whatever isn't recognised. The two lookups have their own rules and vocabularies,
 * so a name known to one may be unknown to the other. Raw values are stricter than both and must
 * map back to the language they came from.
 */
#include "QuorvelShared/Code/CodeLanguage.h"

#include <gtest/gtest.h>

using quorvel::CodeLanguage;

TEST(CodeLanguage, FromFileName)
{
    const struct {
        const char *name;
        CodeLanguage language;
    } cases[] = {
        {"Makefile", CodeLanguage::shell},     {"Dockerfile", CodeLanguage::shell},
        {".gitignore", CodeLanguage::shell},   {"Gemfile", CodeLanguage::ruby},
        {"main.SWIFT", CodeLanguage::swift},   {"shader.metal", CodeLanguage::cFamily},
        {"App.tsx", CodeLanguage::javaScript}, {"build.gradle", CodeLanguage::kotlin},
        {"Package.resolved", CodeLanguage::json}, {"Info.plist", CodeLanguage::markup},
        {"a.tar.gz", CodeLanguage::plain},     {"README", CodeLanguage::plain},
        {".profile", CodeLanguage::plain},     {"x.", CodeLanguage::plain},
        {"src/lib.rs", CodeLanguage::rust},    {"notes.mdx", CodeLanguage::markdown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeLanguage::fromFileName(QString::fromUtf8(c.name)), c.language) << c.name;
}

// A fence without a name and one with an empty name are alike. Case is ignored, aliases such as
// "golang" are known, and "makefile" is plain here although a file called Makefile is shell.
TEST(CodeLanguage, FromFenceName)
{
    const struct {
        std::optional<QString> name;
        CodeLanguage language;
    } cases[] = {
        {std::nullopt, CodeLanguage::plain},
        {u""_qs, CodeLanguage::plain},
        {u"JS"_qs, CodeLanguage::javaScript},
        {u"C++"_qs, CodeLanguage::cFamily},
        {u"ObjC"_qs, CodeLanguage::cFamily},
        {u"objective-c"_qs, CodeLanguage::cFamily},
        {u"console"_qs, CodeLanguage::shell},
        {u"text"_qs, CodeLanguage::plain},
        {u"plaintext"_qs, CodeLanguage::plain},
        {u"py"_qs, CodeLanguage::python},
        {u"golang"_qs, CodeLanguage::go},
        {u"diff"_qs, CodeLanguage::plain},
        {u"makefile"_qs, CodeLanguage::plain},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeLanguage::fromFenceName(c.name), c.language) << c.name.value_or(u"(none)"_qs).toStdString();
}

TEST(CodeLanguage, RawValuesAndNames)
{
    const QList<CodeLanguage> all = CodeLanguage::allCases();
    // Adding a language means changing this number, and plain has to stay last in the list.
    ASSERT_EQ(all.size(), 18);
    EXPECT_EQ(all.first(), CodeLanguage::swift);
    EXPECT_EQ(all.last(), CodeLanguage::plain);
    for (const CodeLanguage language : all)
        EXPECT_EQ(CodeLanguage::fromRawValue(language.rawValue()), language);
    EXPECT_EQ(CodeLanguage(CodeLanguage::cFamily).rawValue(), u"cFamily"_qs);
    EXPECT_EQ(CodeLanguage(CodeLanguage::markup).displayName(), u"HTML / XML"_qs);
    EXPECT_EQ(CodeLanguage(CodeLanguage::plain).displayName(), u"Plain Text"_qs);
    // Raw values are matched exactly, capitals included; the raw value that works is "swift".
    EXPECT_EQ(CodeLanguage::fromRawValue(u"Swift"_qs), std::nullopt);
}
