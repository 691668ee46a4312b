#include "Mermaid/Pie/PieParser.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Printers.h"
#include "Mermaid/ThrownError.h"

#include "QuorvelShared/Foundation/NumberText.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// A chart as one line: "title | label=value, …", with "-" for no title and labels in quotes.
QString pieParserSummary(const PieAST &chart)
{
    QStringList slices;
    for (const PieSlice &slice : chart.slices)
        slices.append(QLatin1Char('\'') + slice.label + QStringLiteral("'=") + quorvel::numberText(slice.value));
    return chart.title.value_or(QStringLiteral("-")) + QStringLiteral(" | ") + slices.join(QStringLiteral(", "));
}

} // namespace

TEST(PieParserTest, HeadersTitlesAndSlicesReadAsWritten)
{
    struct Case {
        const char *source;
        const char *summary;
    };
    const Case cases[] = {
        {"pie title Pets\nDogs : 386\nCats : 85\nRats : 15", "Pets | 'Dogs'=386, 'Cats'=85, 'Rats'=15"},
        // Blank lines, spaces and tabs before the header; any letter case.
        {"\n  \n\tPIE\n  A: 1\t", "- | 'A'=1"},
        // Every Unicode space separator trims as the space and the tab do.
        {"\u00a0pie\n\u3000Dogs\u00a0:\u00a07\u3000\n\u2003\"Cats\"\u2003:\u20038", "- | 'Dogs'=7, 'Cats'=8"},
        {"Pie showData\nA : 1", "- | 'A'=1"},
        {"pie showData title Pets", "Pets | "},
        {"pie SHOWDATA", "- | "},
        {"pie Key figures", "Key figures | "},
        {"pie Key figures\ntitle   Other  \nA : 2", "Other | 'A'=2"},
        {"pie title One\ntitle Two", "Two | "},
        {"pie title", "title | "},
        // showData lines and lines without a colon are passed over.
        {"pie\nshowData\nSHOWDATA\njust words\nDogs : 1e2", "- | 'Dogs'=100"},
        // Split at the last colon; one pair of quotes comes off, nothing inside is unescaped.
        {"pie\n\"a : b\" : 3\na : b : 4\n\"say \\\"hi\\\"\" : 5", "- | 'a : b'=3, 'a : b'=4, 'say \\\"hi\\\"'=5"},
        {"pie\n\"\" : 1\n\" : 2\n\"a : 3\n : 4", "- | ''=1, '\"'=2, '\"a'=3, ''=4"},
        // C's whole number grammar, in the C locale.
        {"pie\na : -3\nb : +.5\nc : 0x1p4\nd : -0\ne : 1E-2", "- | 'a'=-3, 'b'=0.5, 'c'=16, 'd'=-0, 'e'=0.01"},
        {"pie\na : inf\nb : -Infinity\nc : NaN\nd : 1e999", "- | 'a'=inf, 'b'=-inf, 'c'=nan, 'd'=inf"},
        // Characters, not code units: a colon or a space carrying an accent is another character.
        {"pie\nA :\u0301 5", "- | "},
        {"pie\ntitle \u0301x : 1", "- | 'title \u0301x'=1"},
    };
    for (const Case &c : cases) {
        const QString source = QString::fromUtf8(c.source);
        try {
            EXPECT_EQ(pieParserSummary(PieParser::parse(source)), QString::fromUtf8(c.summary)) << c.source;
        } catch (const MermaidError &error) {
            ADD_FAILURE() << c.source << ": " << error.what();
        }
    }
}

TEST(PieParserTest, ErrorsNameTheirLine)
{
    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const char *const notANumber = "Slice value must be a number";
    const Case cases[] = {
        {"", "Empty pie chart source", 0},
        {"\n \t\n", "Empty pie chart source", 0},
        {"pies", "Expected `pie` header", 1},
        {"\n\npie\tchart", "Expected `pie` header", 3},
        {"pie\nDogs : ten", notANumber, 2},
        {"pie\nDogs :", notANumber, 2},
        {"pie\nDogs : 1 2", notANumber, 2},
        {"pie\nDogs : 12,5", notANumber, 2},
        // strtod would skip the vertical tab that trimming leaves.
        {"pie\nDogs : \v1", notANumber, 2},
        // Lines such as accessibility titles hold a colon and are read as slices.
        {"pie\naccTitle: Pets", notANumber, 2},
        // The first error ends the reading.
        {"pie\n\nA : 1\nB : x\nC : y", notANumber, 4},
    };
    for (const Case &c : cases) {
        const std::optional<MermaidError> error
            = test::thrownError([&] { PieParser::parse(QString::fromUtf8(c.source)); });
        EXPECT_EQ(error, MermaidError::parse(QString::fromUtf8(c.message), c.line)) << c.source;
    }
}

TEST(PieParserTest, TheEntryKeepsTheSourcesLineNumbers)
{
    const QString source
        = QStringLiteral("---\ntitle: Front\n---\n%% a comment\n\npie title Pets\n%% another\nDogs : many");
    const std::optional<MermaidError> error = test::thrownError(
        [&] { Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Parse error (line 8): Slice value must be a number"));
}
