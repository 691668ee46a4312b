// The task edits of QUORVEL.md: whenever moving or adding gives a text, the reader sees
// exactly the promised change in it.
//   input: <operation> <from> <to> <pick> task \0 before \0 file
// An empty task picks an item of the file, so that moves find something to move.
#include "support/FuzzTarget.h"

#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"

using namespace quorvel;
using Section = QuorvelFile::Section;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool adds = input.byte() & 1;
    const Section from = QuorvelFile::allSections()[input.number(4)];
    const Section to = QuorvelFile::allSections()[input.number(4)];
    const unsigned pick = input.byte();
    QString task = input.textPart();
    const QString before = input.textPart();
    const QString text = input.textRest();

    if (adds) {
        if (const std::optional<QString> added = projectfile::adding(task, to, text))
            FUZZ_CHECK(projectfile::additionReadsBack(text, *added, task, to));
        return 0;
    }
    if (task.isEmpty()) {
        const QuorvelFile file = projectfile::readWithoutBounds(text);
        const QList<QuorvelFile::Item> &items = file.items(from);
        if (!items.isEmpty())
            task = items[pick % items.size()].text;
    }
    const std::optional<QString> beforeTask = before.isEmpty() ? std::nullopt : std::optional<QString>(before);
    if (const std::optional<QString> moved = projectfile::moving(task, from, to, beforeTask, text))
        FUZZ_CHECK(projectfile::moveReadsBack(text, *moved, task, from, to));
    return 0;
}
