/*
 * Cuts the colours of a whole text into spans per document block, so that the spans of one block
 * can be fetched by its number. CodeTextBlockWalk finds the blocks, and fromTokens and forDiff go
 * through it once, forward, recording in m_firstSpan where each block's spans begin. Diff lines
 * are classified with a header flag carried from line to line, so they must be visited in order.
 * Separately, shiftFormatRanges adjusts ranges already applied to a block after an edit.
 */
#include "Quorvel/Code/CodeTextSpans.h"

#include "Quorvel/Code/ExactText.h"

namespace quorvel {

namespace {

// Walks the blocks of a text: [start, end) is a block's text, [end, next) its break.
class CodeTextBlockWalk {
public:
    explicit CodeTextBlockWalk(QStringView text)
        : m_text(text)
    {
        findEnd();
    }

    qsizetype start() const { return m_start; }
    qsizetype end() const { return m_end; }
    qsizetype next() const { return m_next; }
    bool atLast() const { return m_next < 0; }
    // Whether the block began after a line feed (or is the first).
    bool startsLine() const { return m_startsLine; }

    void advance()
    {
        // Tests the last unit of the break, so CRLF counts as a line feed while a lone carriage
        // return does not. Must not be called at the last block, where m_next is -1.
        m_startsLine = m_text[m_next - 1] == u'\n';
        m_start = m_next;
        findEnd();
    }

private:
    void findEnd()
    {
        for (qsizetype i = m_start; i < m_text.size(); ++i) {
            const qsizetype length = ExactText::breakLength(m_text, i);
            if (length > 0) {
                m_end = i;
                m_next = i + length;
                return;
            }
        }
        // A text that ends in a break gets here with m_start at its size, which makes an empty
        // last block; an empty text is one empty block.
        m_end = m_text.size();
        m_next = -1;
    }

    QStringView m_text;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qsizetype m_next = -1;
    bool m_startsLine = true;
};

DiffLineKind classifyDiffLine(QStringView line, bool &inFileHeader)
{
    // Only prefixes are tested, so `line` may run on past the end of its line, as it does when
    // forDiff calls.
    if (line.startsWith(u"diff --git")) {
        inFileHeader = true;
        return DiffLineKind::header;
    }
    if (line.startsWith(u"@@")) {
        inFileHeader = false;
        return DiffLineKind::hunk;
    }
    if (inFileHeader && (line.startsWith(u"+++") || line.startsWith(u"---")))
        return DiffLineKind::header;
    if (line.startsWith(u'+'))
        return DiffLineKind::added;
    if (line.startsWith(u'-'))
        return DiffLineKind::removed;
    return DiffLineKind::plain;
}

} // namespace

CodeTextSpans CodeTextSpans::fromTokens(QStringView text, const QList<SyntaxToken> &tokens)
{
    CodeTextSpans result;
    CodeTextBlockWalk block(text);
    auto nextBlock = [&] {
        result.m_firstSpan.append(int(result.m_spans.size()));
        block.advance();
    };
    for (const SyntaxToken &token : tokens) {
        if (token.end > text.size() || token.start < 0 || token.start >= token.end)
            continue;
        // Tokens are sorted, so the walk only goes forward.
        while (!block.atLast() && token.start >= block.next())
            nextBlock();
        qsizetype from = std::max(token.start, block.start());
        while (true) {
            const qsizetype to = std::min(token.end, block.end());
            if (to > from)
                result.m_spans.append({int(from - block.start()), int(to - from), CodeSpanKind(token.kind)});
            // A token that runs over a break (a block comment) goes on in the next block.
            if (block.atLast() || token.end <= block.next())
                break;
            nextBlock();
            from = block.start();
        }
    }
    // Blocks after the last token still need an entry each, and the closing entry below marks
    // where the last block's spans end.
    while (!block.atLast())
        nextBlock();
    result.m_firstSpan.append(int(result.m_spans.size()));
    return result;
}

CodeTextSpans CodeTextSpans::forDiff(QStringView text)
{
    CodeTextSpans result;
    CodeTextBlockWalk block(text);
    bool inFileHeader = true;
    DiffLineKind kind = DiffLineKind::plain;
    while (true) {
        if (block.startsLine())
            kind = classifyDiffLine(text.sliced(block.start()), inFileHeader);
        const int length = int(block.end() - block.start());
        if (kind != DiffLineKind::plain && length > 0) {
            // Relies on both enums listing header, added, removed and hunk in the same order:
            // added is one past header, so it lands on diffAdded.
            const auto spanKind = CodeSpanKind(int(CodeSpanKind::diffHeader) + int(kind) - int(DiffLineKind::header));
            result.m_spans.append({0, length, spanKind});
        }
        result.m_firstSpan.append(int(result.m_spans.size()));
        if (block.atLast())
            break;
        block.advance();
    }
    return result;
}

std::span<const CodeSpan> CodeTextSpans::of(int block) const
{
    // A block number beyond the text the spans were made from gets no colours.
    if (block < 0 || block + 1 >= m_firstSpan.size())
        return {};
    return std::span<const CodeSpan>(
        m_spans.constData() + m_firstSpan[block], size_t(m_firstSpan[block + 1] - m_firstSpan[block]));
}

QList<DiffLineKind> diffLineKinds(QStringView text)
{
    QList<DiffLineKind> kinds;
    bool inFileHeader = true;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        // A final line feed adds one more, empty line of kind plain, and an empty text gives one
        // plain line.
        kinds.append(classifyDiffLine(text.sliced(start, (end < 0 ? text.size() : end) - start), inFileHeader));
        if (end < 0)
            return kinds;
        start = end + 1;
    }
}

void shiftFormatRanges(QList<QTextLayout::FormatRange> &ranges, int at, int removed, int added, int blockLength)
{
    // Positions inside the removed stretch collapse to `at`; later ones move left.
    auto afterRemoval = [&](int x) { return x <= at ? x : (x <= at + removed ? at : x - removed); };
    for (auto it = ranges.begin(); it != ranges.end();) {
        int start = afterRemoval(it->start);
        int end = afterRemoval(it->start + it->length);
        if (end > start) {
            // An end at `at` moves, so the range before the caret grows, and a start at `at` moves
            // too, so the range after it does not. For example, [2, 6) with one unit removed at 4
            // and two added becomes [2, 5), then [2, 7).
            start = start >= at ? start + added : start;
            end = end >= at ? end + added : end;
        }
        end = std::min(end, blockLength);
        // Drops ranges whose units were all removed or that now begin at or past the block's end.
        if (end <= start) {
            it = ranges.erase(it);
            continue;
        }
        it->start = start;
        it->length = end - start;
        ++it;
    }
}

} // namespace quorvel
