/*
 * Checks the reduction of Markdown to plain text in two forms. One strips inline marks and keeps
 * block marks and line breaks; the other also drops block marks and joins what is left into a
 * single line.
 */
#include "QuorvelShared/Markdown/PlainText.h"

#include <gtest/gtest.h>

using quorvel::PlainText;

// One pass removes one layer: "[[a](b)](c)" gives "[a](c)", which is itself a link again.
TEST(PlainText, StripsInlineMarks)
{
    const struct {
        QString markdown;
        QString plain;
    } cases[] = {
        {u"  **Fix** the build in [docs](a.md)  "_qs, u"Fix the build in docs"_qs},
        {u"snake_case_name"_qs, u"snake_case_name"_qs},
        {u"*a*"_qs, u"a"_qs},
        {u"_a b_ and *c_"_qs, u"a b and c"_qs},
        {u"# Title"_qs, u"# Title"_qs},
        {u"![alt](picture.png)"_qs, u"!alt"_qs},
        {u"`code` and __strong__"_qs, u"code and strong"_qs},
        {u"2 * 3 * 4"_qs, u"2 * 3 * 4"_qs},
        {u"\u00A0\t x \n"_qs, u"x \n"_qs},
        {u"[[a](b)](c)"_qs, u"[a](c)"_qs},
        {u"*😀*"_qs, u"😀"_qs},
        {u"é_x_"_qs, u"é_x_"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlainText::fromMarkdown(c.markdown), c.plain) << c.markdown.toStdString();
}

TEST(PlainText, OneLine)
{
    const struct {
        QString markdown;
        // Empty when no text remains, as for a lone rule, so callers need not test for an empty
        // string.
        std::optional<QString> line;
    } cases[] = {
        {u"# Title\n\n- first *point*\n> quoted"_qs, u"Title first point quoted"_qs},
        {u"\n\n"_qs, std::nullopt},
        {u"---"_qs, std::nullopt},
        {u"a\r\nb"_qs, u"a b"_qs},
        {u"a\u2028b\u0085c\vd"_qs, u"a b c d"_qs},
        {u"Done -"_qs, u"Done"_qs},
        {u""_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlainText::oneLine(c.markdown), c.line) << c.markdown.toStdString();
}
