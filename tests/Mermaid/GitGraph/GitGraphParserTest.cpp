/*
 * Parses gitGraph sources and compares the resulting model with short expected strings. A summary
 * helper flattens branches, orders, commits, parents, labels, tags and types into one line, so a
 * table row can state a whole diagram. Tables of headers and statements go through that summary,
 * while two tests read model fields directly where the parent list or the exact order matters.
 * Refused sources go through an error helper instead, and both the message and the line must
 * match.
 */
#include "Mermaid/GitGraph/GitGraphParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"
#include "Mermaid/ThrownError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mermaid;

namespace {

// The suffix a commit gets in the summary. A normal commit gets none, which keeps the expected
// strings short.
QString gitGraphParserTestType(GitCommitType type)
{
    // There is no default label, so compilers that check enum switches can warn when a type is
    // added. The return after the switch covers values outside the enum.
    switch (type) {
    case GitCommitType::normal:
        return QString();
    case GitCommitType::reverse:
        return QStringLiteral(" reverse");
    case GitCommitType::highlight:
        return QStringLiteral(" highlight");
    case GitCommitType::merge:
        return QStringLiteral(" merge");
    case GitCommitType::cherryPick:
        return QStringLiteral(" cherry");
    }
    return QString();
}

// "TB; main=0 dev=0.001; 0-main@main, 1-dev@dev<0-main 'label' #tag merge": branches with their
// order, commits with branch, parents, label in quotes, tag after "#" and a type other than normal.
QString gitGraphParserTestSummary(const GitGraphAST &diagram)
{
    // QString::number writes six significant digits, so 2.5e1 reads as 25 and infinity as inf.
    // Orders that differ only beyond six digits look the same here.
    QStringList branches;
    for (const GitBranch &branch : diagram.branches)
        branches.append(branch.name + QLatin1Char('=') + QString::number(branch.order));
    QStringList commits;
    for (size_t i = 0; i < diagram.commits.size(); ++i) {
        const GitCommit &commit = diagram.commits[i];
        // Checked here because the summary does not print seq: it must be the commit's position in
        // the list, across all branches.
        EXPECT_EQ(commit.seq, int(i));
        QString text = commit.id + QLatin1Char('@') + commit.branch;
        // Parents keep their order and repeats, so a merge of two branches with the same head
        // reads 0-main+0-main.
        if (!commit.parents.isEmpty())
            text += QLatin1Char('<') + commit.parents.join(QLatin1Char('+'));
        // An absent label prints nothing and an empty one prints two quotes, which is how a bare
        // "commit id:" is told apart from "commit".
        if (commit.label)
            text += QStringLiteral(" '") + *commit.label + QLatin1Char('\'');
        if (commit.tag)
            text += QStringLiteral(" #") + *commit.tag;
        commits.append(text + gitGraphParserTestType(commit.type));
    }
    // With no commits the text still ends in "; ", so the expected strings for such sources need
    // that trailing space.
    return rawValue(diagram.direction) + QStringLiteral("; ") + branches.join(QLatin1Char(' ')) + QStringLiteral("; ")
        + commits.join(QStringLiteral(", "));
}

// Only the error matters, so the parsed diagram is dropped; the result is empty when the source
// parses.
std::optional<MermaidError> gitGraphParserTestError(const QString &source)
{
    return test::thrownError([&] { GitGraphParser::parse(source); });
}

} // namespace

TEST(GitGraphParserTest, HeadersAndDirections)
{
    struct Case {
        const char *source;
        const char *diagram;
    };
    // With no statements the model still has the branch main at order 0. The keyword and the
    // direction match in any case, rl gives LR, and words after the direction are ignored.
    const Case cases[] = {
        {"gitGraph", "LR; main=0; "},
        {"\n  \n\tgitGraph", "LR; main=0; "},
        {"gitGraph:", "LR; main=0; "},
        {"gitGraph TB:", "TB; main=0; "},
        {"gitGraph rl", "LR; main=0; "},
        {"GITGRAPH bt", "BT; main=0; "},
        {"gitgraph  TB  extra words", "TB; main=0; "},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(gitGraphParserTestSummary(GitGraphParser::parse(QString::fromUtf8(item.source))),
            QString::fromUtf8(item.diagram))
            << item.source;
    }
}

TEST(GitGraphParserTest, Statements)
{
    struct Case {
        const char *body;
        const char *diagram;
    };
    // Generated ids join the commit's position in the whole diagram with its branch, so the second
    // commit is 1-develop even though it is the first on develop. A default order is 0.001 for
    // each branch declared earlier, whether or not those have orders of their own: b gets 0.002
    // after main and a, although a has 25. In a merge the current head comes before the merged
    // one, and a written type does not replace merge.
    const Case cases[] = {
        {"commit\ncommit\ncommit", "LR; main=0; 0-main@main, 1-main@main<0-main, 2-main@main<1-main"},
        // A new branch starts at the current head and becomes current; default orders count the
        // branches declared before it.
        {"commit\nbranch develop\ncommit\nbranch b2\ncheckout main\nbranch b3 order: -1",
            "LR; main=0 develop=0.001 b2=0.002 b3=-1; 0-main@main, 1-develop@develop<0-main"},
        {"branch a order: 2.5e1\nbranch b order: x\nbranch c order: inf\nbranch d order: \"0x10\"",
            "LR; main=0 a=25 b=0.002 c=inf d=16; "},
        // An order that is no number, and NaN, leave the default in place.
        {"branch a order: nan\nbranch b order: NAN\nbranch c order: 1.5x", "LR; main=0 a=0.001 b=0.002 c=0.003; "},
        {"branch \"quoted\"\nbranch \"\"\ncommit", "LR; main=0 quoted=0.001; 0-quoted@quoted"},
        // Options: any key case, quoted values with escapes and spaces, stray words, repeats.
        {"commit ID: \"a \\\"b\\\"\" tag: v1 type: Highlight msg: \"x y\"",
            "LR; main=0; a \"b\"@main 'a \"b\"' #v1 highlight"},
        {"commit stray id : x junk tag:t tag:u type: merge", "LR; main=0; x@main 'x' #u"},
        {"commit type: REVERSE\ncommit id: \"open", "LR; main=0; 0-main@main reverse, open@main<0-main 'open'"},
        {"commit id: \"a\\", "LR; main=0; a\\@main 'a\\'"},
        {"commit id:", "LR; main=0; @main ''"},
        // Merges: two parents when both branches have heads, one or none otherwise.
        {"commit\nbranch dev\ncheckout main\nmerge dev",
            "LR; main=0 dev=0.001; 0-main@main, 1-merge-dev@main<0-main+0-main merge"},
        {"branch dev\ncheckout main\nmerge dev", "LR; main=0 dev=0.001; 0-merge-dev@main merge"},
        {"commit\nbranch dev\nbranch x\ncheckout dev\ncheckout main\nmerge \"x\" id: m tag: v2 type: reverse",
            "LR; main=0 dev=0.001 x=0.002; 0-main@main, m@main<0-main+0-main 'm' #v2 merge"},
        // Cherry-picks: the picked id labels the new commit, whose own id is always generated.
        {"commit id: A\nbranch dev\ncommit\ncherry-pick id: A tag: p",
            "LR; main=0 dev=0.001; A@main 'A', 1-dev@dev<A, 2-cherry-A@dev<1-dev+A 'A' #p cherry"},
        {"commit id: A\nbranch dev order: 3\ncheckout main\nbranch e\nSWITCH e\ncherrypick id: A",
            "LR; main=0 dev=3 e=0.002; A@main 'A', 1-cherry-A@e<A+A 'A' cherry"},
        // Keywords in any case; a keyword with a colon, unknown keywords, options blocks and
        // accessibility lines are skipped.
        {"COMMIT\ncommit: id: x\nfoo bar\noptions\ncommit\nbranch z\nEND\naccTitle: t\naccDescr { d }\nCheckOut main",
            "LR; main=0; 0-main@main"},
        {"  commit   \t id: spaced  ", "LR; main=0; spaced@main 'spaced'"},
    };
    for (const Case &item : cases) {
        // The header is added here, so each body starts on the second line of its source.
        const QString source = QStringLiteral("gitGraph\n") + QString::fromUtf8(item.body);
        EXPECT_EQ(gitGraphParserTestSummary(GitGraphParser::parse(source)), QString::fromUtf8(item.diagram))
            << item.body;
    }
}

TEST(GitGraphParserTest, CherryPickWithoutHeadHasThePickedCommitAsOnlyParent)
{
    // The branch dev is made before the first commit and so has no head when it is checked out
    // again. With a head, the new commit would have that head as first parent and A as second.
    const GitGraphAST diagram = GitGraphParser::parse(
        QStringLiteral("gitGraph\nbranch dev\ncheckout main\ncommit id: A\ncheckout dev\ncherry-pick id: A"));
    ASSERT_EQ(diagram.commits.size(), 2u);
    EXPECT_EQ(diagram.commits[1].parents, QStringList {QStringLiteral("A")});
    EXPECT_EQ(diagram.commits[1].label, QStringLiteral("A"));
}

TEST(GitGraphParserTest, NaNOrderIsNoOrder)
{
    const GitGraphAST diagram = GitGraphParser::parse(
        QStringLiteral("gitGraph\nbranch a order: 2\nbranch b order: nan\nbranch c order: -inf"));
    // The three declared branches and main; the checks below index into this list.
    ASSERT_EQ(diagram.branches.size(), 4u);
    // b is the third branch, so its default is 2 × 0.001, although a before it has the order 2.
    EXPECT_EQ(diagram.branches[2].order, 0.002);
    EXPECT_EQ(diagram.branches[3].order, -std::numeric_limits<double>::infinity());
    // NaN compares false with every number, so as a sort key it would break the strict ordering
    // that sorting needs. Infinities compare normally and are kept as orders.
    for (const GitBranch &branch : diagram.branches)
        EXPECT_FALSE(std::isnan(branch.order)) << branch.name.toStdString();
}

TEST(GitGraphParserTest, Errors)
{
    struct Case {
        const char *source;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"", "Empty gitGraph source", 0},
        {" \n\t\n", "Empty gitGraph source", 0},
        {"\n\ngitGraph: TB", "Expected `gitGraph` header", 3},
        {"graph TD\ngitGraph", "Expected `gitGraph` header", 1},
        {"gitGraphX", "Expected `gitGraph` header", 1},
        // Only spaces separate the header's words.
        {"gitGraph\tTB", "Expected `gitGraph` header", 1},
        {"gitGraph\ncommit id: 1-main\ncommit", "Duplicate commit id `1-main`", 3},
        {"gitGraph\ncommit id:\n\ncommit id:", "Duplicate commit id ``", 4},
        {"gitGraph\nbranch main", "Branch `main` already exists", 2},
        {"gitGraph\nbranch \"a\"\nbranch a", "Branch `a` already exists", 3},
        {"gitGraph\ncheckout nowhere", "Cannot checkout unknown branch `nowhere`", 2},
        {"gitGraph\nswitch", "Cannot checkout unknown branch ``", 2},
        {"gitGraph\nmerge dev", "Cannot merge unknown branch `dev`", 2},
        {"gitGraph\nmerge", "Cannot merge unknown branch ``", 2},
        {"gitGraph\nbranch dev\nmerge \"dev\"", "Cannot merge branch `dev` into itself", 3},
        {"gitGraph\ncommit\ncherry-pick", "cherry-pick needs `id:` of an existing commit", 3},
        {"gitGraph\ncommit\ncherry-pick id: 9-main", "cherry-pick needs `id:` of an existing commit", 3},
        {"gitGraph\ncommit id: X\ncommit id: 2-cherry-X\ncherry-pick id: X", "Duplicate commit id `2-cherry-X`", 4},
    };
    for (const Case &item : cases) {
        const auto error = gitGraphParserTestError(QString::fromUtf8(item.source));
        ASSERT_TRUE(error) << item.source;
        // Compares the whole error, so a right message with a wrong line still fails.
        EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.message), item.line)) << item.source;
    }
}
