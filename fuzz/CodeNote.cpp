// The code note of one line of source text (a TODO, FIXME or HACK comment): any line either
// gives no note or a note whose kind is one of the three keywords and whose text, at most
// 200 characters, is a piece of the line.
//   input: source text, fed line by line as the scan of a project's files does
#include "support/FuzzTarget.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString text = input.textRest();
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const std::optional<ProjectScanner::Note> note = ProjectScanner::codeNote(line);
        if (!note)
            continue;
        FUZZ_CHECK(note->kind == u"TODO" || note->kind == u"FIXME" || note->kind == u"HACK");
        FUZZ_CHECK(line.contains(note->kind));
        FUZZ_CHECK(graphemeCount(note->text) <= 200);
        FUZZ_CHECK(line.contains(note->text));
        // Trimmed, unless the cut at 200 characters left a blank at the end.
        FUZZ_CHECK(note->text == trimmed(note->text) || graphemeCount(note->text) == 200);
    }
    return 0;
}
