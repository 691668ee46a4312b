/*
 * Checks how Mermaid diagrams are taken out of a folder's ARCHITECTURE.md and what the two prompts
 * about that file must say. The prompt tests look at fixed strings only. The scan tests hand text
 * straight to diagrams() and compare id, title, summary and source, while the read tests go
 * through read(), which first has to find the file by name in a temporary folder. An empty list
 * and no value differ: the first means a readable file without diagrams, the second that no file
 * could be read.
 */
#include "QuorvelCore/Diagrams/ArchitectureFile.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;

// Callers put the prompts between single quotes as one shell word, unescaped.
TEST(ArchitectureFile, PromptsAreOneLineWithoutQuotes)
{
    for (const QString *prompt : {&ArchitectureFile::setupPrompt(), &ArchitectureFile::updatePrompt()}) {
        EXPECT_FALSE(prompt->isEmpty());
        // A shell ends a single-quoted word at the next single quote and knows no escape inside
        // it, so an apostrophe in the wording would already break the command.
        for (const QChar c : {QChar(u'\''), QChar(u'\n'), QChar(u'\r'), QChar(u'\\')})
            EXPECT_FALSE(prompt->contains(c)) << qPrintable(*prompt);
        EXPECT_FALSE(prompt->contains(QStringLiteral("  ")));
    }
    // The closing sentence is pinned word for word, so rewording the end of the setup prompt means
    // changing it here too.
    EXPECT_TRUE(ArchitectureFile::setupPrompt().endsWith(u"whenever a change alters how one of these flows works."));
}

// Claude keeps only the kinds a prompt allows: each kind the Diagrams tab draws is named, so
// that an update does not drop a file's pie or gitGraph blocks.
TEST(ArchitectureFile, PromptsAllowEveryKindTheDiagramsTabDraws)
{
    const QStringList drawn {"sequenceDiagram", "flowchart", "classDiagram", "stateDiagram", "erDiagram", "pie",
        "gitGraph", "journey", "architecture-beta"};
    for (const QString *prompt : {&ArchitectureFile::setupPrompt(), &ArchitectureFile::updatePrompt()}) {
        // The allowed kinds are the stretch from "Only use " to the first " text." after it.
        // indexOf gives -1 when the opening phrase is gone, hence the check before slicing.
        const qsizetype start = prompt->indexOf(u"Only use ");
        ASSERT_GE(start, 0);
        const QString allowed = prompt->mid(start, prompt->indexOf(u" text.", start) - start);
        // The comma is part of the match so that a longer name does not count: "stateDiagram-v2,"
        // would not satisfy "stateDiagram,". It also means that a comma must follow the last of
        // these kinds in the prompt.
        for (const QString &kind : drawn)
            EXPECT_TRUE(allowed.contains(kind + u',')) << qPrintable(kind) << " in " << qPrintable(allowed);
    }
}

namespace {

using ArchitectureDiagram = ArchitectureFile::Diagram;

QString architectureFileRepeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(ArchitectureFile, TheScanReadsFencesHeadingsAndProse)
{
    // That makes 602 code units. The cut must leave 300 whole letters, 600 units; counting units
    // or code points instead would stop after 150 letters.
    const QString longTitle = architectureFileRepeated(u"e\u0301"_qs, 301); // 301 characters of two code points
    // Expected diagrams read {id, title, summary, source}. A title stays in force until the next
    // heading, whereas prose is used up by the block it precedes: under "Flow" the first block
    // gets both lines before it and the second only "Between.". A bare "###" resets the title to
    // empty, and a heading discards the prose collected before it, so "prose" does not reach the
    // block under "Eight".
    const struct {
        const char *name;
        QString text;
        QList<ArchitectureDiagram> expected;
    } cases[] = {
        {"no block at all", "# Title\nSome prose.\n", {}},
        {"a plain block", "# Start\nHow it starts.\n```mermaid\ngraph TD\n  A --> B  \n```\n",
            {{0, "Start", "How it starts.", "graph TD\n  A --> B  "}}},
        {"a longer fence holds shorter runs and closes only on a run as long", "````mermaid\na\n```\n`````x\n`````\n",
            {{0, "", "", "a\n```\n`````x"}}},
        {"tildes are not closed by backticks, and an open block is dropped",
            "```mermaid\nfirst\n```\n~~~mermaid\nb\n```\n", {{0, "", "", "first"}}},
        {"the word in capitals with trailing spaces, or followed by a space and more",
            "```   MERMAID  \na\n```\n~~~ Mermaid title=x\nb\n~~~~\n", {{0, "", "", "a"}, {1, "", "", "b"}}},
        {"the word run together or wrapped is another block", "```mermaidx\na\n```\n```{mermaid}\nb\n```\n", {}},
        {"indented fences and headings count; sources keep their indentation",
            "  \t## Indented\n\t```mermaid\n    graph LR\n\t```\n", {{0, "Indented", "", "    graph LR"}}},
        {"number signs joined to a word are dropped; any run of them with a space is a heading",
            "#word\nprose\n######## Eight\n#tag\n```mermaid\na\n```\n# "
            "One\n```mermaid\nb\n```\n###\n```mermaid\nc\n```\n",
            {{0, "Eight", "", "a"}, {1, "One", "", "b"}, {2, "", "", "c"}}},
        {"a tab after the number signs makes no heading", "# Kept\n#\tNot a heading\n```mermaid\na\n```\n",
            {{0, "Kept", "", "a"}}},
        {"two blocks under one heading; prose joined by single spaces",
            "## Flow\n  First line.  \nSecond\u3000line.\n\n```mermaid\na\n```\nBetween.\n```mermaid\nb\n```\n",
            {{0, "Flow", "First line. Second\u3000line.", "a"}, {1, "Flow", "Between.", "b"}}},
        {"prose before another block is cleared when it closes",
            "# T\nAbout the code.\n```sh\nmake\n```\n```mermaid\na\n```\n", {{0, "T", "", "a"}}},
        {"a heading inside a block is source", "# T\n```mermaid\n# not a title\n```\n",
            {{0, "T", "", "# not a title"}}},
        {"a run followed by text closes nothing", "```mermaid\na\n``` b\n```\n", {{0, "", "", "a\n``` b"}}},
        {"every line break ends a line by itself, CR LF leaving an empty line between",
            "# T\r\nProse.\r\n```mermaid\r\na\u2028b\u0085c\r\n```\r\n", {{0, "T", "Prose.", "\na\nb\nc\n"}}},
        {"titles and summaries are cut to 300 characters, never inside one",
            "# " + longTitle + "\n" + longTitle + "\n```mermaid\na\n```\n",
            {{0, architectureFileRepeated(u"e\u0301"_qs, 300), architectureFileRepeated(u"e\u0301"_qs, 300), "a"}}},
        {"an empty text", "", {}},
    };
    // The CR LF case traced: after the opening fence the LF ends an empty line, U+2028 ends "a",
    // U+0085 ends "b", CR ends "c" and its LF ends one more empty line. The source is these five
    // lines joined by line feeds, so it starts and ends with one.
    for (const auto &c : cases)
        EXPECT_EQ(ArchitectureFile::diagrams(c.text), c.expected) << c.name;
}

TEST(ArchitectureFile, TheScanStopsAtTheThirtiethDiagram)
{
    QString text;
    // One section more than maxDiagrams. If that limit is raised, this count has to grow with it,
    // or the cut is no longer exercised.
    for (int i = 0; i < 31; ++i)
        text += u"## D%1\n```mermaid\npie\n```\n"_qs.arg(i);
    const QList<ArchitectureDiagram> diagrams = ArchitectureFile::diagrams(text);
    ASSERT_EQ(diagrams.size(), ArchitectureFile::maxDiagrams);
    // Ids and titles both counting from 0 show that the first diagrams are kept and the surplus
    // one at the end is dropped.
    for (int i = 0; i < diagrams.size(); ++i) {
        EXPECT_EQ(diagrams[i].id, i);
        EXPECT_EQ(diagrams[i].title, u"D%1"_qs.arg(i));
    }
}

TEST(ArchitectureFile, ReadFindsTheFileInTheFolderOrGivesNone)
{
    const QByteArray content = "# T\n```mermaid\ngraph TD\n```\n";
    const QList<ArchitectureDiagram> expected {{0, "T", "", "graph TD"}};
    {
        // Each block gets a fresh folder, because the lookup by name depends on what else is in
        // it. In this one the files accumulate: the later ARCHITECTURE.md has to win over
        // architecture.MD, which takes a file system that tells letter case apart.
        const test::TempDir dir;
        EXPECT_EQ(ArchitectureFile::read(dir.path()), std::nullopt) << "no file";
        dir.write("architecture.MD", content);
        EXPECT_EQ(ArchitectureFile::read(dir.path()), expected) << "another letter case";
        EXPECT_EQ(ArchitectureFile::read(dir.filePath("architecture.MD")), std::nullopt) << "a file, not a folder";
        EXPECT_EQ(ArchitectureFile::read(dir.filePath("absent")), std::nullopt) << "no folder";
        dir.write("ARCHITECTURE.md", "no diagrams");
        EXPECT_EQ(ArchitectureFile::read(dir.path()), QList<ArchitectureDiagram>()) << "the exact name first; no block";
    }
    {
        const test::TempDir dir;
        dir.write("Architecture.md", "```mermaid\nsecond\n```\n");
        dir.write("ARCHITECTURE.MD", content);
        // 'R' (U+0052) comes before 'r' (U+0072), so ARCHITECTURE.MD precedes Architecture.md
        // although it was written later.
        EXPECT_EQ(ArchitectureFile::read(dir.path()), expected) << "the first in code-point order";
    }
    {
        const test::TempDir dir;
        dir.write("elsewhere.md", content);
        // The link leads to a readable file that does hold a diagram, so only being a link can
        // cause the refusal.
        test::TempDir::makeLink(dir.filePath("elsewhere.md"), dir.filePath("ARCHITECTURE.md"));
        EXPECT_EQ(ArchitectureFile::read(dir.path()), std::nullopt) << "a link";
    }
    {
        const test::TempDir dir;
        // The length is given because a plain C string would end before the NUL. A valid diagram
        // follows, so the byte alone turns the file down.
        dir.write("ARCHITECTURE.md", QByteArray("# T\0", 4) + content);
        EXPECT_EQ(ArchitectureFile::read(dir.path()), std::nullopt) << "a NUL byte early on";
    }
    {
        const test::TempDir dir;
        dir.mkdir("ARCHITECTURE.md");
        EXPECT_EQ(ArchitectureFile::read(dir.path()), std::nullopt) << "a folder of that name";
    }
}

// A file that is there but gives no text says why, so that it never passes for a missing one.
TEST(ArchitectureFile, ReadSaysWhyAFileThatIsThereCannotBeRead)
{
    // An empty reason means that nothing is wrong, and that includes a folder without the file.
    // "Is a directory" and "File too large" are the C library's texts for EISDIR and EFBIG.
    const struct {
        const char *what;
        std::function<void(const test::TempDir &)> make;
        QString reason;
    } cases[] = {
        {"no file", [](const test::TempDir &) {}, ""},
        {"a readable file", [](const test::TempDir &dir) { dir.write("ARCHITECTURE.md", "# T"); }, ""},
        {"a folder", [](const test::TempDir &dir) { dir.mkdir("Architecture.md"); }, "Is a directory"},
        {"a looping link",
            [](const test::TempDir &dir) {
                // A link to itself can never be followed to an end. It gets the same sentence as a
                // dangling one, so being a link decides, not the error that following it would
                // give.
                test::TempDir::makeLink(dir.filePath("ARCHITECTURE.md"), dir.filePath("ARCHITECTURE.md"));
            },
            "The file is a symbolic link."},
        {"a dangling link",
            [](const test::TempDir &dir) {
                test::TempDir::makeLink(dir.filePath("absent.md"), dir.filePath("ARCHITECTURE.md"));
            },
            "The file is a symbolic link."},
        {"a NUL byte early on",
            [](const test::TempDir &dir) { dir.write("ARCHITECTURE.md", QByteArray("# T\0x", 5)); },
            "The file isn’t text."},
        {"over the size limit",
            [](const test::TempDir &dir) { dir.write("ARCHITECTURE.md", QByteArray(1'000'001, 'x')); },
            "File too large"},
    };
    for (const auto &c : cases) {
        const test::TempDir dir;
        c.make(dir);
        // Starting from a value no case expects shows that read() sets the reason each time, also
        // clearing it when there is nothing to report.
        QString reason = "unset";
        ArchitectureFile::read(dir.path(), &reason);
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

} // namespace
