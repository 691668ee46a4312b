/*
 * Turns the inline syntax of a Markdown text into a flat list of styled and linked spans. A single
 * scan cuts the text into nodes and notes which of them are possible emphasis delimiters or open
 * brackets. Emphasis is matched inside a link as soon as the link closes, and for the rest after
 * the scan; matches are recorded as ranges over node indices. A last sweep over the nodes adds up
 * these ranges and merges equal neighbours. Nodes are therefore never removed or reordered:
 * used-up markers only lose their text, and unmatched ones stay as literal text.
 */
#include "QuorvelShared/Markdown/MarkdownInline.h"

#include <QChar>
#include <QHash>

#include <array>
#include <unordered_map>
#include <vector>

namespace quorvel {

namespace {

// Parentheses nested deeper than this inside a link destination make it no destination.
constexpr int maxDestinationParentheses = 32;

// The characters a backslash can escape: "\*" gives "*", while "\a" keeps its backslash.
bool isAsciiPunctuation(char16_t c)
{
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`')
        || (c >= u'{' && c <= u'~');
}

bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Also serves as a loose first check of hexadecimal digits in `entity`, where the number
// conversion refuses "g" to "z".
bool isAsciiAlnum(char16_t c)
{
    return isAsciiAlpha(c) || (c >= u'0' && c <= u'9');
}

// The code point that ends just before `index`, or a line feed at the start of the text.
char32_t codePointBefore(QStringView text, qsizetype index)
{
    // Counting the edge of the text as a line feed makes it whitespace for the flanking tests, so
    // a "*" at the very start can open.
    if (index <= 0)
        return U'\n';
    const char16_t unit = text[index - 1].unicode();
    // A surrogate pair is joined so that a symbol outside the basic plane is classified as a
    // whole; a lone surrogate is returned as it is.
    if (QChar::isLowSurrogate(unit) && index >= 2 && QChar::isHighSurrogate(text[index - 2].unicode()))
        return QChar::surrogateToUcs4(text[index - 2].unicode(), unit);
    return unit;
}

// The code point that begins at `index`, or a line feed at the end of the text.
char32_t codePointAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return U'\n';
    const char16_t unit = text[index].unicode();
    if (QChar::isHighSurrogate(unit) && index + 1 < text.size()
        && QChar::isLowSurrogate(text[index + 1].unicode()))
        return QChar::surrogateToUcs4(unit, text[index + 1].unicode());
    return unit;
}

bool isWhitespace(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == U'\t' || c == U'\f' || c == U'\v' || QChar::isSpace(c);
}

// Symbols count as well, so "$" and "+" act like punctuation next to a delimiter run.
bool isPunctuation(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

enum class NodeKind { text, delimiter, bracket };

// A piece of output text. Its position in the node list is its identity: delimiters, brackets and
// style ranges refer to it by index.
struct Node {
    NodeKind kind = NodeKind::text;
    QString text;
    bool code = false;
    std::optional<QUrl> link;
    // Set once the link question is settled, even when the answer is no link; an enclosing link
    // then leaves this node alone.
    bool linkAssigned = false;
};

// An entry of a doubly linked list kept inside a vector. Unlinking leaves the entry in place, so
// indices stay valid, and they grow along the list, which lets positions be compared as plain
// numbers.
struct Delimiter {
    qsizetype node = 0;
    char16_t character = 0;
    // Characters not yet used by a match; it shrinks together with the text of the node.
    int count = 0;
    bool canOpen = false;
    bool canClose = false;
    qsizetype previous = -1;
    qsizetype next = -1;
};

struct Bracket {
    qsizetype node = 0;
    bool image = false;
    // Turned off when a later bracket becomes a link, because a link around it would then contain
    // another.
    bool active = true;
    qsizetype delimiterBottom = -1; // the last delimiter before the bracket
};

enum Style { strongStyle, emphasisStyle, strikethroughStyle, styleCount };

// Parses one text once: `run` consumes the state built up by the scan. The text is only viewed, so
// it must outlive the parser.
class InlineParser {
public:
    InlineParser(QStringView text, bool allowsRelativeLinks)
        : m_text(text)
        , m_allowsRelativeLinks(allowsRelativeLinks)
    {
    }

    QList<MarkdownSpan> run()
    {
        scan();
        // Delimiters inside finished links and images are already gone from the list, so this
        // matches what is left across the whole text.
        processEmphasis(-1);
        return spans();
    }

private:
    QStringView m_text;
    bool m_allowsRelativeLinks;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    // The tail of the delimiter list, or -1 when it is empty.
    qsizetype m_lastDelimiter = -1;
    std::vector<Bracket> m_brackets;
    // Style ranges over node indices, applied by a sweep at the end: +1 at the start, -1 at the end.
    std::array<std::vector<int>, styleCount> m_styleChanges;
    struct CodeRuns {
        std::vector<qsizetype> starts;
        size_t cursor = 0;
    };
    std::unordered_map<qsizetype, CodeRuns> m_codeRuns; // backtick runs by length
    bool m_codeRunsListed = false;

    void addText(QString text, bool code = false)
    {
        m_nodes.push_back(Node{NodeKind::text, std::move(text), code, std::nullopt, false});
    }

    // Walks the text once. A handler that recognizes something returns the position after it, with
    // the plain text before it already flushed; -1 means that the character is ordinary and stays
    // in the current plain run.
    void scan()
    {
        const qsizetype size = m_text.size();
        qsizetype plainStart = 0;
        qsizetype i = 0;
        const auto flushPlain = [&](qsizetype end) {
            if (end > plainStart)
                addText(m_text.sliced(plainStart, end - plainStart).toString());
        };
        while (i < size) {
            const char16_t c = m_text[i].unicode();
            // Stays -1 for ordinary characters, and also for a "!" without "[" after it.
            qsizetype next = -1;
            switch (c) {
            case u'\\':
                next = backslash(i, flushPlain);
                break;
            case u'`':
                next = codeSpan(i, flushPlain);
                break;
            case u'*':
            case u'_':
            case u'~':
                // These runs always become nodes of their own, so the plain text before them can
                // be flushed before the call. Handlers that may still decline get the flush as an
                // argument instead.
                flushPlain(i);
                next = delimiterRun(i);
                break;
            case u'[':
                flushPlain(i);
                openBracket(i, false);
                next = i + 1;
                break;
            case u'!':
                if (i + 1 < size && m_text[i + 1] == u'[') {
                    flushPlain(i);
                    openBracket(i, true);
                    next = i + 2;
                }
                break;
            case u']':
                flushPlain(i);
                next = closeBracket(i);
                break;
            case u'<':
                next = autolink(i, flushPlain);
                break;
            case u'&':
                next = entity(i, flushPlain);
                break;
            default:
                break;
            }
            if (next < 0) {
                ++i;
                continue;
            }
            i = next;
            plainStart = next;
        }
        flushPlain(size);
    }

    template<typename Flush>
    qsizetype backslash(qsizetype i, Flush &flushPlain)
    {
        if (i + 1 >= m_text.size())
            return -1;
        const char16_t next = m_text[i + 1].unicode();
        // The escaped character goes into a text node, where the scan no longer sees it: "\*a*"
        // cannot open emphasis at the first "*".
        if (isAsciiPunctuation(next)) {
            flushPlain(i);
            addText(QString(QChar(next)));
            return i + 2;
        }
        if (next == u'\n') { // a hard line break keeps its line break
            flushPlain(i);
            addText(QStringLiteral("\n"));
            return i + 2;
        }
        return -1;
    }

    // The start of the first run of exactly `length` backticks that begins at or after `from`,
    // or -1. The runs of the text are listed once, by length, and each length's cursor only
    // moves forward, since openers are met in text order.
    qsizetype nextCodeRun(qsizetype length, qsizetype from)
    {
        // One pass lists the runs and each cursor passes a run at most once, so a text full of
        // unmatched backticks is not searched again for each opener.
        if (!m_codeRunsListed) {
            m_codeRunsListed = true;
            const qsizetype size = m_text.size();
            for (qsizetype j = 0; j < size;) {
                if (m_text[j] != u'`') {
                    ++j;
                    continue;
                }
                qsizetype run = 1;
                while (j + run < size && m_text[j + run] == u'`')
                    ++run;
                m_codeRuns[run].starts.push_back(j);
                j += run;
            }
        }
        const auto found = m_codeRuns.find(length);
        if (found == m_codeRuns.end())
            return -1;
        CodeRuns &runs = found->second;
        while (runs.cursor < runs.starts.size() && runs.starts[runs.cursor] < from)
            ++runs.cursor;
        return runs.cursor < runs.starts.size() ? runs.starts[runs.cursor] : -1;
    }

    // A closer needs exactly the opener's length: in "``a`b``" the single backtick is content, and
    // the span is "a`b".
    template<typename Flush>
    qsizetype codeSpan(qsizetype i, Flush &flushPlain)
    {
        const qsizetype size = m_text.size();
        qsizetype run = 1;
        while (i + run < size && m_text[i + run] == u'`')
            ++run;
        const qsizetype contentStart = i + run;
        const qsizetype closer = nextCodeRun(run, contentStart);
        if (closer < 0) { // no closer: the backticks are literal text
            flushPlain(i);
            // The whole run is skipped, not just one backtick; otherwise the tail of "```" could
            // be taken as a shorter opener.
            addText(m_text.sliced(i, run).toString());
            return contentStart;
        }
        QStringView content = m_text.sliced(contentStart, closer - contentStart);
        bool allSpaces = true;
        for (const QChar unit : content)
            allSpaces = allSpaces && unit == u' ';
        // One space is removed at each end, which lets content begin or end with a backtick: "` ``
        // `" gives "``". Content of spaces only is kept whole.
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' && !allSpaces)
            content = content.sliced(1, content.size() - 2);
        flushPlain(i);
        addText(content.toString(), true);
        return closer + run;
    }

    // Makes a node for the run and, if it can open or close, a list entry. Whether it can is
    // decided by the characters on both sides: in "a *b*" the first "*" has a space before and a
    // letter after, so it can only open.
    qsizetype delimiterRun(qsizetype i)
    {
        const char16_t c = m_text[i].unicode();
        qsizetype run = 1;
        while (i + run < m_text.size() && m_text[i + run] == c)
            ++run;
        const QString text = m_text.sliced(i, run).toString();
        if (c == u'~' && run > 2) { // only "~" and "~~" strike through
            addText(text);
            return i + run;
        }
        const char32_t before = codePointBefore(m_text, i);
        const char32_t after = codePointAt(m_text, i + run);
        const bool leftFlanking = !isWhitespace(after)
            && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking = !isWhitespace(before)
            && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        // "_" inside a word does neither: in "snake_case" the run is flanked by letters on both
        // sides, both flags end up false, and the node remains literal text.
        if (c == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        m_nodes.push_back(Node{NodeKind::delimiter, text, false, std::nullopt, false});
        if (canOpen || canClose) {
            const qsizetype index = qsizetype(m_delimiters.size());
            // The cap of half of INT_MAX keeps the sum of two counts within int when an opener and
            // a closer are compared.
            m_delimiters.push_back(Delimiter{qsizetype(m_nodes.size()) - 1, c,
                                             int(std::min<qsizetype>(run, INT_MAX / 2)), canOpen,
                                             canClose, m_lastDelimiter, -1});
            if (m_lastDelimiter >= 0)
                m_delimiters[m_lastDelimiter].next = index;
            m_lastDelimiter = index;
        }
        return i + run;
    }

    // The node holds the literal "[" or "![" and keeps it unless a matching "]" completes a link
    // or image. The current tail of the delimiter list is remembered so that emphasis inside can
    // be matched apart from what came before.
    void openBracket(qsizetype, bool image)
    {
        m_nodes.push_back(Node{NodeKind::bracket, image ? QStringLiteral("![") : QStringLiteral("["),
                               false, std::nullopt, false});
        m_brackets.push_back(Bracket{qsizetype(m_nodes.size()) - 1, image, true, m_lastDelimiter});
    }

    // Completes the innermost open bracket. Whatever the outcome, one opener is popped for one
    // "]", so that later "]" pair with the outer brackets.
    qsizetype closeBracket(qsizetype i)
    {
        if (m_brackets.empty() || !m_brackets.back().active) {
            // In "[a [b](u) c](v)" the outer "[" is inactive by the time its "]" comes; both stay
            // literal and "(v)" is scanned as plain text.
            if (!m_brackets.empty())
                m_brackets.pop_back();
            addText(QStringLiteral("]"));
            return i + 1;
        }
        const Bracket bracket = m_brackets.back();
        m_brackets.pop_back();
        QString destination;
        const qsizetype end = inlineLink(i + 1, destination);
        // Text parsed into `destination` before the failure is dropped here, and the scan goes on
        // right after the "]".
        if (end < 0) {
            addText(QStringLiteral("]"));
            return i + 1;
        }

        // Must happen before the link is finished: delimiters inside are matched only with each
        // other and then leave the list, so emphasis cannot cross the edge of the link.
        processEmphasis(bracket.delimiterBottom);
        m_nodes[bracket.node].text.clear();
        // An image is reduced to its alternative text: the opener is blanked and no link is set.
        // An enclosing link can still claim that text, as in "[![a](b)](c)".
        if (!bracket.image) {
            std::optional<QUrl> url;
            // With an empty or refused destination the text stays without a link, but the nodes
            // are still marked as settled below.
            if (!destination.isEmpty()) {
                const QUrl candidate(destination, QUrl::TolerantMode);
                if (candidate.isValid() && keepsLink(candidate, destination))
                    url = candidate;
            }
            for (qsizetype n = bracket.node + 1; n < qsizetype(m_nodes.size()); ++n) {
                // An autolink inside the brackets has been settled before and keeps its own
                // address.
                if (!m_nodes[n].linkAssigned) {
                    m_nodes[n].link = url;
                    m_nodes[n].linkAssigned = true;
                }
            }
            // Links do not contain links: earlier openers can no longer make one.
            for (Bracket &earlier : m_brackets) {
                if (!earlier.image)
                    earlier.active = false;
            }
        }
        return end;
    }

    // Tests the source text too, so a destination such as "//host/a", which names a host without a
    // scheme, is refused even where relative links are allowed.
    bool keepsLink(const QUrl &url, const QString &destination) const
    {
        if (url.scheme().isEmpty() && destination.startsWith(QStringLiteral("//")))
            return false;
        return MarkdownInline::keepsLink(url, m_allowsRelativeLinks);
    }

    // Skips spaces and tabs and at most one line ending; returns the new position and whether
    // anything was skipped.
    qsizetype skipSpace(qsizetype q, bool *skipped = nullptr) const
    {
        const qsizetype start = q;
        bool lineEnding = false;
        while (q < m_text.size()) {
            const QChar c = m_text[q];
            if (c == u' ' || c == u'\t') {
                ++q;
            } else if ((c == u'\n' || c == u'\r') && !lineEnding) {
                // A second line ending stops the skipping, so a blank line breaks up the link. CR
                // LF counts as one ending.
                lineEnding = true;
                if (c == u'\r' && q + 1 < m_text.size() && m_text[q + 1] == u'\n')
                    ++q;
                ++q;
            } else {
                break;
            }
        }
        if (skipped)
            *skipped = q > start;
        return q;
    }

    // An inline link's "(destination "title")" starting at `p`; returns the position after it,
    // or -1 when there is none.
    qsizetype inlineLink(qsizetype p, QString &destination) const
    {
        const qsizetype size = m_text.size();
        if (p >= size || m_text[p] != u'(')
            return -1;
        qsizetype q = skipSpace(p + 1);
        // The angle form may contain spaces and unbalanced parentheses. Once "<" is seen there is
        // no second try as a bare destination: a missing ">" means no link.
        if (q < size && m_text[q] == u'<') {
            ++q;
            while (true) {
                if (q >= size)
                    return -1;
                const char16_t c = m_text[q].unicode();
                if (c == u'>') {
                    ++q;
                    break;
                }
                if (c == u'\n' || c == u'\r' || c == u'<')
                    return -1;
                if (c == u'\\' && q + 1 < size && isAsciiPunctuation(m_text[q + 1].unicode())) {
                    destination += m_text[q + 1];
                    q += 2;
                    continue;
                }
                destination += QChar(c);
                ++q;
            }
        } else {
            // Balanced parentheses belong to a bare destination: in "(a(b)c)" the inner pair
            // brings the depth to 1 and back to 0, and the last ")" ends the destination "a(b)c".
            int depth = 0;
            while (q < size) {
                const char16_t c = m_text[q].unicode();
                if (c == u'\\' && q + 1 < size && isAsciiPunctuation(m_text[q + 1].unicode())) {
                    destination += m_text[q + 1];
                    q += 2;
                    continue;
                }
                if (c == u'(') {
                    if (++depth > maxDestinationParentheses)
                        return -1;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c <= u' ' || c == 0x7F) {
                    break;
                }
                destination += QChar(c);
                ++q;
            }
            // Reached with open parentheses when a space, a control character or the end of the
            // text cut the destination short.
            if (depth != 0)
                return -1;
        }
        bool spaced = false;
        q = skipSpace(q, &spaced);
        // A title needs space before it. It is checked for form and then dropped; the spans carry
        // no title.
        if (q < size && spaced && (m_text[q] == u'"' || m_text[q] == u'\'' || m_text[q] == u'(')) {
            const char16_t close = m_text[q] == u'(' ? u')' : m_text[q].unicode();
            const char16_t open = m_text[q].unicode();
            ++q;
            while (true) {
                if (q >= size)
                    return -1;
                const char16_t c = m_text[q].unicode();
                if (c == u'\\' && q + 1 < size && isAsciiPunctuation(m_text[q + 1].unicode())) {
                    q += 2;
                    continue;
                }
                if (c == close) {
                    ++q;
                    break;
                }
                // A title in parentheses cannot hold another "(" unless it is escaped.
                if (open == u'(' && c == u'(')
                    return -1;
                ++q;
            }
            q = skipSpace(q);
        }
        if (q >= size || m_text[q] != u')')
            return -1;
        return q + 1;
    }

    // Handles "<address>" and "<name@host>". In both forms the angle brackets vanish and the inner
    // text is shown; anything else leaves "<" as ordinary text.
    template<typename Flush>
    qsizetype autolink(qsizetype i, Flush &flushPlain)
    {
        const qsizetype size = m_text.size();
        qsizetype q = i + 1;
        // An address with a scheme: a letter, then 1 to 31 letters, digits, "+", "." or "-", a ":".
        if (q < size && isAsciiAlpha(m_text[q].unicode())) {
            // The limit of 33 lets the scan run one character past the longest scheme, so a scheme
            // of 33 characters is noticed and refused instead of being cut to 32.
            qsizetype s = q + 1;
            while (s < size && s - q < 33
                   && (isAsciiAlnum(m_text[s].unicode()) || m_text[s] == u'+' || m_text[s] == u'.'
                       || m_text[s] == u'-'))
                ++s;
            const qsizetype schemeLength = s - q;
            if (s < size && m_text[s] == u':' && schemeLength >= 2 && schemeLength <= 32) {
                qsizetype e = s + 1;
                while (e < size && m_text[e] != u'>' && m_text[e] != u'<' && m_text[e] > u' ')
                    ++e;
                if (e < size && m_text[e] == u'>') {
                    const QString address = m_text.sliced(q, e - q).toString();
                    const QUrl url(address, QUrl::TolerantMode);
                    flushPlain(i);
                    addText(address);
                    m_nodes.back().linkAssigned = true;
                    if (url.isValid() && keepsLink(url, address))
                        m_nodes.back().link = url;
                    return e + 1;
                }
            }
        }
        // An e-mail address becomes a mailto link, which is never kept: only its text stays.
        qsizetype e = q;
        qsizetype at = -1;
        while (e < size && m_text[e] != u'>' && m_text[e] > u' ' && m_text[e] != u'<') {
            if (m_text[e] == u'@') {
                // Stopping at a second "@" leaves `e` on that character, so the test for ">" below
                // fails.
                if (at >= 0)
                    break;
                at = e;
            }
            ++e;
        }
        // Requires at least one character on each side of the "@".
        if (at > q && e < size && m_text[e] == u'>' && e > at + 1) {
            flushPlain(i);
            addText(m_text.sliced(q, e - q).toString());
            m_nodes.back().linkAssigned = true;
            return e + 1;
        }
        return -1;
    }

    // Decodes a character reference into a text node. The result is no longer syntax: "&#42;"
    // shows a "*" that opens nothing.
    template<typename Flush>
    qsizetype entity(qsizetype i, Flush &flushPlain)
    {
        const qsizetype size = m_text.size();
        const qsizetype semicolon = m_text.indexOf(u';', i + 1);
        // Allows at most 9 characters between "&" and ";"; a longer stretch leaves the "&" as
        // ordinary text.
        if (semicolon < 0 || semicolon - i > 10)
            return -1;
        const QStringView name = m_text.sliced(i + 1, semicolon - i - 1);
        char32_t value = 0;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const QStringView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
                return -1;
            for (const QChar d : digits) {
                if (!(hex ? isAsciiAlnum(d.unicode()) : (d >= u'0' && d <= u'9')))
                    return -1;
            }
            const uint number = digits.toUInt(&ok, hex ? 16 : 10);
            if (!ok)
                return -1;
            // Zero, surrogates and values above U+10FFFF have no valid character and become
            // U+FFFD: "&#x110000;" passes the digit limit and is replaced here.
            value = (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
                ? char32_t(0xFFFD)
                : char32_t(number);
        } else {
            static const QHash<QString, char32_t> named = {
                {QStringLiteral("amp"), U'&'},     {QStringLiteral("lt"), U'<'},
                {QStringLiteral("gt"), U'>'},      {QStringLiteral("quot"), U'"'},
                {QStringLiteral("apos"), U'\''},   {QStringLiteral("nbsp"), 0xA0},
                {QStringLiteral("copy"), 0xA9},    {QStringLiteral("reg"), 0xAE},
                {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("mdash"), 0x2014},
                {QStringLiteral("ndash"), 0x2013},
            };
            // The lookup is case-sensitive, and an unknown name leaves the "&" literal.
            const auto found = named.constFind(name.toString());
            if (found == named.constEnd())
                return -1;
            value = *found;
        }
        Q_UNUSED(size);
        flushPlain(i);
        addText(QString::fromUcs4(&value, 1));
        return semicolon + 1;
    }

    // Records a style for the nodes from `begin` up to but not including `end`. The extra slot
    // gives `end` a place even when it lies behind the last node.
    void addStyle(Style style, qsizetype begin, qsizetype end)
    {
        auto &changes = m_styleChanges[style];
        if (changes.size() < m_nodes.size() + 1)
            changes.resize(m_nodes.size() + 1, 0);
        ++changes[begin];
        --changes[end];
    }

    // Resets both neighbours of the entry, so a caller that wants to go on from it must read
    // `next` or `previous` first.
    void unlink(qsizetype index)
    {
        Delimiter &d = m_delimiters[index];
        if (d.previous >= 0)
            m_delimiters[d.previous].next = d.next;
        if (d.next >= 0)
            m_delimiters[d.next].previous = d.previous;
        if (m_lastDelimiter == index)
            m_lastDelimiter = d.previous;
        d.previous = d.next = -1;
    }

    // Matches the emphasis delimiters above `bottom` (a delimiter index, or -1 for all), then
    // removes them from the list.
    void processEmphasis(qsizetype bottom)
    {
        // The lowest opener worth looking at, per character, per whether the closer can open,
        // and per its length modulo 3.
        std::array<qsizetype, 3 * 2 * 3> openersBottom;
        openersBottom.fill(bottom);
        // Closers that share a key accept the same openers, so a failed search holds for all of
        // them. The slots run from 0 to 17: a "~~" that can also open gives (2 * 2 + 1) * 3 + 2 =
        // 17.
        const auto key = [](const Delimiter &d) {
            const int character = d.character == u'*' ? 0 : d.character == u'_' ? 1 : 2;
            return (character * 2 + (d.canOpen ? 1 : 0)) * 3 + d.count % 3;
        };

        qsizetype current = bottom >= 0 ? m_delimiters[bottom].next
                                        : (m_delimiters.empty() ? -1 : firstDelimiter());
        while (current >= 0) {
            Delimiter &closer = m_delimiters[current];
            if (!closer.canClose) {
                current = closer.next;
                continue;
            }
            const int closerKey = key(closer);
            qsizetype opener = closer.previous;
            bool found = false;
            // Goes back to the nearest opener that fits, but not below the bracket's bottom nor
            // into the part that an equal closer has already searched in vain.
            while (opener > openersBottom[closerKey] && opener > bottom) {
                const Delimiter &o = m_delimiters[opener];
                if (o.character == closer.character && o.canOpen) {
                    if (closer.character == u'~') {
                        // Strikethrough needs equal runs: "~" does not pair with "~~".
                        found = o.count == closer.count;
                    } else {
                        // If one of the runs could both open and close, lengths that add up to a
                        // multiple of 3 do not pair unless both are multiples. In "*a**b*" the
                        // "**" fails against the first "*" (1 + 2 = 3), then the last "*" fails
                        // against "**" and pairs with the first, so "a**b" is emphasized.
                        const bool oddMatch = (closer.canOpen || o.canClose)
                            && (o.count + closer.count) % 3 == 0
                            && !(o.count % 3 == 0 && closer.count % 3 == 0);
                        found = !oddMatch;
                    }
                    if (found)
                        break;
                }
                opener = o.previous;
            }
            if (!found) {
                openersBottom[closerKey] = closer.previous;
                const qsizetype next = closer.next;
                // A run that found no opener and cannot open has no further use; one that can open
                // stays in the list for later closers.
                if (!closer.canOpen)
                    unlink(current);
                current = next;
                continue;
            }

            Delimiter &o = m_delimiters[opener];
            // Takes two characters where both runs have them, otherwise one. For "***a***" the
            // first round uses 2 for strong and the second uses 1 for emphasis, both over the node
            // "a".
            const int use = closer.character == u'~' ? closer.count
                                                      : (o.count >= 2 && closer.count >= 2 ? 2 : 1);
            const Style style = closer.character == u'~' ? strikethroughStyle
                : use == 2                              ? strongStyle
                                                        : emphasisStyle;
            addStyle(style, o.node + 1, closer.node);
            o.count -= use;
            closer.count -= use;
            QString &openerText = m_nodes[o.node].text;
            openerText.chop(use);
            m_nodes[closer.node].text.remove(0, use);

            // Delimiters between the two can no longer match anything.
            qsizetype between = o.next;
            while (between >= 0 && between != current) {
                const qsizetype next = m_delimiters[between].next;
                unlink(between);
                between = next;
            }
            // An opener with characters left stays available: in "**a*" one "*" is used and the
            // other remains as text, still able to match a later closer.
            if (o.count == 0)
                unlink(opener);
            // With characters left, `current` does not move, and the same closer looks for another
            // opener in the next round.
            if (closer.count == 0) {
                const qsizetype next = closer.next;
                unlink(current);
                current = next;
            }
        }

        // Everything above the bottom is done with.
        qsizetype last = m_lastDelimiter;
        // The entry at `bottom` lies outside the range and stays, since an enclosing bracket or
        // the final pass may still need it.
        while (last > bottom && last >= 0) {
            const qsizetype previous = m_delimiters[last].previous;
            unlink(last);
            last = previous;
        }
    }

    // Walks back from the tail, because the entry at index 0 may already have been unlinked.
    qsizetype firstDelimiter() const
    {
        qsizetype first = m_lastDelimiter;
        while (first >= 0 && m_delimiters[first].previous >= 0)
            first = m_delimiters[first].previous;
        return first;
    }

    QList<MarkdownSpan> spans() const
    {
        QList<MarkdownSpan> result;
        std::array<int, styleCount> depth{};
        for (qsizetype n = 0; n < qsizetype(m_nodes.size()); ++n) {
            // The depths must be updated before empty nodes are skipped, since a range can begin
            // or end at a marker whose text is used up.
            for (int style = 0; style < styleCount; ++style) {
                // The list of changes is only as long as the node count at its last match; nodes
                // added later change nothing.
                if (n < qsizetype(m_styleChanges[style].size()))
                    depth[style] += m_styleChanges[style][n];
            }
            const Node &node = m_nodes[n];
            if (node.text.isEmpty())
                continue;
            MarkdownSpan span{node.text,        depth[strongStyle] > 0,
                              depth[emphasisStyle] > 0, node.code,
                              depth[strikethroughStyle] > 0, node.link};
            // Joins neighbours of equal style and link: "a &amp; b" makes three nodes but one
            // span, "a & b".
            if (!result.isEmpty()) {
                MarkdownSpan &last = result.last();
                if (last.strong == span.strong && last.emphasis == span.emphasis
                    && last.code == span.code && last.strikethrough == span.strikethrough
                    && last.link == span.link) {
                    last.text += span.text;
                    continue;
                }
            }
            result.append(std::move(span));
        }
        return result;
    }
};

} // namespace

QList<MarkdownSpan> MarkdownInline::attributed(const QString &markdown, bool allowsRelativeLinks)
{
    return InlineParser(markdown, allowsRelativeLinks).run();
}

bool MarkdownInline::keepsLink(const QUrl &url, bool allowsRelativeLinks)
{
    // An absolute address needs "http" or "https" in any letter case and a host, so "mailto:"
    // links are dropped. Without a scheme, a link such as "docs/a.md" is kept only if the caller
    // allows relative ones.
    const QString scheme = url.scheme().toLower();
    if (!scheme.isEmpty())
        return (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && !url.host().isEmpty();
    return allowsRelativeLinks && url.host().isEmpty()
        && !url.toString().startsWith(QLatin1String("//"));
}

} // namespace quorvel
