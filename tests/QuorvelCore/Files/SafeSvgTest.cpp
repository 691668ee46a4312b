/*
 * Feeds small SVG documents to svgWithoutOutsideReferences and compares the result with the exact
 * text expected. Whatever points out of the document must go while the rest stays: an image is
 * removed with its children, a use or a link loses only its href. The cases share no state, so
 * each can be read alone.
 */
#include "QuorvelCore/Files/SafeSvg.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(SafeSvg, DropsEverythingThatLeadsOutsideTheDocument)
{
    const struct {
        const char *name;
        QByteArray svg;
        QByteArray expected;
    } cases[] = {
        {"an image and what it holds",
         R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="file:///etc/passwd"><title>t</title></image><rect width="1"/></svg>)",
         R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1"/></svg>)"},
        {"an image with a prefix or in capitals",
         R"(<s:svg xmlns:s="http://www.w3.org/2000/svg"><s:image href="a.png"/><IMAGE href="b.png"/></s:svg>)",
         R"(<s:svg xmlns:s="http://www.w3.org/2000/svg"/>)"},
        {"references into the document stay, others go",
         R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><use xlink:href="#dot"/><use xlink:href="other.svg#dot"/><a href=" https://example.com">x</a></svg>)",
         R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><use xlink:href="#dot"/><use/><a>x</a></svg>)"},
        {"DTD, entities and processing instructions",
         "<?xml version=\"1.0\"?><?xml-stylesheet href=\"http://example.com/s.css\"?>"
         "<!DOCTYPE svg [<!ENTITY e \"entity\">]><svg><text>&e; &amp;</text></svg>",
         "<svg><text>entity &amp;</text></svg>"},
        {"text that is not well-formed", "<svg><rect></svg>", ""},
        {"nothing at all", "", ""},
    };
    // Malformed and empty input both give an empty result, so a caller can't tell the two apart
    // from the returned bytes.
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromUtf8(svgWithoutOutsideReferences(c.svg)), QString::fromUtf8(c.expected)) << c.name;
}
