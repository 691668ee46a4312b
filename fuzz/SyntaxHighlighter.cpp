// Syntax tokens of any text in any language: sorted, each non-empty, none overlapping the
// one before, all within the text. The first byte picks the language (its low five bits,
// modulo the number of languages) and, with its top bit, reads the rest as raw UTF-16 units
// (lone surrogates included) instead of UTF-8.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <cstring>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t choice = input.byte();
    const QList<CodeLanguage> languages = CodeLanguage::allCases();
    const CodeLanguage language = languages[(choice & 0x1F) % languages.size()];
    const QByteArray rest = input.rest();
    QString text;
    if (choice & 0x80) {
        text.resize(rest.size() / 2);
        std::memcpy(text.data(), rest.constData(), size_t(text.size()) * 2);
    } else {
        text = QString::fromUtf8(rest);
    }

    const QList<SyntaxToken> tokens = SyntaxHighlighter(language).tokens(text);
    FUZZ_CHECK(tokens.size() <= text.size());
    qsizetype previousEnd = 0;
    for (const SyntaxToken &token : tokens) {
        FUZZ_CHECK(token.start >= previousEnd);
        FUZZ_CHECK(token.start < token.end);
        FUZZ_CHECK(token.end <= text.size());
        previousEnd = token.end;
    }
    if (language == CodeLanguage::plain)
        FUZZ_CHECK(tokens.isEmpty());
    return 0;
}
