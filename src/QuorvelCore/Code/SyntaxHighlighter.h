#pragma once

#include "QuorvelShared/Code/CodeLanguage.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace quorvel {

// A coloured stretch of a text, in UTF-16 units: [start, end).
struct SyntaxToken {
    enum class Kind : unsigned char { keyword, type, attribute, string, number, comment };

    Kind kind = Kind::keyword;
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const SyntaxToken &, const SyntaxToken &) = default;
};

// The tokens of a text in one language: a small table-driven scanner, pure and safe on
// any thread. Each language has its rules (comment markers, quotes, keywords and a few
// switches), built once and shared; Markdown has a line scanner of its own and plain text
// gets no tokens. One pass over the text's UTF-16 units, one hash lookup per word.
class SyntaxHighlighter {
public:
    // Longer texts get no tokens at all.
    static constexpr qsizetype maxLength = 600'000;

    explicit SyntaxHighlighter(CodeLanguage language) : m_language(language) {}
    CodeLanguage language() const { return m_language; }

    // Sorted by start, never overlapping; none for `plain` or an over-long text.
    QList<SyntaxToken> tokens(const QString &text) const;

private:
    class Keywords;
    struct Rules;
    class Scanner;

    static const Rules &rules(CodeLanguage language);
    static QList<SyntaxToken> markdownTokens(QStringView text);

    CodeLanguage m_language;
};

} // namespace quorvel
