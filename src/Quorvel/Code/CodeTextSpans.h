#pragma once

#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <QList>
#include <QStringView>
#include <QTextLayout>

#include <span>

namespace quorvel {

// What the code editor colours: the six token kinds, then the diff's line kinds.
enum class CodeSpanKind : quint8 {
    keyword,
    type,
    attribute,
    string,
    number,
    comment,
    diffHeader,
    diffAdded,
    diffRemoved,
    diffHunk,
};

// A coloured stretch within one block of the editor's document.
struct CodeSpan {
    int start = 0;
    int length = 0;
    CodeSpanKind kind = CodeSpanKind::keyword;

    friend bool operator==(const CodeSpan &, const CodeSpan &) = default;
};

// The colours of a whole text, cut into the blocks of the document that shows it (blocks end
// at every break the document knows, see ExactText). Built off the GUI thread from a copy of
// the text; the editor applies a block's spans only when the block is on screen.
class CodeTextSpans {
public:
    // Tokens in exact offsets, sorted and not overlapping; those that end beyond the text
    // (tokens of an older text) are skipped.
    static CodeTextSpans fromTokens(QStringView text, const QList<SyntaxToken> &tokens);
    // A unified diff coloured line by line (see diffLineKinds); a block that begins after a
    // break other than a line feed takes the kind of the line it lies in.
    static CodeTextSpans forDiff(QStringView text);

    std::span<const CodeSpan> of(int block) const;
    int blockCount() const { return int(m_firstSpan.size()) - 1; }

    friend bool operator==(const CodeTextSpans &, const CodeTextSpans &) = default;

private:
    QList<CodeSpan> m_spans;
    // m_firstSpan[b] .. m_firstSpan[b + 1] are block b's spans.
    QList<int> m_firstSpan {0};
};

enum class DiffLineKind : quint8 { plain, header, added, removed, hunk };

// The kind of each line (cut at line feeds) of a unified diff. "diff --git" lines are
// headers; "+++" and "---" are headers only between a "diff --git" line (or the start) and
// the next "@@", so a removed "-- note" in a hunk stays a removed line.
QList<DiffLineKind> diffLineKinds(QStringView text);

// Moves a block's format ranges with an edit inside it, as attributes move with characters:
// the removed units leave their ranges, and inserted units join the range that holds the
// unit before them. `at` and `removed` are block positions before the edit; ranges are
// then cut at `blockLength`.
void shiftFormatRanges(QList<QTextLayout::FormatRange> &ranges, int at, int removed, int added, int blockLength);

} // namespace quorvel
