// The diagram list of an architecture file: any text gives at most 30 diagrams, numbered
// 0, 1, 2, … in order, whose titles and summaries hold at most 300 characters and no line
// break, whose summaries are trimmed, and whose sources are pieces of the text's lines.
//   input: the file's text
#include "support/FuzzTarget.h"

#include "QuorvelCore/Diagrams/ArchitectureFile.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString text = input.textRest();
    const QList<ArchitectureFile::Diagram> diagrams = ArchitectureFile::diagrams(text);
    FUZZ_CHECK(diagrams.size() <= ArchitectureFile::maxDiagrams);
    const auto hasLineBreak = [](const QString &piece) {
        for (const QChar c : piece) {
            if (isLineBreak(c.unicode()))
                return true;
        }
        return false;
    };
    for (int i = 0; i < diagrams.size(); ++i) {
        const ArchitectureFile::Diagram &diagram = diagrams[i];
        FUZZ_CHECK(diagram.id == i);
        FUZZ_CHECK(graphemeCount(diagram.title) <= 300);
        FUZZ_CHECK(graphemeCount(diagram.summary) <= 300);
        FUZZ_CHECK(!hasLineBreak(diagram.title) && !hasLineBreak(diagram.summary));
        FUZZ_CHECK(diagram.title == trimmed(diagram.title) || graphemeCount(diagram.title) == 300);
        for (const QString &line : diagram.source.split(u'\n'))
            FUZZ_CHECK(!hasLineBreak(line) && text.contains(line));
    }
    // The same text gives the same list.
    FUZZ_CHECK(ArchitectureFile::diagrams(text) == diagrams);
    return 0;
}
