/*
 * Checks how a Markdown document is split into an ordered list of parts: runs of ordinary blocks,
 * fenced code, Mermaid diagrams and images standing alone on a line. Whole part lists are
 * compared, so order, grouping and content are tested together.
 */
#include "QuorvelCore/Markdown/MarkdownPart.h"

#include "QuorvelShared/Code/CodeLanguage.h"

#include <gtest/gtest.h>

using quorvel::CodeLanguage;
using quorvel::MarkdownBlock;
using quorvel::MarkdownPart;
using Parts = QList<MarkdownPart>;
using Blocks = MarkdownPart::Blocks;
using Code = MarkdownPart::Code;
using Mermaid = MarkdownPart::Mermaid;
using Image = MarkdownPart::Image;
using Paragraph = MarkdownBlock::Paragraph;

// An image counts as a part when it fills its line, apart from surrounding spaces; within other
// text it stays in the paragraph. A fence that is not closed runs to the end of the document,
// blank lines and "#" lines included. For example, "text", two image lines and "more" give four
// parts, although no blank line separates them.
TEST(MarkdownPart, SplitsDocuments)
{
    const struct {
        QString text;
        Parts parts;
    } cases[] = {
        {u""_qs, {}},
        {u"\n\n"_qs, {}},
        {u"Intro\n\n~~~Mermaid\ngraph TD\nA-->B\n~~~\nOutro"_qs,
         {Blocks{{Paragraph{u"Intro"_qs}}}, Mermaid{u"graph TD\nA-->B"_qs}, Blocks{{Paragraph{u"Outro"_qs}}}}},
        {u"~~~JS\r\nx\r\n~~~"_qs, {Code{u"x"_qs, u"JS"_qs}}},
        {u"~~~\nx\n~~~"_qs, {Code{u"x"_qs, std::nullopt}}},
        {u"```\n```"_qs, {Code{u""_qs, std::nullopt}}},
        {u"a\n```py\nx\n\n# not a heading"_qs,
         {Blocks{{Paragraph{u"a"_qs}}}, Code{u"x\n\n# not a heading"_qs, u"py"_qs}}},
        {u"![Logo](images/logo.png)"_qs, {Image{u"Logo"_qs, u"images/logo.png"_qs}}},
        {u"  ![Logo](images/logo.png \"The logo\")  "_qs, {Image{u"Logo"_qs, u"images/logo.png"_qs}}},
        {u"![](a.png)"_qs, {Image{u""_qs, u"a.png"_qs}}},
        {u"![a](<x y.png>)"_qs, {Image{u"a"_qs, u"<x y.png>"_qs}}},
        {u"![a]( )"_qs, {Blocks{{Paragraph{u"![a]( )"_qs}}}}},
        {u"See ![Logo](a.png)"_qs, {Blocks{{Paragraph{u"See ![Logo](a.png)"_qs}}}}},
        {u"![a](b) and ![c](d)"_qs, {Blocks{{Paragraph{u"![a](b) and ![c](d)"_qs}}}}},
        {u"![a]b](c)"_qs, {Blocks{{Paragraph{u"![a]b](c)"_qs}}}}},
        {u"text\n![a](b)\n![c](d)\nmore"_qs,
         {Blocks{{Paragraph{u"text"_qs}}}, Image{u"a"_qs, u"b"_qs}, Image{u"c"_qs, u"d"_qs},
          Blocks{{Paragraph{u"more"_qs}}}}},
        // Blank lines between two stretches are not a part; the stretches stay one.
        {u"one\n\n\ntwo"_qs, {Blocks{{Paragraph{u"one"_qs}, Paragraph{u"two"_qs}}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownPart::parse(c.text), c.parts) << c.text.toStdString();
}

TEST(MarkdownPart, FenceLanguageColoursCode)
{
    const Parts parts = MarkdownPart::parse(u"~~~JS\nx\n~~~\n```\ny\n```"_qs);
    // Stops here on a wrong count, since the indexes below would be out of range.
    ASSERT_EQ(parts.size(), 2);
    // The fence keeps its name as written, "JS", and the lookup still finds JavaScript; a fence
    // without a name gives plain.
    EXPECT_EQ(CodeLanguage::fromFenceName(parts[0].as<Code>()->language), CodeLanguage::javaScript);
    EXPECT_EQ(CodeLanguage::fromFenceName(parts[1].as<Code>()->language), CodeLanguage::plain);
}
