#include "Mermaid/Architecture/ArchitectureParser.h"

#include "Mermaid/Architecture/ArchitectureSummary.h"
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ThrownError.h"

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// The summary has three parts split by semicolons: services and junctions, groups, edges. A node
// reads id=title:icon@group, with + before a junction, and a group [id=title:icon^parent]. What is
// absent is left out, but an empty title keeps its =, as in "x=".
struct ArchitectureParserCase {
    const char *body;
    // The summary, or the message of the error.
    const char *expected;
    // The error's line; -1 when the body parses.
    int line = -1;
};

void expectArchitectureCases(std::initializer_list<ArchitectureParserCase> cases)
{
    for (const ArchitectureParserCase &item : cases) {
        const QString source = QStringLiteral("architecture-beta\n") + QString::fromUtf8(item.body);
        const std::optional<MermaidError> error = test::thrownError([&] { ArchitectureParser::parse(source); });
        if (item.line < 0) {
            EXPECT_FALSE(error) << item.body << ": " << (error ? error->description().toStdString() : "");
            // After an unexpected error the second parse is skipped, because it would throw
            // outside thrownError.
            if (!error) {
                EXPECT_EQ(test::summary(ArchitectureParser::parse(source)), QString::fromUtf8(item.expected))
                    << item.body;
            }
        } else {
            // A failed ASSERT leaves the whole helper, so *error is not read when empty, and the
            // rows after this one do not run.
            ASSERT_TRUE(error) << item.body;
            EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.expected), item.line)) << item.body;
        }
    }
}

} // namespace

TEST(ArchitectureParserTest, HeaderAndEmptyDiagrams)
{
    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"", "Expected `architecture-beta` header", 0},
        {" \n\t\n", "Expected `architecture-beta` header", 0},
        {"architecture-beta title Shop\nservice a", "Expected `architecture-beta` header", 1},
        {"\n\n  flowchart LR\nservice a", "Expected `architecture-beta` header", 3},
        {"architecture-betas\nservice a", "Expected `architecture-beta` header", 1},
        {"architecture-beta", "Architecture diagram has no services or groups", 0},
        {"architecture-beta\na:R -- L:b\ntitle Shop", "Architecture diagram has no services or groups", 0},
    };
    for (const Case &item : cases) {
        const auto error = test::thrownError([&] { ArchitectureParser::parse(QString::fromUtf8(item.source)); });
        ASSERT_TRUE(error) << item.source;
        EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.message), item.line)) << item.source;
    }
    // Letter case, surrounding whitespace (an em space too) and a missing -beta make no
    // difference.
    for (const char *header : {"ARCHITECTURE-BETA", "  Architecture\t", "\u2003architecture"}) {
        const QString source = QString::fromUtf8(header) + QStringLiteral("\nservice a");
        EXPECT_EQ(test::summary(ArchitectureParser::parse(source)), QStringLiteral("a; ; ")) << header;
    }
}

TEST(ArchitectureParserTest, ServicesJunctionsAndGroups)
{
    // The first declaration of an id wins, yet a service and a group may share one. A parent that
    // is not declared is still recorded, as g is in "junction j in g". An unknown icon is dropped
    // without losing the title after it.
    expectArchitectureCases({
        {"service a", "a; ; "},
        {"Service db(Database)[Main DB] in g", "db=Main DB:database@g; ; "},
        {"service x(logos:aws)[X]", "x=X; ; "},
        {"service x(banana)", "x; ; "},
        {"service x( 'disk' )", "x:disk; ; "},
        // An unclosed parenthesis takes the rest of the line; then there is no title.
        {"service x(database [T]", "x; ; "},
        {"service x(database", "x:database; ; "},
        {"service x[\"Quoted title\"]", "x=Quoted title; ; "},
        {"service x[]", "x=; ; "},
        // The title written before the icon: the icon is never read.
        {"service x[T](cloud)", "x=T; ; "},
        {"service x[T] in", "x=T; ; "},
        {"service x in 9g", "x; ; "},
        {"service x in\tg", "x@g; ; "},
        {"service x inside", "x; ; "},
        {"service a[One]\nservice a[Two] in g", "a=One; ; "},
        {"group a[G]\nservice a", "a; [a=G]; "},
        {"group g(cloud)[Public] in p\ngroup g[Again]\ngroup h in g", "; [g=Public:cloud^p] [h^g]; "},
        {"junction j in g", "+j@g; ; "},
        // A junction reads no title, so the title stands where "in" is looked for.
        {"junction j[T] in g", "+j; ; "},
        {"group g\nservice\ta", "; [g]; "},
        {"group g\nservice", "; [g]; "},
        {"service api(server)\n\ntitle Shop\naccTitle: a shop\nservice web(internet)", "api:server web:internet; ; "},
        {"service a\nservice (x)", "`service` requires an id", 3},
        {"group [G]", "`group` requires an id", 2},
        {"junction 1", "`junction` requires an id", 2},
    });
}

TEST(ArchitectureParserTest, EdgeForms)
{
    // Each body declares a service, since edges alone count as an empty diagram; b is not
    // declared, yet its edges are kept. Once the first end and the link are read, a bad second end
    // is an error: "a:R <" is passed over, but "a:R <-" fails.
    expectArchitectureCases({
        {"service a\na:R -- L:b", "a; ; a:R -- L:b"},
        {"service a\na:r-->l:b trailing words", "a; ; a:R --> L:b"},
        {"service a\na{group}:B <--> T:b{group}", "a; ; a{group}:B <--> T:b{group}"},
        {"service a\na:T ---- B:b", "a; ; a:T -- B:b"},
        {"service a\na:R -> L:b\na:R <- L:b\na:R <-> L:b", "a; ; a:R --> L:b, a:R <-- L:b, a:R <--> L:b"},
        // Lines that are no edge.
        {"service a\na:R - L:b", "a; ; "},
        {"service a\na:X -- L:b", "a; ; "},
        {"service a\na : R -- L:b", "a; ; "},
        {"service a\na:R", "a; ; "},
        {"service a\na:R -", "a; ; "},
        {"service a\na:R <", "a; ; "},
        {"service a\na:R < -- L:b", "a; ; "},
        {"service a\na{grp}:R -- L:b", "a; ; "},
        // A first end that reads, then no second end.
        {"service a\na:R -- X:b", "Architecture edge is missing its right-hand side", 3},
        {"service a\na:R -- L : b", "Architecture edge is missing its right-hand side", 3},
        {"service a\na:R --", "Architecture edge is missing its right-hand side", 3},
        {"service a\na:R <-", "Architecture edge is missing its right-hand side", 3},
        {"service a\na:R -- > L:b", "Architecture edge is missing its right-hand side", 3},
        {"service a\na:R -- L:", "Architecture edge is missing its right-hand side", 3},
    });
}

TEST(ArchitectureParserTest, ErrorsCarryTheSourcesLineNumbers)
{
    const QString source = QStringLiteral("---\ntitle: Shop\n---\n%% services\narchitecture-beta\n"
                                          "%%{init: {}}%%\nservice a\na:R -- Q:b\n");
    const auto error = test::thrownError(
        [&] { Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered); });
    ASSERT_TRUE(error);
    EXPECT_EQ(
        error->description(), QStringLiteral("Parse error (line 8): Architecture edge is missing its right-hand side"));
}
