// The Markdown block parser: any text parses into at most one block per line.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Markdown/MarkdownBlock.h"

using namespace quorvel;

// Decodes the input as UTF-8, parses it into blocks and checks their number, heading levels and
// list indents.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<MarkdownBlock> blocks = MarkdownBlock::parse(text);
    // Text of n characters has at most n + 1 lines, so empty text may give one block and three
    // characters at most four.
    FUZZ_CHECK(blocks.size() <= text.size() + 1);
    for (const MarkdownBlock &block : blocks) {
        if (const auto *heading = block.as<MarkdownBlock::Heading>())
            FUZZ_CHECK(heading->level >= 1 && heading->level <= 6);
        if (const auto *item = block.as<MarkdownBlock::ListItem>())
            FUZZ_CHECK(item->indent >= 0);
    }
    return 0;
}
