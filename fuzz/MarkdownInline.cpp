// Inline Markdown and plain text: every text gives styled spans whose links are only those
// allowed, and plain texts without white space at their ends; one line holds no line break.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/MarkdownInline.h"
#include "QuorvelShared/Markdown/PlainText.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool relative = input.byte() & 1;
    const QString text = input.textRest();

    for (const MarkdownSpan &span : MarkdownInline::attributed(text, relative)) {
        FUZZ_CHECK(!span.text.isEmpty());
        if (span.link)
            FUZZ_CHECK(MarkdownInline::keepsLink(*span.link, relative));
    }
    const QString plain = PlainText::fromMarkdown(text);
    FUZZ_CHECK(trimmed(plain) == plain);
    if (const std::optional<QString> line = PlainText::oneLine(text)) {
        FUZZ_CHECK(!line->isEmpty());
        for (const QChar c : *line)
            FUZZ_CHECK(!isLineBreak(c.unicode()));
    }
    return 0;
}
