#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>

// The text rules every part of the application shares: which characters count as
// white space and line breaks, how text is split into lines, what a "character" is
// (a grapheme cluster, never a UTF-16 unit) and the plain code-point order of strings.
// Everything here is pure and may be called from any thread.
namespace quorvel {

// Space, tab and every other Unicode space separator (general category Zs).
// Line breaks are not trim spaces.
bool isTrimSpace(char32_t c);

// The text without the code points `drop` accepts at either end. A character above
// U+FFFF is one code point, never two halves. The one trimming rule: every trim below is
// this one with its own predicate.
template<typename Predicate>
QStringView trimmedBy(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const char16_t unit = text[begin].unicode();
        const bool pair = QChar::isHighSurrogate(unit) && begin + 1 < end && text[begin + 1].isLowSurrogate();
        if (!drop(pair ? QChar::surrogateToUcs4(unit, text[begin + 1].unicode()) : char32_t(unit)))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        const char16_t unit = text[end - 1].unicode();
        const bool pair = QChar::isLowSurrogate(unit) && end - 1 > begin && text[end - 2].isHighSurrogate();
        if (!drop(pair ? QChar::surrogateToUcs4(text[end - 2].unicode(), unit) : char32_t(unit)))
            break;
        end -= pair ? 2 : 1;
    }
    return text.mid(begin, end - begin);
}

// The same for a QString: the text itself (shared, not copied) when nothing is trimmed.
template<typename Predicate>
QString trimmedBy(const QString &text, Predicate drop)
{
    const QStringView kept = trimmedBy(QStringView(text), drop);
    return kept.size() == text.size() ? text : kept.toString();
}

// The text without trim spaces at either end; line breaks stay.
QString trimmed(const QString &text);

// The space and the tab only, for formats that trim no other white space.
bool isSpaceOrTab(char32_t c);

// U+000A to U+000D (LF, VT, FF, CR), U+0085 (NEL), U+2028 and U+2029.
bool isLineBreak(char32_t c);

// The text on one line, for a row or label that shows outside text in a single line: every
// line break becomes one space, a CR LF pair one space as well (a plain label breaks at
// U+2028 as well as at LF, and eliding keeps them).
QString lineBreaksAsSpaces(const QString &text);

// Outside text made safe to print on a terminal, on one line: every line break (a CR LF
// pair as one) and every tab becomes one space; every other C0 control, DEL, every C1
// control and every bidirectional control (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) is dropped, so no escape sequence reaches the terminal and no text is
// shown reordered. An unpaired surrogate becomes U+FFFD. Everything else stays as it is.
QString printableText(const QString &text);

// Outside text as a label, row or tooltip shows it: every embedding, override and isolate
// control (U+202A..U+202E, U+2066..U+2069) shown as a visible mark such as "⟨U+202E⟩", and
// the whole laid out as an isolated run of its own (between U+2068 FIRST STRONG ISOLATE and
// U+2069 POP DIRECTIONAL ISOLATE), so a name or task cannot reorder itself or what stands
// around it. A text without such controls and without right-to-left letters or Arabic digits
// lays out the same either way and is given back as it is. Only for showing: never stored.
QString isolatedText(const QString &text);

// A text that another sentence follows, such as a message from another program before our
// own advice: trimmed of white space and line breaks, with a full stop added when it does
// not already end a sentence (".", "!", "?", "…", also before closing quotes or brackets).
// The empty text stays empty.
QString endedSentence(const QString &text);

// A trim space or a line break.
bool isTrimSpaceOrLineBreak(char32_t c);

// The text without trim spaces and line breaks at either end.
QString trimmedWithLineBreaks(const QString &text);

// Splits at every line-break character: each one ends a piece, so "a\r\nb" gives
// "a", "", "b". A text ending in a line break gives an empty last piece; the empty
// text gives one empty piece.
QStringList splitAtLineBreaks(const QString &text);

// Splits at LF only; a CR before it stays at the end of its piece ("a\r\nb" gives
// "a\r", "b"). Joining the pieces with "\n" gives the text back.
QStringList splitAtLineFeeds(const QString &text);

// CRLF becomes LF; a lone CR stays.
QString normalizedLineEndings(const QString &text);

// The number of user-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString &text);

// The first `count` user-perceived characters (the whole text when it has fewer).
QString graphemePrefix(const QString &text, qsizetype count);

// The text's user-perceived characters, in order.
QStringList graphemes(const QString &text);

// Walks a text's user-perceived characters without making a list of them: each next()
// gives the end of the next character, at the ends `graphemes` cuts at, and -1 after the
// last. For long, mostly ASCII text: an ASCII character is a character of its own unless it
// is a CR before a LF or a non-ASCII mark joins it, so runs of ASCII take no segmentation;
// only the stretches around other text go through the full rules. Linear in the length.
class GraphemeWalk {
public:
    explicit GraphemeWalk(QStringView text)
        : m_text(text)
    {
    }

    qsizetype next()
    {
        if (m_nextEnd < m_ends.size())
            return m_ends[m_nextEnd++];
        const qsizetype i = m_position;
        const qsizetype size = m_text.size();
        if (i >= size)
            return -1;
        const char16_t c = m_text[i].unicode();
        if (c < 0x80 && (i + 1 == size || m_text[i + 1].unicode() < 0x80)) {
            m_position = c == u'\r' && i + 1 < size && m_text[i + 1] == u'\n' ? i + 2 : i + 1;
            return m_position;
        }
        return nextOutsideAscii();
    }

private:
    qsizetype nextOutsideAscii();

    QStringView m_text;
    qsizetype m_position = 0;
    // The ends of the stretch of non-ASCII text being walked, and the next one to give.
    QList<qsizetype> m_ends;
    qsizetype m_nextEnd = 0;
};

// The first `keep` user-perceived characters when the text has more than `atMost` of them
// (0 <= keep <= atMost); nothing when it has at most `atMost`. One walk over the text.
std::optional<QString> graphemePrefixWhenLonger(const QString &text, qsizetype keep, qsizetype atMost);

// The text itself when it has at most `limit` characters; otherwise its first
// `limit - 1` characters followed by "…" (U+2026), `limit` characters in all.
QString shortenedWithEllipsis(const QString &text, qsizetype limit);

// The text itself when it has at most `keep` characters; otherwise its first `keep`
// characters followed by "…" (U+2026), `keep + 1` characters in all.
QString cutWithEllipsis(const QString &text, qsizetype keep);

// Every run of Unicode White_Space (trim spaces and line breaks, so CRLF, tab, U+00A0
// and U+2028 too) made one space, with none left at either end.
QString collapsedWhiteSpace(const QString &text);

// Plain string order by Unicode code point (the order of the UTF-8 bytes), without
// locale or case folding. QString::compare orders by UTF-16 unit, which differs for
// characters above U+FFFF. Negative, zero or positive.
int compareCodePoints(const QString &a, const QString &b);
bool codePointLess(const QString &a, const QString &b);

// Code-point order after canonical composition (NFC), so that a name typed with a
// combining accent sorts as its precomposed form. composedSortKey is the key form for
// sorting many names: keys compare with < in the same order.
std::u32string composedSortKey(const QString &text);
bool composedCodePointLess(const QString &a, const QString &b);

// Canonical equivalence: texts that differ only in how accents and other characters are
// composed ("é" as U+00E9 or as "e" + U+0301, "Å" as U+00C5 or U+212B) are equal.
// canonicalKey is the composed form (NFC), the key for sets and tables of such texts.
QString canonicalKey(const QString &text);
bool canonicallyEqual(const QString &a, const QString &b);

// The one case folding of every comparison that ignores letter case: each scalar's Unicode
// simple case folding, the same in every locale (the folding compareNatural uses). Texts
// equal ignoring case have equal folded forms; fold canonical keys to ignore composition too.
QString caseFolded(const QString &text);

// The order a file manager lists names in: letters compared without case (Unicode
// simple case folding, the same in every locale), runs of ASCII digits compared by
// their value however long they are ("a2" before "a10", "a007" beside "a7"), and names
// that tie so far ordered by code point. Negative, zero (equal texts only) or positive.
int compareNatural(const QString &a, const QString &b);
bool naturalLess(const QString &a, const QString &b);

// The extension of a file name: the text after the last "." of its last path component,
// in the name's own letter case. Empty when there is none: no dot, a dot that is the
// name's first character only (".env", ".profile"), or a dot at the end ("notes.").
// QFileInfo::suffix() differs for the first kind.
QString pathExtension(const QString &name);

// True when any code point is a control (Cc) or format (Cf) character.
bool hasControlCharacters(const QString &text);

// The text's Unicode scalars (an unpaired surrogate is passed on as itself).
std::u32string codePoints(const QString &text);

} // namespace quorvel
