/*
 * Reads identifiers, quoted strings and bracketed node labels from text that is split into
 * grapheme clusters once, at construction. The read methods share one position, counted in
 * clusters, and move it past what they accept. An identifier or a bracket group that cannot be
 * read leaves the position where it was, so a caller can try something else there. A bracket group
 * is recognised by its opening characters, and slanted shapes also by how they close.
 */
#include "Mermaid/Core/Scanner.h"

#include "Mermaid/Core/CharacterClasses.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace mermaid {

namespace {

// The size test comes first, so an empty cluster, or a base character with a combining mark,
// matches no syntax character.
bool is(const QString &character, char c)
{
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

bool isSpace(const QString &character)
{
    return is(character, ' ') || is(character, '\t');
}

// The characters of a short syntax text: each ASCII character is one cluster.
QStringList charactersOf(const QString &text)
{
    for (QChar c : text) {
        // A carriage return is sent to the full splitter as well, because "\r\n" forms a single
        // cluster although both characters are ASCII.
        if (c.unicode() >= 0x80 || c == QLatin1Char('\r'))
            return quorvel::graphemes(text);
    }
    QStringList list;
    list.reserve(text.size());
    for (QChar c : text)
        list.append(QString(c));
    return list;
}

} // namespace

Scanner::Scanner(const QString &text)
    : chars(quorvel::graphemes(text))
{
}

// Gives an empty string outside the text, in either direction, so callers can look ahead without
// checking bounds.
QString Scanner::peek(qsizetype offset) const
{
    const qsizetype at = pos + offset;
    return at >= 0 && at < chars.size() ? chars.at(at) : QString();
}

QString Scanner::rest() const
{
    QString text;
    for (qsizetype i = pos; i < chars.size(); ++i)
        text += chars.at(i);
    return text;
}

void Scanner::skipSpaces()
{
    while (pos < chars.size() && isSpace(chars.at(pos)))
        ++pos;
}

std::optional<QString> Scanner::readIdentifier()
{
    return readIdentifier(false);
}

std::optional<QString> Scanner::readNodeIdentifier()
{
    return readIdentifier(true);
}

// Reads a letter or underscore, then letters, numbers, "_", "-" and ".". With stopAtArrow, a "-"
// followed by "-" or "." ends the name: "a-->b" gives "a", while "a-b" is read whole. Without it,
// the hyphens of "a--b" stay in the name.
std::optional<QString> Scanner::readIdentifier(bool stopAtArrow)
{
    if (atEnd())
        return std::nullopt;
    const QString &first = chars.at(pos);
    if (!isLetter(first) && !is(first, '_'))
        return std::nullopt;
    QString identifier = first;
    qsizetype at = pos + 1;
    while (at < chars.size()) {
        const QString &c = chars.at(at);
        if (stopAtArrow && is(c, '-') && at + 1 < chars.size()
            && (is(chars.at(at + 1), '-') || is(chars.at(at + 1), '.')))
            break;
        if (!isLetter(c) && !isNumber(c) && !is(c, '_') && !is(c, '-') && !is(c, '.'))
            break;
        identifier += c;
        ++at;
    }
    pos = at;
    return identifier;
}

// Tests for the text at the current position without consuming it.
bool Scanner::peekString(const QString &text) const
{
    return matchesAt(pos, charactersOf(text));
}

bool Scanner::matchesAt(qsizetype at, const QStringList &sequence) const
{
    // Checked first so that the loop cannot index past the last cluster.
    if (chars.size() - at < sequence.size())
        return false;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        if (chars.at(at + i) != sequence.at(i))
            return false;
    }
    return true;
}

// Returns the content without its quotes. A string that is never closed is not a failure here: it
// gives everything up to the end of the text.
std::optional<QString> Scanner::readQuotedString()
{
    if (atEnd() || !is(chars.at(pos), '"'))
        return std::nullopt;
    ++pos;
    QString result;
    while (pos < chars.size()) {
        const QString &c = chars.at(pos);
        if (is(c, '"')) {
            ++pos;
            return result;
        }
        // The backslash is dropped and the next cluster taken literally, so an escaped quote does
        // not end the string and "\n" gives a plain "n". A backslash at the very end has nothing
        // to escape and is kept.
        if (is(c, '\\') && pos + 1 < chars.size()) {
            result += chars.at(pos + 1);
            pos += 2;
            continue;
        }
        result += c;
        ++pos;
    }
    return result;
}

std::optional<Scanner::ShapeAndLabel> Scanner::readBracketGroup()
{
    if (atEnd())
        return std::nullopt;
    // Past the end counts as a space.
    const auto at = [this](qsizetype offset) {
        const QString c = peek(offset);
        return c.isEmpty() ? QStringLiteral(" ") : c;
    };
    const QString c0 = at(0);
    const QString c1 = at(1);
    const QString c2 = at(2);
    const auto group = [this](const char *open, const char *close, FlowNodeShape shape) {
        return readGroup(charactersOf(QLatin1String(open)), charactersOf(QLatin1String(close)), shape);
    };
    // Longer openings must be tested before their own prefixes. Read as a single "(", the text
    // "((a))" would give the label "(a" and leave a ")" behind. The choice is final: "((a)" lacks
    // its "))" and gives nothing instead of being tried again as "(".
    if (is(c0, '(') && is(c1, '(') && is(c2, '('))
        return group("(((", ")))", FlowNodeShape::doubleCircle);
    if (is(c0, '(') && is(c1, '('))
        return group("((", "))", FlowNodeShape::circle);
    if (is(c0, '(') && is(c1, '['))
        return group("([", "])", FlowNodeShape::stadium);
    if (is(c0, '[') && is(c1, '['))
        return group("[[", "]]", FlowNodeShape::subroutine);
    if (is(c0, '[') && is(c1, '('))
        return group("[(", ")]", FlowNodeShape::cylinder);
    // The slanted shapes have their own reader because the opening alone does not settle the
    // shape.
    if (is(c0, '[') && is(c1, '/'))
        return readSlashGroup(true);
    if (is(c0, '[') && is(c1, '\\'))
        return readSlashGroup(false);
    if (is(c0, '{') && is(c1, '{'))
        return group("{{", "}}", FlowNodeShape::hexagon);
    if (is(c0, '['))
        return group("[", "]", FlowNodeShape::rect);
    if (is(c0, '('))
        return group("(", ")", FlowNodeShape::roundRect);
    if (is(c0, '{'))
        return group("{", "}", FlowNodeShape::rhombus);
    if (is(c0, '>'))
        return group(">", "]", FlowNodeShape::asymmetric);
    return std::nullopt;
}

// Expects the position on an opening quote. The quotes are dropped and what lies between is copied
// unchanged; a backslash has no special meaning here, unlike in readQuotedString.
void Scanner::appendQuotedPart(QString &label)
{
    ++pos;
    while (pos < chars.size() && !is(chars.at(pos), '"'))
        label += chars.at(pos++);
    if (pos < chars.size())
        ++pos;
}

std::optional<Scanner::ShapeAndLabel> Scanner::readGroup(const QStringList &open, const QStringList &close,
                                                         FlowNodeShape shape)
{
    const qsizetype start = pos;
    if (!matchesAt(pos, open))
        return std::nullopt;
    pos += open.size();
    QString label;
    while (pos < chars.size()) {
        // Quotes are tested before the closing sequence, so brackets inside them belong to the
        // label: ["a]b"] gives a]b.
        if (is(chars.at(pos), '"')) {
            appendQuotedPart(label);
        } else if (matchesAt(pos, close)) {
            pos += close.size();
            return ShapeAndLabel{shape, quorvel::trimmed(label)};
        } else {
            label += chars.at(pos++);
        }
    }
    // No closing sequence was found before the end, so everything read is given back.
    pos = start;
    return std::nullopt;
}

std::optional<Scanner::ShapeAndLabel> Scanner::readSlashGroup(bool forward)
{
    const qsizetype start = pos;
    // Steps over the bracket and the slash without testing them; readBracketGroup has already seen
    // both.
    pos += 2;
    QString label;
    while (pos < chars.size()) {
        const QString &c = chars.at(pos);
        if (is(c, '"')) {
            appendQuotedPart(label);
            continue;
        }
        const bool slash = is(c, '/');
        // A slash closes the group only when "]" follows directly, so "[/a/b/]" gives the label
        // "a/b".
        if ((slash || is(c, '\\')) && pos + 1 < chars.size() && is(chars.at(pos + 1), ']')) {
            pos += 2;
            FlowNodeShape shape;
            // Equal slashes make a parallelogram and opposite ones a trapezoid: "[/a/]" is
            // parallelogramFwd, "[/a\]" trapezoid, "[\a/]" trapezoidInv and "[\a\]"
            // parallelogramBack.
            if (forward)
                shape = slash ? FlowNodeShape::parallelogramFwd : FlowNodeShape::trapezoid;
            else
                shape = slash ? FlowNodeShape::trapezoidInv : FlowNodeShape::parallelogramBack;
            return ShapeAndLabel{shape, quorvel::trimmed(label)};
        }
        label += c;
        ++pos;
    }
    // As in readGroup, an unclosed group moves the position back to its opening bracket.
    pos = start;
    return std::nullopt;
}

} // namespace mermaid
