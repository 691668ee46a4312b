/*
 * Splits a Markdown text into a flat list of blocks, working line by line and never going back to
 * an earlier line. `parse` cuts the normalized text into line views and tries each line against
 * the block forms in a fixed order; the first form that fits consumes one or more lines, and a
 * line that fits none joins the open paragraph. The helpers judge single lines and keep no state.
 * `parse` alone holds the open paragraph and the result, and it closes that paragraph before it
 * appends any other block, which keeps the document order.
 */
#include "QuorvelShared/Markdown/MarkdownBlock.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include "QuorvelShared/Markdown/MarkdownFence.h"
#include "QuorvelShared/Markdown/MarkdownText.h"

#include <optional>

namespace quorvel {

using markdowntext::isCharacter;
using markdowntext::trimmedView;

namespace {

// The heading of a trimmed line: 1 to 6 "#", a space, then the text.
std::optional<MarkdownBlock> heading(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    // Seven or more "#" make no heading; such a line goes on to the later forms and can end up in
    // a paragraph.
    if (hashes < 1 || hashes > 6)
        return std::nullopt;
    if (!isCharacter(line, hashes, u' '))
        return std::nullopt;
    // A closing run of "#" is not cut off: "## a ##" gives level 2 and the text "a ##".
    return MarkdownBlock::Heading{int(hashes), trimmedView(line.sliced(hashes)).toString()};
}

// A thematic break: at least 3 characters, all but the spaces one of "-", "*", "_".
bool isRule(QStringView line)
{
    // The length includes inner spaces, so "- - -" passes like "---", while "--" does not.
    if (line.size() < 3)
        return false;
    const QChar first = line[0];
    if (first != u'-' && first != u'*' && first != u'_')
        return false;
    for (const QChar unit : line) {
        if (unit != first && unit != u' ')
            return false;
    }
    return true;
}

// A list item of a raw line: spaces, then "-", "*" or "+" and a space, or 1 to 3 digits, "."
// or ")" and a space.
std::optional<MarkdownBlock> listItem(QStringView raw)
{
    qsizetype spaces = 0;
    while (spaces < raw.size() && raw[spaces] == u' ')
        ++spaces;
    const QStringView rest = raw.sliced(spaces);
    if (rest.isEmpty() || markdowntext::extendsCharacter(raw, spaces))
        return std::nullopt;
    // Two spaces make one step and an odd one is dropped: 5 spaces give indent 2.
    const int indent = int(std::min<qsizetype>(spaces / 2, INT_MAX));

    const char16_t first = rest[0].unicode();
    if ((first == u'-' || first == u'*' || first == u'+') && isCharacter(rest, 0, first)
        && isCharacter(rest, 1, u' '))
        return MarkdownBlock::ListItem{QStringLiteral("•"), trimmedView(rest.sliced(2)).toString(),
                                       indent};

    // Counting goes up to 4 digits so that a fourth one is noticed: "1234. x" stops at 4 and is
    // refused below, while "123. x" is an item.
    qsizetype digits = 0;
    while (digits < rest.size() && digits < 4 && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    if (digits < 1 || digits > 3 || markdowntext::extendsCharacter(rest, digits))
        return std::nullopt;
    if (!isCharacter(rest, digits, u'.') && !isCharacter(rest, digits, u')'))
        return std::nullopt;
    if (!isCharacter(rest, digits + 1, u' '))
        return std::nullopt;
    // The marker always gets ".", so "3) x" and "3. x" give the same item. `digits + 2` is within
    // the line because the space after the delimiter was just found.
    return MarkdownBlock::ListItem{rest.first(digits).toString() + u'.',
                                   trimmedView(rest.sliced(digits + 2)).toString(), indent};
}

// A table's separator line: at least one "-", and nothing but "|", "-", ":" and spaces.
bool isTableSeparator(QStringView raw)
{
    const QStringView line = trimmedView(raw);
    bool hasDash = false;
    for (const QChar unit : line) {
        if (unit == u'-')
            hasDash = true;
        else if (unit != u'|' && unit != u':' && unit != u' ')
            return false;
    }
    return hasDash;
}

// The cells of a table line: split at "|", an empty first and last piece dropped, each trimmed.
QStringList cells(QStringView line)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (isCharacter(line, i, u'|')) {
            pieces.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The piece after the last "|" is added even when empty, so "| a | b |" yields "", " a ", " b
    // ", "". The trims below drop only the outer two; an empty cell in the middle, as in "| a || b
    // |", stays and keeps the columns aligned.
    pieces.append(line.sliced(start));
    if (!pieces.isEmpty() && trimmedView(pieces.first()).isEmpty())
        pieces.removeFirst();
    if (!pieces.isEmpty() && trimmedView(pieces.last()).isEmpty())
        pieces.removeLast();
    QStringList result;
    result.reserve(pieces.size());
    for (const QStringView piece : pieces)
        result.append(trimmedView(piece).toString());
    return result;
}

} // namespace

QList<MarkdownBlock> MarkdownBlock::parse(const QString &text)
{
    QList<MarkdownBlock> blocks;
    if (text.isEmpty())
        return blocks;

    // Lines split at LF after every CRLF became LF; a lone CR stays in its line.
    const QString normalized = normalizedLineEndings(text);
    // These views point into `normalized`, which must stay alive and unchanged until the loop
    // below is done.
    QList<QStringView> lines;
    {
        const QStringView all(normalized);
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i] == u'\n') {
                lines.append(all.sliced(start, i - start));
                start = i + 1;
            }
        }
        // The last line has no LF after it. A text that ends in LF gets an empty last line here,
        // which adds no block outside a fence.
        lines.append(all.sliced(start));
    }

    // The open paragraph. The flag says whether there is one; `flush` does nothing without it, so
    // each block form can call it unconditionally.
    QString pending;
    bool hasPending = false;
    const auto flush = [&] {
        if (!hasPending)
            return;
        blocks.append(Paragraph{pending});
        pending.clear();
        hasPending = false;
    };

    const qsizetype count = lines.size();
    qsizetype index = 0;
    while (index < count) {
        const QStringView raw = lines[index];
        const QStringView trimmed = trimmedView(raw);

        // Fences come first because their content must be taken raw: a "# x" or a blank line
        // inside is code, not a block of its own.
        if (const auto fence = MarkdownFence::opening(trimmed)) {
            flush();
            QString code;
            qsizetype next = index + 1;
            // Tells "no line yet" from "an empty first line": the lines "" and "a" must give
            // "\na", which a test for empty `code` would lose.
            bool first = true;
            while (next < count && !fence->closes(trimmedView(lines[next]))) {
                if (!first)
                    code += u'\n';
                code += lines[next];
                first = false;
                ++next;
            }
            blocks.append(Code{code});
            index = next + 1; // past the closing line, or past the end
            continue;
        }
        // A blank line ends a paragraph but leaves no block, so `blocks.last()` is still the block
        // before it for the tests further down.
        if (trimmed.isEmpty()) {
            flush();
            ++index;
            continue;
        }
        if (auto block = heading(trimmed)) {
            flush();
            blocks.append(std::move(*block));
            ++index;
            continue;
        }
        // Must come before the list test, since "- - -" would also fit a bullet whose text is "-
        // -".
        if (isRule(trimmed)) {
            flush();
            blocks.append(Rule{});
            ++index;
            continue;
        }
        // A "|" line is a header only if a separator follows; otherwise it falls through to the
        // later forms. The bounds test has to stand before the look at the next line.
        if (isCharacter(trimmed, 0, u'|') && index + 1 < count && isTableSeparator(lines[index + 1])) {
            flush();
            Table table{cells(trimmed), {}};
            index += 2;
            while (index < count) {
                const QStringView row = trimmedView(lines[index]);
                if (!isCharacter(row, 0, u'|'))
                    break;
                table.rows.append(cells(row));
                ++index;
            }
            blocks.append(std::move(table));
            continue;
        }
        // Takes the raw line, because the indent is counted from the leading spaces that `trimmed`
        // no longer has.
        if (auto block = listItem(raw)) {
            flush();
            blocks.append(std::move(*block));
            ++index;
            continue;
        }
        if (isCharacter(trimmed, 0, u'>')) {
            flush();
            // Only one ">" is removed, so "> > a" gives the text "> a".
            const QStringView content = trimmedView(trimmed.sliced(1));
            if (!blocks.isEmpty() && std::holds_alternative<Quote>(blocks.last().value)) {
                QString &quote = std::get<Quote>(blocks.last().value).text;
                quote += u'\n';
                quote += content;
            } else {
                blocks.append(Quote{content.toString()});
            }
            ++index;
            continue;
        }
        // An indented line continues the item before it: "- a" and "  b" give "a b". With a
        // paragraph open it belongs there instead, as the "  c" in "- a", "b", "  c" does.
        if (!hasPending && isCharacter(raw, 0, u' ') && !blocks.isEmpty()
            && std::holds_alternative<ListItem>(blocks.last().value)) {
            QString &item = std::get<ListItem>(blocks.last().value).text;
            item += u' ';
            item += trimmed;
            ++index;
            continue;
        }
        if (hasPending)
            pending += u'\n';
        pending += trimmed;
        hasPending = true;
        ++index;
    }
    // A paragraph that runs to the end of the text has no later line to close it.
    flush();
    return blocks;
}

} // namespace quorvel
